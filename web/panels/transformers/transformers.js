const MAX_TRANSFORMERS = 10;
/* The engine's tables: 32 pads per transformer; a Note Remap plays from its
   connections, one per row, of which it holds 128. */
const MAX_PADS = 32;
const MAX_CONNECTIONS = 128;
const TYPES = [
  ['PADCHORUS', 'Strummer'], ['NOTE_REMAP', 'Note Remap'], ['CC_STRUM', 'CC Strum'], ['CC_ROUTER', 'CC Router'],
  ['CHORD_MIRROR', 'Chord to Range'], ['CHORD_CTRL', 'Chord Controller'], ['NOTE_CC_CONVERT', 'Note/CC Convert']
];
/* The engine has no pass-through pad action: a stored PASSTHROUGH plays
   nothing, so it is not offered and such a pad shows "None". */
const PAD_ACTIONS = [
  ['', '\u2014 None \u2014'],
  ['POSITION_1', 'Chord Note 1'], ['POSITION_2', 'Chord Note 2'], ['POSITION_3', 'Chord Note 3'],
  ['POSITION_4', 'Chord Note 4'], ['POSITION_5', 'Chord Note 5'], ['POSITION_6', 'Chord Note 6'],
  ['POSITION_7', 'Chord Note 7'], ['PLAY_ALL', 'Play All'], ['UPSTROKE_ALL', 'Upstroke All'],
  ['DOWNSTROKE_ALL', 'Downstroke All'], ['UP', 'Iterator Up'], ['DOWN', 'Iterator Down'], ['RANDOM', 'Random'],
  ['VELOCITY_STRUM', 'Velocity Strum'], ['BASS_ROOT', 'Bass: Root'], ['BASS_ROOT_FIFTH', 'Bass: Root/Fifth'],
  ['BASS_WALKING_DIATONIC', 'Bass: Walk Diatonic'], ['BASS_WALKING_CHROMATIC', 'Bass: Walk Chromatic'],
  ['BASS_PEDAL', 'Bass: Pedal'], ['BASS_VELOCITY_POSITION', 'Bass: Velocity \u2192 Position'],
  ['BASS_WALKING_THIRDS_DIATONIC', 'Bass: Walk Thirds \u2013 Diatonic'],
  ['BASS_WALKING_THIRDS_CHROMATIC', 'Bass: Walk Thirds \u2013 Chromatic'],
  ['BASS_WALKING_PHRASE_DIATONIC', 'Bass: Walk Phrase \u2013 Diatonic'],
  ['BASS_WALKING_PHRASE_CHROMATIC', 'Bass: Walk Phrase \u2013 Chromatic'], ['PANIC', 'Panic (All Notes Off)']
];
const ALTERNATES = [
  [0, '\u2014 none \u2014'], [1, 'Chord Note 1'], [2, 'Chord Note 2'], [3, 'Chord Note 3'], [4, 'Chord Note 4'],
  [5, 'Chord Note 5'], [6, 'Chord Note 6'], [7, 'Chord Note 7'], [8, 'Random'], [9, 'Play All']
];
const OCTAVES = [['0', 'None'], ['-1', '\u22121 octave'], ['-2', '\u22122 octaves'], ['+1', '+1 octave'], ['+2', '+2 octaves']];
const DURATIONS = [['PASSTHROUGH', 'Passthrough'], ['GATE', 'Gate'], ['EXPRESSIVE', 'Hold (with safety gate)']];
const AFTERTOUCH = [['OFF', 'Off'], ['CHORD_CHANNEL', '\u2192 Chord Ch'], ['OUTPUT_CHANNEL', '\u2192 Output Ch']];
const PHRASE_ACTIONS = ['BASS_WALKING_PHRASE_DIATONIC', 'BASS_WALKING_PHRASE_CHROMATIC'];
const STRUMMER_OUTPUT_MAP = 'PadChorus Actions';
const BOPPAD_HELP_URL = 'https://padchorus.com/help/boppad';
/* Drawn rather than typed: the two-squares symbol is missing from common Linux fonts. */
const DUPLICATE_ICON = '<svg width="15" height="15" viewBox="0 0 16 16" aria-hidden="true"><rect x="1.5" y="1.5" width="9" height="9" rx="1.5" ' +
  'fill="none" stroke="currentColor" stroke-width="1.5"/><rect x="5.5" y="5.5" width="9" height="9" rx="1.5" fill="none" ' +
  'stroke="currentColor" stroke-width="1.5"/></svg>';

