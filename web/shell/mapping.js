/* The page's state as the configuration document, and back. The global settings come from the
   configuration's field table (CONFIG_DOC_FIELDS, generated/config-fields.js) and the bass
   note lengths from BASS_DOC_FIELDS. */
const Mapping = (() => {
  const { BASS_DOC_FIELDS, asArray, callPanels, clearDirty, deepCopy, gb, gi, gv, isMissing, isObject, noteName, orDefault,
    orZero, setField, state } = Shell;
  const { clearNumberMarks } = Fields;
  const { resetUndo } = Undo;
  const { HARDWARE_PRESETS } = NoteMaps;

  const OCTAVE_TO_DOC = { '-1': 'DOWN_1', '-2': 'DOWN_2', '+1': 'UP_1', '+2': 'UP_2' };
  const OCTAVE_FROM_DOC = { DOWN_1: '-1', DOWN_2: '-2', UP_1: '+1', UP_2: '+2' };
  const DEFAULT_ZONE_THRESH = [1, 32, 95, 127];

  function readGlobal(field, kind, def) {
    if (kind === 'bool') return gb(field);
    if (kind === 'int') return gi(field, def);
    if (kind === 'name') return gv(field) || def;
    return gv(field);
  }

  function buildConfigJson() {
    const doc = deepCopy(state.receivedDoc);
    for (const [field, key, kind, def] of CONFIG_DOC_FIELDS) doc[key] = readGlobal(field, kind, def);
    doc.bass = isObject(doc.bass) ? doc.bass : {};
    for (const [field, key, kind, def] of BASS_DOC_FIELDS) doc.bass[key] = readGlobal(field, kind, def);
    doc.looperControls = state.looperControls.map(looperRowToDoc);
    doc.looperDoubleTaps = state.looperDoubleTaps.map(looperRowToDoc);
    doc.noteMaps = state.noteMaps.map((map) => ({
      name: map.name,
      role: map.role || 'output',
      entries: asArray(map.entries).map((e) => ({ note: e.note, label: e.label || '' }))
    }));
    doc.controllers = state.transformers.map(transformerToDoc);
    return doc;
  }

  function looperRowToDoc(row) {
    return { isCC: !!row.isCC, channel: row.channel, number: row.number, action: row.action };
  }

  function transformerToDoc(t) {
    const category = t.actionCategory || 'PADCHORUS';
    return Object.assign(deepCopy(t.received || {}), {
      name: t.name,
      inputChannel: t.inputChannel,
      outputChannel: t.outputChannel,
      durationMode: t.durationMode,
      mappingMode: t.mappingMode || (t.repeatOctaves ? 'KEYBOARD_MAP' : 'DRUM_MAP'),
      actionCategory: category,
      enabled: t.enabled !== false,
      repeatOctaves: orDefault(t.repeatOctaves, false),
      splitNote: orDefault(t.splitNote, 0),
      splitLowChord: orDefault(t.splitLowChord, true),
      zoneCC: orDefault(t.zoneCC, 0),
      zoneThresh: orDefault(t.zoneThresh, DEFAULT_ZONE_THRESH.slice()),
      aftertouch: t.aftertouchDest || 'OFF',
      inputMapName: t.inputMapName || '',
      outputMapName: t.outputMapName || '',
      ccNumber: orDefault(t.ccNumber, 1),
      ccNoteDurationMs: orDefault(t.ccNoteDurationMs, 80),
      bassPhraseTimeoutMs: orDefault(t.bassPhraseTimeoutMs, 800),
      strumVolumeCC: orDefault(t.strumVolumeCC, 0),
      passthroughEnabled: orDefault(t.passthroughEnabled, false),
      passthroughChannel: orDefault(t.passthroughChannel, 5),
      inputDevice: deviceNameOr(t.inputDevice),
      outputDevice: deviceNameOr(t.outputDevice),
      passthroughDevice: deviceNameOr(t.passthroughDevice),
      noteRangeMin: orDefault(t.noteRangeMin, 0),
      noteRangeMax: orDefault(t.noteRangeMax, 127),
      ccRoutes: category === 'CC_ROUTER' ? asArray(t.ccRoutes).map(ccRouteToDoc) : [],
      noteToCCRules: category === 'NOTE_CC_CONVERT' ? asArray(t.noteToCCRules).map(noteToCCRuleToDoc) : [],
      ccToNoteRules: category === 'NOTE_CC_CONVERT' ? asArray(t.ccToNoteRules).map(ccToNoteRuleToDoc) : [],
      connections: connectionsToDoc(t),
      pads: asArray(t.pads).filter((p) => !p.connectionOnly).map(padToDoc)
    });
  }

  function ccRouteToDoc(r) {
    return {
      inChannel: orDefault(r.inChannel, 0),
      inCC: orDefault(r.inCC, 0),
      outCC: orDefault(r.outCC, orDefault(r.inCC, 0)),
      toggle: orDefault(r.toggle, false),
      outChannelMask: orDefault(r.outChannelMask, 0)
    };
  }

  function noteToCCRuleToDoc(r) {
    return { inNote: orDefault(r.inNote, 0), outCC: orDefault(r.outCC, 0), outValue: orDefault(r.outValue, 255) };
  }

  function ccToNoteRuleToDoc(r) {
    return { inCC: orDefault(r.inCC, 0), volumeCC: orDefault(r.volumeCC, 0), durationMs: orDefault(r.durationMs, 80) };
  }

  /* An empty device name means "any device"; only a missing one takes the default. */
  function deviceNameOr(name) { return typeof name === 'string' ? name : 'PadChorus'; }

  function hasRemap(p) { return !isMissing(p.remapNote) && p.remapNote !== ''; }

  /* A Note Remap keeps its connections in its rows while it is edited: one row
     per connection, so two connections of one input note (velocity layers) and
     a connection to note 0 survive. A row without an output sends nothing. */
  function connectionsToDoc(t) {
    if (t.actionCategory === 'NOTE_REMAP') {
      return asArray(t.pads).filter(hasRemap)
        .map((p) => ({ inNote: p.note, outNote: p.remapNote, minVelocity: orZero(p.remapMinVelocity) }));
    }
    return asArray(t.connections).map((c) => ({ inNote: c.inNote, outNote: c.outNote, minVelocity: orZero(c.minVelocity) }));
  }

  /* The position of a pad whose action is not a chord position means nothing to
     the engine, but it is kept as read so that a save changes nothing. */
  function isPositionPick(action) { return action === '' || /^POSITION/.test(action); }

  function padToDoc(p) {
    let action = p.action || '';
    let position = isPositionPick(action) ? 0 : orDefault(p.storedPosition, 0);
    const numbered = /^POSITION_(\d+)$/.exec(action);
    if (numbered) {
      action = 'POSITION';
      position = Number(numbered[1]);
    } else if (action === '') {
      action = 'POSITION';
    }
    return {
      name: p.name,
      note: p.note,
      action,
      position,
      alternate: orDefault(p.alternate, 1),
      octave: OCTAVE_TO_DOC[p.octave] || 'NONE',
      octaveProbability: orZero(p.octaveProbability),
      minVelocity: orZero(p.minVelocity),
      approachThreshold: orZero(p.approachThreshold)
    };
  }

  function applyConfigFromJson(doc) {
    state.lastSavedConfig = deepCopy(doc);
    state.receivedDoc = deepCopy(doc);
    clearDirty();
    applyGlobalFields(doc);
    applyLooper(doc);
    if (Array.isArray(doc.controllers)) {
      state.transformers = doc.controllers.map((c) => transformerFromDoc(isObject(c) ? c : {}));
      for (const t of state.transformers) if (t.actionCategory === 'NOTE_REMAP') foldConnectionsIntoPads(t);
    }
    state.noteMaps = asArray(doc.noteMaps).map((m) => noteMapFromDoc(isObject(m) ? m : {}));
    callPanels('refresh');
    clearNumberMarks();
    resetUndo();
  }

  /* A 'reset' setting the document lacks goes back to its page default (a flag
     only to an explicit true); a 'keep' one stays as it was. */
  function receivedGlobal(value, kind, def) {
    if (kind === 'bool') return value === true;
    if (kind === 'int') return orDefault(value, def);
    return value || def;
  }

  function applyGlobalFields(doc) {
    for (const [field, key, kind, def, whenMissing] of CONFIG_DOC_FIELDS) {
      if (whenMissing === 'reset') setField(field, receivedGlobal(doc[key], kind, def));
      else if (key in doc && !isMissing(doc[key])) setField(field, doc[key]);
    }
    const bass = doc.bass;
    if (!isObject(bass)) return;
    for (const [field, key] of BASS_DOC_FIELDS) if (key in bass && !isMissing(bass[key])) setField(field, bass[key]);
  }

  function applyLooper(doc) {
    state.looperControls = asArray(doc.looperControls).map((r) => looperRowFromDoc(r, 'RECORD_TOGGLE'));
    state.looperDoubleTaps = asArray(doc.looperDoubleTaps).map((r) => looperRowFromDoc(r, 'NONE'));
  }

  function looperRowFromDoc(row, defaultAction) {
    const r = isObject(row) ? row : {};
    return {
      isCC: orDefault(r.isCC, false),
      channel: orDefault(r.channel, 1),
      number: orDefault(r.number, 0),
      action: r.action || defaultAction
    };
  }

  function noteMapFromDoc(m) {
    return {
      name: m.name || 'Map',
      builtin: false,
      role: m.role || 'output',
      entries: asArray(m.entries).map((e) => ({ note: orDefault(isObject(e) ? e.note : null, 0), label: (isObject(e) && e.label) || '' }))
    };
  }

  function controllerKindOf(c) {
    const preset = HARDWARE_PRESETS[c.inputMapName];
    if (preset) return preset.controller;
    if (Number(c.zoneCC) > 0) return 'boppad';
    if (c.mappingMode === 'KEYBOARD_MAP') return 'keyboard';
    return 'custom';
  }

  function transformerFromDoc(c) {
    const category = !c.actionCategory || c.actionCategory === 'BASS' ? 'PADCHORUS' : c.actionCategory;
    let outputMapName = c.outputMapName || c.noteMapName || '';
    if (!outputMapName && category === 'PADCHORUS') outputMapName = 'PadChorus Actions';
    return {
      id: state.nextId++,
      received: deepCopy(c),
      name: c.name || 'Controller',
      inputChannel: orDefault(c.inputChannel, 10),
      outputChannel: orDefault(c.outputChannel, 3),
      controller: controllerKindOf(c),
      durationMode: c.durationMode || 'PASSTHROUGH',
      mappingMode: c.mappingMode || 'DRUM_MAP',
      repeatOctaves: orDefault(c.repeatOctaves, false),
      splitNote: orDefault(c.splitNote, 0),
      splitLowChord: orDefault(c.splitLowChord, true),
      zoneCC: orDefault(c.zoneCC, 0),
      zoneThresh: Array.isArray(c.zoneThresh) ? c.zoneThresh.slice() : DEFAULT_ZONE_THRESH.slice(),
      aftertouchDest: c.aftertouch || 'OFF',
      actionCategory: category,
      inputMapName: c.inputMapName || '',
      outputMapName,
      bassNoteDurationMs: orDefault(c.bassNoteDurationMs, 500),
      bassPedalDurationMs: orDefault(c.bassPedalDurationMs, 5000),
      bassPhraseTimeoutMs: orDefault(c.bassPhraseTimeoutMs, 800),
      ccNumber: orDefault(c.ccNumber, 1),
      ccNoteDurationMs: orDefault(c.ccNoteDurationMs, 80),
      strumVolumeCC: orDefault(c.strumVolumeCC, 0),
      passthroughEnabled: orDefault(c.passthroughEnabled, false),
      passthroughChannel: orDefault(c.passthroughChannel, 5),
      noteRangeMin: orDefault(c.noteRangeMin, 0),
      noteRangeMax: orDefault(c.noteRangeMax, 127),
      inputDevice: deviceNameOr(c.inputDevice),
      outputDevice: deviceNameOr(c.outputDevice),
      passthroughDevice: deviceNameOr(c.passthroughDevice),
      connections: asArray(c.connections).filter(isObject).map((k) => ({
        inNote: orDefault(k.inNote, 0), outNote: orDefault(k.outNote, 0), minVelocity: orDefault(k.minVelocity, 0)
      })),
      pads: asArray(c.pads).map((p) => padFromDoc(isObject(p) ? p : {})),
      ccRoutes: deepCopy(asArray(c.ccRoutes).filter(isObject)),
      noteToCCRules: asArray(c.noteToCCRules).map((r) => noteToCCRuleToDoc(isObject(r) ? r : {})),
      ccToNoteRules: asArray(c.ccToNoteRules).map((r) => ccToNoteRuleToDoc(isObject(r) ? r : {})),
      enabled: c.enabled !== false
    };
  }

  function padFromDoc(p) {
    let action = p.action || '';
    if (action === 'POSITION' && Number(p.position) > 0) action = 'POSITION_' + Number(p.position);
    return {
      storedPosition: orDefault(p.position, 1),
      name: p.name || 'Pad',
      note: orDefault(p.note, 0),
      action,
      alternate: orDefault(p.alternate, 1),
      octave: OCTAVE_FROM_DOC[p.octave] || '0',
      octaveProbability: orDefault(p.octaveProbability, orDefault(p.skipPct, 0)),
      remapNote: null,
      remapMinVelocity: 0,
      minVelocity: orDefault(p.minVelocity, 0),
      approachThreshold: orDefault(p.approachThreshold, 0)
    };
  }

  /* Each connection, in order, fills the first pad of its input note that has
     none yet, else a row of its own that is saved only as a connection. */
  function foldConnectionsIntoPads(t) {
    for (const c of t.connections) {
      const pad = t.pads.find((p) => p.note === c.inNote && !hasRemap(p));
      const row = pad || {
        name: noteName(c.inNote), note: c.inNote, action: '', alternate: 0, octave: '0', octaveProbability: 0,
        minVelocity: 0, approachThreshold: 0, connectionOnly: true
      };
      row.remapNote = c.outNote;
      row.remapMinVelocity = c.minVelocity;
      if (!pad) t.pads.push(row);
    }
    t.connections = [];
  }

  return { applyConfigFromJson, buildConfigJson, deviceNameOr, hasRemap };
})();
