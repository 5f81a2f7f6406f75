/* Draws the transformer list: one card per transformer, its body drawn by the module of its
   type. Every card module offers { type, bodyHtml(t) } and, where its body has controls of
   its own, onClick(t, control, card), onInput(t, control) and onChange(t, control). */
const TransformerList = (() => {
  const { $, asArray, escHtml, orDefault, state } = Shell;
  const { refreshLearnButtons } = MidiLearn;
  const { hasRemap } = Mapping;
  const { STRUMMER_OUTPUT_MAP, TYPES, cardElement, openCards } = CardParts;
  const { renderWarnings } = Warnings;

  /* Drawn rather than typed: the two-squares symbol is missing from common Linux fonts. */
  const DUPLICATE_ICON = '<svg width="15" height="15" viewBox="0 0 16 16" aria-hidden="true"><rect x="1.5" y="1.5" width="9" height="9" rx="1.5" ' +
    'fill="none" stroke="currentColor" stroke-width="1.5"/><rect x="5.5" y="5.5" width="9" height="9" rx="1.5" fill="none" ' +
    'stroke="currentColor" stroke-width="1.5"/></svg>';

  function typeLabel(type) {
    const entry = TYPES.find(([value]) => value === type);
    return entry ? entry[1] : type;
  }

  function mappedCount(t) {
    const pads = asArray(t.pads);
    if (t.actionCategory === 'NOTE_REMAP') return pads.filter(hasRemap).length;
    return pads.filter((p) => !!p.action).length;
  }

  /* A CC Router has no channel of its own: each rule listens on its channel or on all. */
  function ccRouterSubtitle(t) {
    const rules = asArray(t.ccRoutes);
    const channels = Array.from(new Set(rules.map((rule) => Number(rule.inChannel) || 0))).sort((a, b) => a - b);
    const listens = !rules.length ? 'No rules' : channels[0] === 0 ? 'All channels' : 'Ch ' + channels.join(', ');
    return listens + (rules.length ? ' \u00B7 ' + rules.length + (rules.length === 1 ? ' rule' : ' rules') : '');
  }

  function subtitle(t) {
    const pads = asArray(t.pads);
    if (t.actionCategory === 'CC_ROUTER') return ccRouterSubtitle(t);
    if (t.actionCategory === 'CHORD_CTRL') {
      return 'Ch ' + orDefault(t.inputChannel, 1) + ' \u00B7 ' + pads.length + (pads.length === 1 ? ' pad' : ' pads');
    }
    let text = 'Ch ' + orDefault(t.inputChannel, 1) + ' \u2192 Ch ' + orDefault(t.outputChannel, 3);
    const mapName = t.inputMapName || (t.outputMapName !== STRUMMER_OUTPUT_MAP ? t.outputMapName : '');
    if (mapName) text += ' \u00B7 ' + mapName;
    if (t.actionCategory === 'PADCHORUS' || t.actionCategory === 'NOTE_REMAP') {
      text += ' \u00B7 ' + mappedCount(t) + '/' + pads.length + ' mapped';
    }
    return text;
  }

  function refreshSubtitle(t) {
    const card = cardElement(t.id);
    if (card) card.querySelector('.tcard-sub').textContent = subtitle(t);
    renderWarnings();
  }

  function renderTransformers() {
    const list = $('transformerList');
    if (!state.transformers.length) {
      list.innerHTML = '<div class="empty-state"><p>No transformers configured.</p>' +
        '<p class="hint">Click "+ Add Transformer" to create one.</p></div>';
      renderWarnings();
      return;
    }
    const focused = focusedControl();
    list.innerHTML = state.transformers.map(cardHtml).join('');
    refreshLearnButtons();
    renderWarnings();
    restoreFocus(focused);
  }

  /* A control is known by its card and data attributes, so the keyboard focus
     survives a rebuild of the list. */
  const FOCUS_KEYS = ['act', 'field', 'rule', 'ch', 'role'];

  function focusedControl() {
    const el = document.activeElement;
    const card = el && el.closest ? el.closest('#transformerList .tcard') : null;
    if (!card || el === card) return null;
    const row = el.closest('tr[data-pad]');
    const found = { t: card.dataset.t, pad: row ? row.dataset.pad : null, tag: el.tagName };
    for (const key of FOCUS_KEYS) found[key] = el.dataset[key] || null;
    return found;
  }

  function restoreFocus(focused) {
    const card = focused ? cardElement(focused.t) : null;
    if (!card) return;
    const match = Array.from(card.querySelectorAll(focused.tag)).find((el) => {
      const row = el.closest('tr[data-pad]');
      if ((row ? row.dataset.pad : null) !== focused.pad) return false;
      return FOCUS_KEYS.every((key) => (el.dataset[key] || null) === focused[key]);
    });
    if (!match) return;
    match.focus();
    if (match.tagName === 'INPUT' && match.type !== 'checkbox') match.select();
  }

  /* The name field is as wide as the name, so a long name is never cut. */
  function nameInputSize(name) { return Math.max(10, Array.from(String(name || '')).length + 2); }

  function cardHtml(t, index) {
    const off = t.enabled === false;
    return '<div class="tcard' + (openCards.has(t.id) ? ' open' : '') + (off ? ' off' : '') + '" data-t="' + t.id + '">' +
      '<div class="tcard-head" data-act="toggle-open">' +
      '<span class="drag-handle" draggable="true" title="Drag to reorder" role="button" tabindex="0" data-act="move" ' +
      'aria-label="Move ' + escHtml(t.name || 'transformer') + ': arrow up or down">\u2630</span>' +
      '<span class="tcard-pos">' + (index + 1) + '</span>' +
      '<input class="tcard-name" type="text" data-max-bytes="23" value="' + escHtml(t.name) + '" size="' + nameInputSize(t.name) + '" title="' +
      escHtml(t.name) + '" data-act="name" aria-label="Transformer name">' +
      '<span class="type-badge type-' + escHtml(t.actionCategory) + '">' + escHtml(typeLabel(t.actionCategory)) + '</span>' +
      '<span class="tcard-sub">' + escHtml(subtitle(t)) + '</span>' +
      '<span class="tcard-actions">' +
      '<label class="switch" title="' + (off ? 'Enable transformer' : 'Disable transformer') + '">' +
      '<input type="checkbox" data-act="enable"' + (off ? '' : ' checked') + '><span class="slider"></span></label>' +
      '<button class="icon-btn" type="button" data-act="duplicate" title="Duplicate transformer" aria-label="\u29C9 Duplicate">' + DUPLICATE_ICON + '</button>' +
      '<button class="icon-btn icon-danger" type="button" data-act="remove" title="Remove transformer">\u2715</button>' +
      '<button class="icon-btn chevron" type="button" data-act="toggle-open" aria-expanded="' + openCards.has(t.id) +
      '" title="Open or close the card">\u25BE</button></span></div>' +
      '<ul class="tcard-warn" aria-label="Warnings" hidden></ul>' +
      '<div class="tcard-body"' + (off ? ' inert' : '') + '>' + bodyHtml(t) + '</div></div>';
  }

  /* One module per transformer type; a type the page does not know is drawn as a Strummer. */
  const CARDS = [StrummerCard, NoteRemapCard, CcStrumCard, CcRouterCard, ChordMirrorCard, ChordControllerCard, NoteCcConvertCard];

  function cardFor(t) { return CARDS.find((card) => card.type === t.actionCategory) || StrummerCard; }

  function bodyHtml(t) { return cardFor(t).bodyHtml(t); }

  return { cardFor, nameInputSize, refreshSubtitle, renderTransformers };
})();