const HARDWARE_PRESETS = {
  BopPad: { controller: 'boppad', zoneCC: 20, zoneThresh: [1, 32, 95, 127] },
  Keyboard: { controller: 'keyboard' },
  Custom: { controller: 'custom' }
};

const GM_DRUM_NAMES = [
  'Acoustic Bass Drum', 'Bass Drum 1', 'Side Stick', 'Acoustic Snare', 'Hand Clap', 'Electric Snare',
  'Low Floor Tom', 'Closed Hi-Hat', 'High Floor Tom', 'Pedal Hi-Hat', 'Low Tom', 'Open Hi-Hat', 'Low-Mid Tom',
  'Hi-Mid Tom', 'Crash Cymbal 1', 'High Tom', 'Ride Cymbal 1', 'Chinese Cymbal', 'Ride Bell', 'Tambourine',
  'Splash Cymbal', 'Cowbell', 'Crash Cymbal 2', 'Vibraslap', 'Ride Cymbal 2', 'Hi Bongo', 'Low Bongo',
  'Mute Hi Conga', 'Open Hi Conga', 'Low Conga', 'High Timbale', 'Low Timbale', 'High Agogo', 'Low Agogo',
  'Cabasa', 'Maracas', 'Short Whistle', 'Long Whistle', 'Short Guiro', 'Long Guiro', 'Claves', 'Hi Wood Block',
  'Low Wood Block', 'Mute Cuica', 'Open Cuica', 'Mute Triangle', 'Open Triangle'
];

function mapEntries(pairs) { return pairs.map(([note, label]) => ({ note, label })); }

function bopPadEntries() {
  const entries = [];
  [30, 35, 40, 45].forEach((base, q) => {
    const ringLabels = ['Ring 1 (inner)', 'Ring 2', 'Ring 3', 'Ring 4 (outer)'];
    ringLabels.forEach((ring, r) => entries.push({ note: base + r, label: 'Q' + (q + 1) + ' ' + ring }));
  });
  return entries;
}

const BUILTIN_MAPS = [
  { name: 'GM Drums', builtin: true, role: 'both', entries: GM_DRUM_NAMES.map((label, i) => ({ note: 35 + i, label })) },
  { name: 'Ableton Core Drumrack', builtin: true, role: 'both', entries: mapEntries([
    [48, 'Crash'], [49, 'Crash'], [50, 'Ride'], [51, 'Ride'], [44, 'Low Tom'], [45, 'Mid Tom'], [46, 'Open Hi Hat'],
    [47, 'Hi Tom'], [40, 'Bass Drum'], [41, 'Snare Drum'], [42, 'Closed Hi Hat'], [43, 'Snare Drum'],
    [36, 'Bass Drum'], [37, 'Rim Shot'], [38, 'Snare Drum'], [39, 'Hand Clap']]) },
  { name: 'BopPad', builtin: true, role: 'input', entries: bopPadEntries() },
  { name: 'Roland TD', builtin: true, role: 'input', entries: mapEntries([
    [36, 'Kick'], [38, 'Snare Head'], [40, 'Snare Rim'], [37, 'Cross-stick'], [48, 'Tom 1 Head'], [50, 'Tom 1 Rim'],
    [45, 'Tom 2 Head'], [47, 'Tom 2 Rim'], [43, 'Tom 3 Head'], [58, 'Tom 3 Rim'], [42, 'HH Closed Bow'],
    [22, 'HH Closed Edge'], [46, 'HH Open Bow'], [26, 'HH Open Edge'], [44, 'HH Pedal'], [49, 'Crash 1 Bow'],
    [55, 'Crash 1 Edge'], [57, 'Crash 2 Bow'], [52, 'Crash 2 Edge'], [51, 'Ride Bow'], [59, 'Ride Edge'],
    [53, 'Ride Bell']]) },
  { name: 'Keyboard', builtin: true, role: 'input', entries: mapEntries([
    [0, 'C (any octave)'], [2, 'D (any octave)'], [4, 'E (any octave)'], [5, 'F (any octave)'],
    [7, 'G (any octave)'], [9, 'A (any octave)'], [11, 'B (any octave)'], [1, 'C# (any octave)'],
    [3, 'D# (any octave)'], [6, 'F# (any octave)'], [8, 'G# (any octave)'], [10, 'A# (any octave)']]) }
];

