/* What the musician does to whole transformers: add, duplicate, remove, reorder, switch on and
   off, change a field, the type or the input map. */
const TransformerEdits = (() => {
  const { asArray, deepCopy, markDirty, showConfirm, showNotice, state } = Shell;
  const { HARDWARE_PRESETS, findMap } = NoteMaps;
  const { STRUMMER_OUTPUT_MAP, cardElement, openCards, transformerById, transformerIndex } = CardParts;
  const { renderWarnings } = Warnings;
  const { newPad, padLimit, padLimitText, reportLeftOut } = Pads;
  const { MAX_NOTE_TO_CC } = NoteCcConvertCard;
  const { refreshSubtitle, renderTransformers } = TransformerList;

  const MAX_TRANSFORMERS = 10;

  function newTransformer() {
    return {
      id: state.nextId++,
      name: 'Transformer ' + (state.transformers.length + 1),
      inputChannel: 10,
      outputChannel: 3,
      controller: '',
      durationMode: 'PASSTHROUGH',
      mappingMode: 'DRUM_MAP',
      repeatOctaves: false,
      splitNote: 0,
      splitLowChord: true,
      zoneCC: 0,
      zoneThresh: [1, 32, 95, 127],
      aftertouchDest: 'OFF',
      actionCategory: 'PADCHORUS',
      inputMapName: '',
      outputMapName: '',
      bassNoteDurationMs: 500,
      bassPedalDurationMs: 5000,
      bassPhraseTimeoutMs: 800,
      ccNumber: 1,
      ccNoteDurationMs: 80,
      passthroughEnabled: false,
      passthroughChannel: 5,
      noteRangeMin: 0,
      noteRangeMax: 127,
      connections: [],
      ccRoutes: [],
      noteToCCRules: [],
      ccToNoteRules: [],
      pads: []
    };
  }

  function openCardSoon(id) {
    setTimeout(() => {
      openCards.add(id);
      const card = cardElement(id);
      if (card) {
        card.classList.add('open');
        card.querySelector('.chevron').setAttribute('aria-expanded', 'true');
      }
    }, 50);
  }

  function addTransformer() {
    if (state.transformers.length >= MAX_TRANSFORMERS) {
      showNotice('At most ' + MAX_TRANSFORMERS + ' transformers fit; remove one to make room.');
      return;
    }
    const t = newTransformer();
    state.transformers.push(t);
    renderTransformers();
    markDirty();
    openCardSoon(t.id);
  }

  function duplicateTransformer(id) {
    if (state.transformers.length >= MAX_TRANSFORMERS) {
      showNotice('At most ' + MAX_TRANSFORMERS + ' transformers fit; remove one to make room.');
      return;
    }
    const at = transformerIndex(id);
    const copy = deepCopy(state.transformers[at]);
    copy.id = state.nextId++;
    copy.name = 'Copy of ' + state.transformers[at].name;
    state.transformers.splice(at + 1, 0, copy);
    renderTransformers();
    markDirty();
    openCardSoon(copy.id);
  }

  function removeTransformer(id) {
    const t = transformerById(id);
    const what = t.name ? '"' + t.name + '"' : 'this transformer';
    showConfirm('Remove ' + what + '? Discard brings it back until you save.', () => {
      state.transformers = state.transformers.filter((x) => x.id !== id);
      openCards.delete(id);
      renderTransformers();
      markDirty();
    });
  }

  function moveTransformer(dragId, targetId, after) {
    if (dragId === targetId) return;
    const moving = transformerById(dragId);
    if (!moving || !transformerById(targetId)) return;
    state.transformers = state.transformers.filter((t) => t.id !== dragId);
    const at = transformerIndex(targetId) + (after ? 1 : 0);
    state.transformers.splice(at, 0, moving);
    renderTransformers();
    markDirty();
  }

  /* Switching a transformer on or off is an edit like any other: it waits for
     Save and Undo takes it back. */
  function toggleEnabled(id) {
    const t = transformerById(id);
    if (!t) return;
    t.enabled = t.enabled === false;
    const card = cardElement(id);
    if (card) {
      card.classList.toggle('off', t.enabled === false);
      card.querySelector('.tcard-body').inert = t.enabled === false;
      renderWarnings();
      const sw = card.querySelector('.switch');
      sw.title = t.enabled === false ? 'Enable transformer' : 'Disable transformer';
    }
    markDirty();
  }

  function updateTransformer(id, field, value) {
    const t = transformerById(id);
    if (!t) return;
    t[field] = value;
    markDirty();
    refreshSubtitle(t);
  }

  function changeType(id, type) {
    const t = transformerById(id);
    if (!t || t.actionCategory === type) return;
    let question = null;
    if (t.actionCategory === 'CC_ROUTER' && asArray(t.ccRoutes).length) {
      question = 'Switching type will clear your CC routing rules. Continue?';
    } else if (t.actionCategory === 'NOTE_CC_CONVERT' && (asArray(t.noteToCCRules).length || asArray(t.ccToNoteRules).length)) {
      question = 'Switching type will clear your Note/CC conversion rules. Continue?';
    }
    if (question) showConfirm(question, () => applyType(t, type), renderTransformers);
    else applyType(t, type);
  }

  function applyType(t, type) {
    t.actionCategory = type;
    t.inputMapName = '';
    t.outputMapName = type === 'PADCHORUS' ? STRUMMER_OUTPUT_MAP : '';
    t.pads = [];
    t.ccRoutes = [];
    if (type === 'CC_ROUTER') {
      t.inputChannel = 1;
    } else if (type === 'CC_STRUM') {
      t.ccNumber = 1;
      t.ccNoteDurationMs = 80;
      t.strumVolumeCC = 0;
    } else if (type === 'CHORD_MIRROR') {
      t.noteRangeMin = 0;
      t.noteRangeMax = 127;
    } else if (type === 'NOTE_CC_CONVERT') {
      t.noteToCCRules = [];
      t.ccToNoteRules = [];
    }
    markDirty();
    renderTransformers();
  }

  function changeInputMap(id, name) {
    const t = transformerById(id);
    if (!t) return;
    const convert = t.actionCategory === 'NOTE_CC_CONVERT';
    const hasContent = convert ? asArray(t.noteToCCRules).length > 0 : asArray(t.pads).length > 0;
    if (!hasContent) {
      applyInputMap(t, name);
      return;
    }
    const question = convert
      ? 'Changing the input map will replace all Note\u2192CC rules. Continue?'
      : 'Changing the input map will reset all pad actions. Continue?';
    showConfirm(question, () => applyInputMap(t, name), renderTransformers);
  }

  function applyHardwarePreset(t, name) {
    const preset = HARDWARE_PRESETS[name];
    if (preset && preset.controller !== 'custom') {
      t.controller = preset.controller;
      t.mappingMode = preset.controller === 'keyboard' ? 'KEYBOARD_MAP' : 'DRUM_MAP';
      t.repeatOctaves = preset.controller === 'keyboard';
      if (preset.zoneCC !== undefined) t.zoneCC = preset.zoneCC;
      if (preset.zoneThresh) t.zoneThresh = preset.zoneThresh.slice();
    } else if (name) {
      t.controller = 'custom';
      t.mappingMode = 'DRUM_MAP';
      t.repeatOctaves = false;
    } else {
      t.controller = '';
    }
  }

  function applyInputMap(t, name) {
    t.inputMapName = name;
    applyHardwarePreset(t, name);
    const map = findMap(name);
    const entries = map ? map.entries : [];
    if (t.actionCategory === 'NOTE_CC_CONVERT') {
      t.noteToCCRules = entries.slice(0, MAX_NOTE_TO_CC).map((e) => ({ inNote: e.note, outCC: 1, outValue: 255 }));
    } else {
      const action = t.actionCategory === 'CHORD_CTRL' ? 'CHORD_BYPASS' : 'POSITION';
      t.pads = entries.slice(0, padLimit(t)).map((e) => Object.assign(newPad(e.label, e.note), { action }));
    }
    markDirty();
    renderTransformers();
    if (t.actionCategory === 'NOTE_CC_CONVERT') {
      reportLeftOut('A Note/CC Convert holds at most ' + MAX_NOTE_TO_CC + ' Note\u2192CC rules', entries.slice(MAX_NOTE_TO_CC));
    } else {
      reportLeftOut(padLimitText(t), entries.slice(padLimit(t)));
    }
  }

  function refreshFromMap(id, button) {
    const t = transformerById(id);
    const map = t ? findMap(t.inputMapName) : null;
    if (!map) return;
    const byNote = new Map();
    for (const pad of t.pads) byNote.set(pad.note, pad);
    const mapNotes = new Set(map.entries.map((e) => e.note));
    let added = 0;
    let renamed = 0;
    const taken = new Set();
    const leftOut = [];
    const kept = t.pads.filter((p) => !mapNotes.has(p.note));
    const keptFromMap = map.entries.filter((e) => byNote.has(e.note)).length;
    let room = padLimit(t) - kept.length - keptFromMap;
    const result = [];
    for (const e of map.entries) {
      let pad = byNote.get(e.note);
      if (pad && taken.has(pad)) pad = deepCopy(pad);
      if (pad) taken.add(pad);
      if (!pad) {
        if (room <= 0) {
          leftOut.push(e);
          continue;
        }
        room--;
        added++;
        result.push(Object.assign(newPad(e.label, e.note), t.actionCategory === 'CHORD_CTRL' ? { action: 'CHORD_BYPASS' } : {}));
        continue;
      }
      if (pad.name !== e.label) {
        renamed++;
        pad.name = e.label;
      }
      result.push(pad);
    }
    reportLeftOut(padLimitText(t), leftOut);
    const label = button.textContent;
    button.disabled = true;
    if (added === 0 && renamed === 0) {
      button.textContent = '\u2713 Up to date';
      setTimeout(() => {
        button.textContent = label;
        button.disabled = false;
      }, 2500);
      return;
    }
    t.pads = result.concat(kept);
    markDirty();
    const parts = [];
    if (added) parts.push(added + ' added');
    if (renamed) parts.push(renamed + ' renamed');
    button.textContent = '\u21BB ' + parts.join(', ');
    setTimeout(renderTransformers, 1500);
  }

  return { addTransformer, changeInputMap, changeType, duplicateTransformer, moveTransformer, refreshFromMap,
    removeTransformer, toggleEnabled, updateTransformer };
})();
