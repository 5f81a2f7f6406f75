/* The transformer list's controls: one listener per kind of event for the whole list, which
   hands each control to the edit it stands for, or to the module of its card. Cards are
   reordered by dragging or by the arrow keys on their handle. */
(() => {
  const { $, noteName, registerPanel, state } = Shell;
  const { clampOr, openAdvanced, openCards, toInt, transformerById, transformerIndex } = CardParts;
  const { addPad, onPadActionChange, onRemapChange, playPad, removePad, setPadField, startAddLearn,
    startPadLearn } = Pads;
  const { cardFor, nameInputSize, renderTransformers } = TransformerList;
  const { addTransformer, changeInputMap, changeType, duplicateTransformer, moveTransformer, refreshFromMap,
    removeTransformer, toggleEnabled, updateTransformer } = TransformerEdits;

  let _dragId = null;

  function onListClick(event) {
    const target = event.target.closest('[data-act]');
    const card = event.target.closest('.tcard');
    if (!target || !card) return;
    const t = transformerById(Number(card.dataset.t));
    if (!t) return;
    const tr = target.closest('tr[data-pad]');
    const row = tr ? Number(tr.dataset.pad) : -1;
    switch (target.dataset.act) {
      case 'toggle-open':
        if (target.tagName !== 'BUTTON' && event.target.closest('input, select, button, label, a, .drag-handle')) return;
        toggleCard(t.id, card);
        break;
      case 'move': break;
      case 'duplicate': duplicateTransformer(t.id); break;
      case 'remove': removeTransformer(t.id); break;
      case 'refresh': refreshFromMap(t.id, target); break;
      case 'add-pad': addPad(t, card); break;
      case 'add-learn': startAddLearn(t); break;
      case 'pad-learn': startPadLearn(t, row); break;
      case 'pad-play': playPad(t, row); break;
      case 'pad-remove': removePad(t, row); break;
      default: passToCardModule(t, 'onClick', target, card);
    }
  }

  /* A control the list does not handle itself belongs to the module of its card. */
  function passToCardModule(t, handlerName, control, card) {
    const handler = cardFor(t)[handlerName];
    if (handler) handler(t, control, card);
  }

  function toggleCard(id, card) {
    if (openCards.has(id)) openCards.delete(id);
    else openCards.add(id);
    card.classList.toggle('open', openCards.has(id));
    card.querySelector('.chevron').setAttribute('aria-expanded', String(openCards.has(id)));
  }

  /* The transformer whose card holds a control, or null for a control outside every card or
     one that stands for nothing (no data-act). */
  function transformerOfControl(control) {
    const card = control.closest('.tcard');
    const t = card ? transformerById(Number(card.dataset.t)) : null;
    return t && control.dataset.act ? t : null;
  }

  function onListInput(event) {
    const target = event.target;
    const t = transformerOfControl(target);
    if (!t) return;
    const tr = target.closest('tr[data-pad]');
    switch (target.dataset.act) {
      case 'name':
        updateTransformer(t.id, 'name', target.value);
        target.size = nameInputSize(target.value);
        target.title = target.value;
        break;
      case 'pad-text': if (target.tagName === 'INPUT') setPadField(t, tr, target.dataset.field, target.value); break;
      case 'pad-int': if (target.tagName === 'INPUT') setPadField(t, tr, target.dataset.field, toInt(target.value, 0)); break;
      case 'pad-note':
        setPadField(t, tr, 'note', toInt(target.value, 0));
        target.parentNode.querySelector('.note-name').textContent = noteName(toInt(target.value, NaN));
        break;
      case 'pad-remap':
        if (target.tagName === 'INPUT') {
          onRemapChange(t, tr, target.value);
          target.parentNode.querySelector('.note-name').textContent = noteName(toInt(target.value, NaN));
        }
        break;
      case 'field-num': updateTransformer(t.id, target.dataset.field, toInt(target.value, Number(target.dataset.default))); break;
      case 'range':
        updateTransformer(t.id, target.dataset.field, toInt(target.value, target.dataset.field === 'noteRangeMin' ? 0 : 127));
        break;
      case 'zone-cc': updateTransformer(t.id, 'zoneCC', clampOr(target.value, 1, 127, 1)); break;
      case 'phrase-timeout': updateTransformer(t.id, 'bassPhraseTimeoutMs', clampOr(target.value, 100, 5000, 800)); break;
      default: passToCardModule(t, 'onInput', target);
    }
  }

  function onListChange(event) {
    const target = event.target;
    const t = transformerOfControl(target);
    if (!t) return;
    const card = target.closest('.tcard');
    const tr = target.closest('tr[data-pad]');
    switch (target.dataset.act) {
      case 'enable': toggleEnabled(t.id); break;
      case 'type': changeType(t.id, target.value); break;
      case 'input-map': changeInputMap(t.id, target.value); break;
      case 'output-map': updateTransformer(t.id, 'outputMapName', target.value); renderTransformers(); break;
      case 'field-int': updateTransformer(t.id, target.dataset.field, toInt(target.value, 0)); break;
      case 'field-text': updateTransformer(t.id, target.dataset.field, target.value); break;
      case 'repeat-octaves':
        if (target.checked) t.zoneCC = 0;
        updateTransformer(t.id, 'repeatOctaves', target.checked);
        break;
      case 'zone-toggle': updateTransformer(t.id, 'zoneCC', target.checked ? 20 : 0); renderTransformers(); break;
      case 'zone-cc': target.value = t.zoneCC; break;
      case 'phrase-timeout': target.value = t.bassPhraseTimeoutMs; break;
      case 'passthrough-toggle': {
        updateTransformer(t.id, 'passthroughEnabled', target.checked);
        const channel = card.querySelector('[data-field="passthroughChannel"]');
        channel.disabled = !target.checked;
        channel.classList.toggle('faded', !target.checked);
        break;
      }
      case 'pad-action': onPadActionChange(t, tr, target); break;
      case 'pad-int': if (target.tagName === 'SELECT') setPadField(t, tr, target.dataset.field, toInt(target.value, 0)); break;
      case 'pad-text': if (target.tagName === 'SELECT') setPadField(t, tr, target.dataset.field, target.value); break;
      case 'pad-remap': if (target.tagName === 'SELECT') onRemapChange(t, tr, target.value); break;
      default: passToCardModule(t, 'onChange', target);
    }
  }

  function onListToggle(event) {
    const details = event.target;
    if (!details.classList || !details.classList.contains('advanced')) return;
    const id = Number(details.closest('.tcard').dataset.t);
    if (details.open) openAdvanced.add(id);
    else openAdvanced.delete(id);
  }

  /* ---- drag to reorder ---- */
  function clearDropMarks() {
    for (const el of document.querySelectorAll('.tcard.drop-before, .tcard.drop-after, .tcard.dragging')) {
      el.classList.remove('drop-before', 'drop-after', 'dragging');
    }
  }

  function dropAfter(card, event) {
    const rect = card.getBoundingClientRect();
    return event.clientY > rect.top + rect.height / 2;
  }

  function onDragStart(event) {
    const handle = event.target.closest ? event.target.closest('.drag-handle') : null;
    if (!handle) return;
    const card = handle.closest('.tcard');
    _dragId = Number(card.dataset.t);
    card.classList.add('dragging');
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', String(_dragId));
    event.dataTransfer.setDragImage(card, 20, 20);
  }

  function onDragOver(event) {
    if (_dragId === null) return;
    const card = event.target.closest('.tcard');
    if (!card || Number(card.dataset.t) === _dragId) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    const after = dropAfter(card, event);
    for (const el of document.querySelectorAll('.tcard.drop-before, .tcard.drop-after')) {
      if (el !== card) el.classList.remove('drop-before', 'drop-after');
    }
    card.classList.toggle('drop-after', after);
    card.classList.toggle('drop-before', !after);
  }

  function onDrop(event) {
    if (_dragId === null) return;
    const card = event.target.closest('.tcard');
    event.preventDefault();
    const dragId = _dragId;
    _dragId = null;
    clearDropMarks();
    if (card) moveTransformer(dragId, Number(card.dataset.t), dropAfter(card, event));
  }

  function onDragEnd() {
    _dragId = null;
    clearDropMarks();
  }

  /* The keyboard's way to reorder: arrow keys on a card's handle move the card
     one place, and the focus stays on that handle. */
  function onListKeyDown(event) {
    const handle = event.target.closest ? event.target.closest('.drag-handle') : null;
    if (!handle || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown')) return;
    event.preventDefault();
    const id = Number(handle.closest('.tcard').dataset.t);
    const to = transformerIndex(id) + (event.key === 'ArrowUp' ? -1 : 1);
    if (to < 0 || to >= state.transformers.length) return;
    moveTransformer(id, state.transformers[to].id, event.key === 'ArrowDown');
  }

  function wireTransformerList() {
    $('addTransformerBtn').addEventListener('click', addTransformer);
    const list = $('transformerList');
    list.addEventListener('click', onListClick);
    list.addEventListener('input', onListInput);
    list.addEventListener('change', onListChange);
    list.addEventListener('toggle', onListToggle, true);
    list.addEventListener('dragstart', onDragStart);
    list.addEventListener('dragover', onDragOver);
    list.addEventListener('drop', onDrop);
    list.addEventListener('dragend', onDragEnd);
    list.addEventListener('keydown', onListKeyDown);
  }

  registerPanel({
    name: 'transformers',
    build() {
      wireTransformerList();
      renderTransformers();
    },
    refresh: renderTransformers
  });
})();