function allMaps() { return BUILTIN_MAPS.concat(state.noteMaps); }
function findMap(name) { return name ? allMaps().find((m) => m.name === name) || null : null; }
function isInputRole(map) { return map.role === 'input' || map.role === 'both'; }
function isOutputRole(map) { return (map.role || 'output') === 'output' || map.role === 'both'; }

const openCards = new Set();
const openAdvanced = new Set();
let _dragId = null;

function toInt(value, def) {
  const n = parseInt(value, 10);
  return Number.isNaN(n) ? def : n;
}

function transformerById(id) { return state.transformers.find((t) => t.id === id) || null; }
function transformerIndex(id) { return state.transformers.findIndex((t) => t.id === id); }

function padLimit(t) { return t.actionCategory === 'NOTE_REMAP' ? MAX_CONNECTIONS : MAX_PADS; }

function padLimitText(t) {
  return t.actionCategory === 'NOTE_REMAP' ? 'A Note Remap holds at most ' + MAX_CONNECTIONS + ' connections'
    : 'A transformer holds at most ' + MAX_PADS + ' pads';
}

function entryText(e) { return (e.label || noteName(e.note)) + ' (' + e.note + ')'; }

/* Says which map entries found no room, so a kit larger than the table is
   never cut without the musician knowing which pads are missing. */
function reportLeftOut(what, entries) {
  if (entries.length) showNotice(what + '; not added: ' + entries.map(entryText).join(', ') + '.');
}

function refuseFullPads(t) {
  if (asArray(t.pads).length < padLimit(t)) return false;
  showNotice(padLimitText(t) + '; no pad was added.');
  return true;
}

function newPad(name, note) {
  return { name, note, action: '', alternate: 0, octave: '0', octaveProbability: 0, remapNote: null, remapMinVelocity: 0, minVelocity: 0, approachThreshold: 0 };
}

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

/* ---- operations ---- */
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

/* The switch acts at once on the engine: it sends the last saved document
   with only this transformer's state changed, and the page's other unsaved
   edits stay unsaved. A transformer that was never saved has nothing to
   switch in the engine yet, so the change waits for the next save. */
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

/* ---- rendering ---- */
function optionsHtml(list, selected) {
  return list.map(([value, label]) => '<option value="' + escHtml(value) + '"' +
    (String(value) === String(selected) ? ' selected' : '') + '>' + escHtml(label) + '</option>').join('');
}

function cardElement(id) { return document.querySelector('#transformerList .tcard[data-t="' + id + '"]'); }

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

function bodyHtml(t) {
  switch (t.actionCategory) {
    case 'NOTE_REMAP': return remapBodyHtml(t);
    case 'CC_STRUM': return ccStrumBodyHtml(t);
    case 'CC_ROUTER': return fieldRow([typeField(t)]) + ccRouterRulesHtml(t);
    case 'CHORD_MIRROR': return chordMirrorBodyHtml(t);
    case 'CHORD_CTRL': return chordCtrlBodyHtml(t);
    case 'NOTE_CC_CONVERT': return convertBodyHtml(t);
    default: return strummerBodyHtml(t);
  }
}

function fieldRow(fields) { return '<div class="field-row">' + fields.join('') + '</div>'; }

function field(label, control, hint, extraClass) {
  return '<div class="field' + (extraClass ? ' ' + extraClass : '') + '"><label class="field-label">' + label + '</label>' +
    control + (hint ? '<div class="hint">' + hint + '</div>' : '') + '</div>';
}

function typeField(t) {
  return field('Type', '<select data-act="type">' + optionsHtml(TYPES, t.actionCategory) + '</select>');
}

function channelFields(t, withOutput) {
  const fields = [field('MIDI IN', '<select data-act="field-int" data-field="inputChannel">' + chOptions(t.inputChannel) + '</select>')];
  if (withOutput) {
    fields.push(field('MIDI OUT', '<select data-act="field-int" data-field="outputChannel">' + chOptions(orDefault(t.outputChannel, 3)) + '</select>'));
  }
  return fields;
}

function numberInput(act, fieldName, value, min, max, extra) {
  return '<input type="number" min="' + min + '" max="' + max + '" data-act="' + act + '" data-field="' + fieldName + '" value="' +
    escHtml(value) + '"' + (extra || '') + '>';
}

function boppadHintHtml(t) {
  if (t.controller !== 'boppad') return '';
  return '<p class="hint boppad-hint">See the <a href="' + BOPPAD_HELP_URL + '" target="_blank" rel="noopener">BopPad FAQ on the ' +
    'PadChorus website</a> for help configuring your BopPad.</p>';
}

function mapOption(map, selected) {
  return '<option value="' + escHtml(map.name) + '"' + (map.name === selected ? ' selected' : '') + '>' + escHtml(map.name) + '</option>';
}

function inputMapSelect(t, grouped) {
  const builtins = BUILTIN_MAPS.filter(isInputRole);
  const own = state.noteMaps.filter(isInputRole);
  let html = '<select data-act="input-map"><option value="">\u2014 none \u2014</option>';
  if (grouped) {
    html += '<optgroup label="Built-in">' + builtins.map((m) => mapOption(m, t.inputMapName)).join('') + '</optgroup>';
    if (own.length) html += '<optgroup label="Your Maps">' + own.map((m) => mapOption(m, t.inputMapName)).join('') + '</optgroup>';
  } else {
    html += builtins.concat(own).map((m) => mapOption(m, t.inputMapName)).join('');
  }
  return html + '</select>';
}

function inputMapField(t) {
  let extra = '';
  /* A keyboard-map Note Remap always matches by pitch class in the engine,
     so repeating is not a choice there. */
  if (t.mappingMode === 'KEYBOARD_MAP' && t.actionCategory !== 'NOTE_REMAP') {
    extra += '<label class="check"><input type="checkbox" data-act="repeat-octaves"' + (t.repeatOctaves ? ' checked' : '') +
      '> Repeat across octaves</label>';
  }
  const map = findMap(t.inputMapName);
  if (t.inputMapName) extra += '<div><button class="btn btn-sm" type="button" data-act="refresh">\u21BB Refresh</button></div>';
  if (map && map.builtin) {
    extra += '<div class="hint">To customize the default kit, select it on the Maps tab and click ' +
      '\u201CCopy selected\u201D and make it your own.</div>';
  }
  return field('Input Map', inputMapSelect(t, true) + extra, '', 'map-field');
}

function outputMapField(t) {
  const maps = allMaps().filter(isOutputRole);
  return field('Output Map', '<select data-act="output-map"><option value="">-- none --</option>' +
    maps.map((m) => mapOption(m, t.outputMapName)).join('') + '</select>', '', 'map-field');
}

/* The engine forwards incoming notes only for a drum-map Strummer or CC
   Strum; a Note Remap or a keyboard map never sends them, so the option is
   not offered there (a stored setting is still saved as it was). */
function passthroughWorks(t) {
  return (t.actionCategory === 'PADCHORUS' || t.actionCategory === 'CC_STRUM') && t.mappingMode !== 'KEYBOARD_MAP';
}

function hasPhrasePads(t) { return asArray(t.pads).some((p) => PHRASE_ACTIONS.indexOf(p.action) >= 0); }

function advancedHtml(t) {
  const boppad = t.controller === 'boppad';
  let inner = '';
  if (boppad) {
    const zoneOn = Number(t.zoneCC) > 0;
    inner += '<div class="adv-line"><label class="check"><input type="checkbox" data-act="zone-toggle"' + (zoneOn ? ' checked' : '') +
      '> Zone decoding</label>' + (zoneOn ? '<label class="inline-label">CC ' +
      numberInput('zone-cc', 'zoneCC', t.zoneCC, 1, 127) + '</label>' : '') + '</div>';
  }
  const fields = [
    field('Duration', '<select data-act="field-text" data-field="durationMode">' + optionsHtml(DURATIONS, t.durationMode) + '</select>',
      'Passthrough: notes end when the pad is released. Gate: every note lasts the Gate Duration. ' +
      'Hold: notes last while the pad is held, ended by the Safety Gate at the latest.'),
    field('Aftertouch', '<select data-act="field-text" data-field="aftertouchDest">' + optionsHtml(AFTERTOUCH, t.aftertouchDest) + '</select>')
  ];
  if (hasPhrasePads(t)) {
    fields.push(field('Phrase Timeout ms', '<input type="number" min="100" max="5000" step="50" data-act="phrase-timeout" value="' +
      escHtml(t.bassPhraseTimeoutMs || 800) + '">'));
  }
  inner += fieldRow(fields);
  if (passthroughWorks(t)) inner += passthroughFieldHtml(t);
  return '<details class="advanced"' + (openAdvanced.has(t.id) ? ' open' : '') + '><summary><span class="adv-arrow">\u25B8</span> Advanced ' +
    '<span class="muted">(aftertouch, duration' + (passthroughWorks(t) ? ', passthrough' : '') + (boppad ? ', zone decoding' : '') +
    ')</span></summary><div class="adv-body">' + inner + '</div></details>';
}

function passthroughFieldHtml(t) {
  const ptOn = !!t.passthroughEnabled;
  return field('Passthrough', '<div class="adv-line"><label class="check"><input type="checkbox" data-act="passthrough-toggle"' +
    (ptOn ? ' checked' : '') + '> Also send notes to ch</label><select data-act="field-int" data-field="passthroughChannel"' +
    (ptOn ? '' : ' disabled class="faded"') + '>' + chOptions(orDefault(t.passthroughChannel, 5)) + '</select></div>',
    'Forwards all incoming notes to a second MIDI channel (in addition to normal processing). For BopPad, notes are zone-decoded first.');
}

function padNoteCell(t, i, p, withPlay) {
  return '<td class="note-cell"><div class="note-wrap">' +
    '<input type="number" min="0" max="127" data-act="pad-note" value="' + escHtml(p.note) + '">' +
    '<span class="note-name">' + escHtml(noteName(p.note)) + '</span>' +
    '<button class="btn btn-sm btn-learn" type="button" data-act="pad-learn" data-learn-key="pad:' + t.id + ':' + i +
    '" data-learn-label="L" title="MIDI Learn: hit the pad on your controller to set its note">L</button>' +
    (withPlay ? '<button class="btn btn-sm btn-play" type="button" data-act="pad-play" title="Play pad: plays this pad now as if it were hit">P</button>' : '') +
    '</div></td>';
}

function padNameCell(i, p, mapped) {
  return '<td class="name-cell"><span class="pad-dot' + (mapped ? ' mapped' : '') + '" data-dot="' + i + '"></span>' +
    '<input type="text" data-max-bytes="23" data-act="pad-text" data-field="name" value="' + escHtml(p.name) + '"></td>';
}

function removePadCell(t) {
  return t.controller === 'boppad' ? '<td></td>'
    : '<td><button class="icon-btn icon-danger" type="button" data-act="pad-remove" title="Remove pad">\u2715</button></td>';
}

function unreachable(p) {
  const approach = Number(p.approachThreshold) || 0;
  return approach > 0 && approach <= (Number(p.minVelocity) || 0);
}

function strummerRowHtml(t, p, i) {
  const alternate = p.action === 'VELOCITY_STRUM'
    ? '<select disabled class="faded"><option>\u2014 n/a \u2014</option></select>'
    : '<select data-act="pad-int" data-field="alternate">' + optionsHtml(ALTERNATES, p.alternate) + '</select>';
  return '<tr data-pad="' + i + '">' + padNameCell(i, p, !!p.action) + padNoteCell(t, i, p, true) +
    '<td><select data-act="pad-action">' + optionsHtml(PAD_ACTIONS, p.action) + '</select></td>' +
    '<td>' + alternate + '</td>' +
    '<td><select data-act="pad-text" data-field="octave">' + optionsHtml(OCTAVES, p.octave) + '</select></td>' +
    '<td>' + numberInput('pad-int', 'octaveProbability', p.octaveProbability, 0, 100) + '</td>' +
    '<td>' + numberInput('pad-int', 'minVelocity', p.minVelocity, 0, 127) + '</td>' +
    '<td>' + numberInput('pad-int', 'approachThreshold', p.approachThreshold, 0, 127) +
    '<div class="unreachable"' + (unreachable(p) ? '' : ' hidden') + '>unreachable</div></td>' +
    removePadCell(t) + '</tr>';
}

function strummerTableHtml(t) {
  const rows = asArray(t.pads).map((p, i) => strummerRowHtml(t, p, i)).join('');
  return '<div class="table-wrap"><table class="pad-table"><thead><tr><th>Pad Name</th><th>Note #</th>' +
    '<th title="What a hit plays from the held chord (see below the table)">Action</th>' +
    '<th title="Played when the chord has no note at that position">Alternate</th>' +
    '<th title="Whole octaves up or down (see below the table)">Octave</th>' +
    '<th title="Chance of a random octave jump; above 50 every hit jumps">Oct Prob%</th>' +
    '<th title="Softer hits do nothing (0 = every hit plays)">Min Vel</th>' +
    '<th title="Softer hits play a semitone lower (0 = off)">Approach</th><th></th></tr></thead><tbody>' + rows +
    '</tbody></table></div>' +
    (asArray(t.pads).length ? '' : '<p class="hint table-empty">No pads yet. Choose an input map or add pads below.</p>') +
    padHintHtml();
}

/* The actions a drummer mixes up differ in where their note comes from, and the octave
   counts from there. */
function padHintHtml() {
  return '<div class="hint pad-hint">' +
    '<p><b>Chord Note 1–7</b>: a note of the chord you hold, counted from its lowest note (Chord Note 1 is the ' +
    'lowest held note), in the octave you hold it. <b>Bass: Root</b>: the chord’s root, always in the bass ' +
    'register E2–D#3, wherever you hold the chord.</p>' +
    '<p><b>Octave</b> shifts from there: from the held notes for Chord Notes, Play All, Iterator, Random and ' +
    'Velocity Strum, from the bass register for Bass actions; Upstroke and Downstroke ignore it. ' +
    '<b>L</b>: learn the pad’s note by hitting it. ' +
    '<b>P</b>: play the pad now.</p></div>';
}

function addPadRowHtml(t, withLearn) {
  if (t.controller === 'boppad') return '';
  return '<div class="add-row"><span class="add-label">Add pad:</span>' +
    '<input type="text" data-max-bytes="23" placeholder="Pad name" data-role="add-name">' +
    '<input type="number" min="0" max="127" placeholder="Note #" data-role="add-note">' +
    '<button class="btn btn-sm" type="button" data-act="add-pad">+ Add</button>' +
    (withLearn ? '<button class="btn btn-sm" type="button" data-act="add-learn" data-learn-key="add:' + t.id +
      '" data-learn-label="L + Add" title="MIDI Learn: play a note to add it as a new pad">L + Add</button>' : '') + '</div>';
}

function strummerBodyHtml(t) {
  return fieldRow([typeField(t)].concat(channelFields(t, true), [inputMapField(t)])) + boppadHintHtml(t) +
    strummerTableHtml(t) + addPadRowHtml(t, true) + advancedHtml(t);
}

function remapOutputCell(t, p) {
  const map = t.outputMapName !== STRUMMER_OUTPUT_MAP ? findMap(t.outputMapName) : null;
  if (map) {
    const remap = hasRemap(p) ? Number(p.remapNote) : null;
    let matched = false;
    const options = map.entries.map((e) => {
      const selected = !matched && e.note === remap;
      matched = matched || selected;
      return '<option value="' + escHtml(e.note) + '"' + (selected ? ' selected' : '') + '>' +
        escHtml((e.label || '') + ' (' + e.note + ')') + '</option>';
    }).join('');
    const unlisted = remap !== null && !matched ? '<option value="' + remap + '" selected>' + escHtml(noteName(remap) + ' (' + remap + ')') + '</option>' : '';
    return '<td><select data-act="pad-remap"><option value="">\u2014 none \u2014</option>' + unlisted + options + '</select></td>';
  }
  const shown = hasRemap(p) ? p.remapNote : '';
  return '<td class="note-cell"><div class="note-wrap"><input type="number" min="0" max="127" placeholder="none" data-act="pad-remap" value="' +
    escHtml(shown) + '"><span class="note-name">' + escHtml(noteName(shown)) + '</span></div></td>';
}

function remapBodyHtml(t) {
  const rows = asArray(t.pads).map((p, i) => '<tr data-pad="' + i + '">' + padNameCell(i, p, hasRemap(p)) +
    padNoteCell(t, i, p, false) + remapOutputCell(t, p) +
    '<td>' + numberInput('pad-int', 'remapMinVelocity', orZero(p.remapMinVelocity), 0, 127) + '</td>' + removePadCell(t) + '</tr>').join('');
  const range = '<div class="sub-box"><div class="box-title">Connections</div><div class="adv-line">' +
    '<span class="inline-label">Note range</span>' +
    '<input type="number" min="0" max="127" placeholder="0" data-act="range" data-field="noteRangeMin" value="' + escHtml(orDefault(t.noteRangeMin, 0)) + '">' +
    '<span class="muted">to</span>' +
    '<input type="number" min="0" max="127" placeholder="127" data-act="range" data-field="noteRangeMax" value="' + escHtml(orDefault(t.noteRangeMax, 127)) + '">' +
    '<span class="hint">(notes outside range are dropped)</span></div></div>';
  return fieldRow([typeField(t)].concat(channelFields(t, true))) + boppadHintHtml(t) +
    fieldRow([inputMapField(t), outputMapField(t)]) + range +
    '<div class="table-wrap fit"><table class="pad-table compact"><thead><tr><th>Pad Name</th><th>Note #</th><th>Output</th>' +
    '<th title="Minimum velocity to remap (0 = always)">Min Vel</th><th></th></tr></thead><tbody>' + rows + '</tbody></table></div>' +
    addPadRowHtml(t, false) + advancedHtml(t);
}

function ccStrumBodyHtml(t) {
  return fieldRow([typeField(t)].concat(channelFields(t, true))) + fieldRow([
    field('CC Number', numberInput('field-num', 'ccNumber', orDefault(t.ccNumber, 1), 0, 127, ' data-default="1"'), '1 = Mod Wheel'),
    field('Note Duration', '<span class="unit-wrap">' + numberInput('field-num', 'ccNoteDurationMs', orDefault(t.ccNoteDurationMs, 80), 1, 10000,
      ' data-default="80"') + '<span class="muted">ms</span></span>', 'gate per strummed note'),
    field('Volume CC', numberInput('field-num', 'strumVolumeCC', orDefault(t.strumVolumeCC, 0), 0, 127, ' data-default="0"'), '0 = fixed 100')
  ]) + '<p class="hint">CC value 0\u2013127 maps low\u2192high through current chord. Volume CC sets note velocity from a second CC.</p>';
}

function chordMirrorBodyHtml(t) {
  return fieldRow([typeField(t)].concat(channelFields(t, true))) + fieldRow([
    field('Note Range Min', numberInput('range', 'noteRangeMin', orDefault(t.noteRangeMin, 0), 0, 127)),
    field('Note Range Max', numberInput('range', 'noteRangeMax', orDefault(t.noteRangeMax, 127), 0, 127))
  ]) + '<p class="hint">Mirrors the active chord to this output channel. Notes are normalized to the octave nearest the range midpoint. ' +
    'Latch behavior follows the global Chord Entry setting.</p>';
}

function chordCtrlBodyHtml(t) {
  const mapControl = inputMapSelect(t, true) + '<button class="btn btn-sm" type="button" data-act="refresh"' +
    (t.inputMapName ? '' : ' disabled') + ' title="Reload pads from selected map">\u21BA Refresh</button>';
  return fieldRow([typeField(t)].concat(channelFields(t, false), [field('Input Map', '<div class="adv-line">' + mapControl + '</div>', '', 'map-field')])) +
    '<p class="hint">Sends no MIDI output. Pad hits directly select the active chord shape.</p>' + chordShapesHtml(t);
}

function convertBodyHtml(t) {
  return fieldRow([typeField(t)].concat(channelFields(t, true), [field('Input Map', inputMapSelect(t, false),
    'Used for Note\u2192CC: zone decode + patch bay translation before rule matching.', 'map-field')])) + convertRulesHtml(t);
}

/* ---- pads ---- */
function addPad(t, card) {
  const name = card.querySelector('[data-role="add-name"]').value.trim();
  const noteField = card.querySelector('[data-role="add-note"]');
  const note = noteField.value.trim() === '' ? NaN : Number(noteField.value);
  const noteOk = Number.isInteger(note) && note >= 0 && note <= 127;
  if (!name || !noteOk) {
    showNotice(addPadProblem(name, noteOk));
    return;
  }
  if (refuseFullPads(t)) return;
  t.pads.push(newPad(name, note));
  markDirty();
  renderTransformers();
}

function addPadProblem(name, noteOk) {
  if (!name && !noteOk) return 'Enter a pad name and a note number from 0 to 127, then press + Add.';
  return name ? 'Enter a note number from 0 to 127 for the new pad.' : 'Enter a name for the new pad.';
}

function removePad(t, row) {
  t.pads.splice(row, 1);
  markDirty();
  renderTransformers();
}

function startPadLearn(t, row) {
  const id = t.id;
  toggleMidiLearn({ key: 'pad:' + id + ':' + row, kind: 'pad', onNote: (note) => onPadLearned(id, row, note) },
    transformerIndex(id), row);
}

function onPadLearned(id, row, note) {
  const t = transformerById(id);
  const pad = t ? t.pads[row] : null;
  if (pad) {
    pad.note = note;
    markDirty();
    const tr = cardElement(id) ? cardElement(id).querySelector('tr[data-pad="' + row + '"]') : null;
    if (tr) {
      tr.querySelector('[data-act="pad-note"]').value = note;
      tr.querySelector('.note-name').textContent = noteName(note);
    }
  }
  cancelMidiLearn();
}

function startAddLearn(t) {
  if (!isLearning('add:' + t.id) && refuseFullPads(t)) return;
  const id = t.id;
  toggleMidiLearn({ key: 'add:' + id, kind: 'add', onNote: (note) => onAddLearned(id, note) }, transformerIndex(id), -1);
}

function onAddLearned(id, note) {
  endMidiLearnQuietly();
  const t = transformerById(id);
  if (!t || refuseFullPads(t)) return;
  const card = cardElement(id);
  const typed = card ? card.querySelector('[data-role="add-name"]') : null;
  const name = typed && typed.value.trim() ? typed.value.trim() : noteName(note);
  t.pads.push(newPad(name, note));
  markDirty();
  renderTransformers();
}

function playPad(t, row) {
  sendRequest('padTest', { controllerId: transformerIndex(t.id), padIndex: row });
}

function setPadField(t, tr, fieldName, value) {
  const row = Number(tr.dataset.pad);
  const pad = t.pads[row];
  if (!pad) return;
  pad[fieldName] = value;
  markDirty();
  refreshSubtitle(t);
  const unreachableMark = tr.querySelector('.unreachable');
  if (unreachableMark) unreachableMark.hidden = !unreachable(pad);
}

function onPadActionChange(t, tr, select) {
  const pad = t.pads[Number(tr.dataset.pad)];
  const hadPhrase = hasPhrasePads(t);
  pad.action = select.value;
  if (!pad.action) {
    pad.alternate = 0;
    const alt = tr.querySelector('[data-field="alternate"]');
    if (alt) alt.value = '0';
  }
  tr.querySelector('.pad-dot').classList.toggle('mapped', !!pad.action);
  markDirty();
  refreshSubtitle(t);
  if (hadPhrase !== hasPhrasePads(t)) renderTransformers();
}

/* ---- list events ---- */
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
    default: onRuleClick(t, target, card);
  }
}

function toggleCard(id, card) {
  if (openCards.has(id)) openCards.delete(id);
  else openCards.add(id);
  card.classList.toggle('open', openCards.has(id));
  card.querySelector('.chevron').setAttribute('aria-expanded', String(openCards.has(id)));
}

function onListInput(event) {
  const target = event.target;
  const card = target.closest('.tcard');
  const t = card ? transformerById(Number(card.dataset.t)) : null;
  if (!t || !target.dataset.act) return;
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
    default: onRuleInput(t, target);
  }
}

function clampOr(text, min, max, def) {
  const n = toInt(text, NaN);
  return Number.isNaN(n) || n < min || n > max ? def : n;
}

function onRemapChange(t, tr, value) {
  const remap = String(value).trim() === '' ? null : toInt(value, null);
  setPadField(t, tr, 'remapNote', remap);
  tr.querySelector('.pad-dot').classList.toggle('mapped', remap !== null);
}

function onListChange(event) {
  const target = event.target;
  const card = target.closest('.tcard');
  const t = card ? transformerById(Number(card.dataset.t)) : null;
  if (!t || !target.dataset.act) return;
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
    default: onRuleChange(t, target);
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
