/* What every transformer card is built from: which cards and Advanced sections are open, the
   way from a card to its transformer, and the form pieces (fields, channel and map selectors,
   the Advanced section, rule numbers). */
const CardParts = (() => {
  const { asArray, chOptions, escHtml, markDirty, orDefault, state } = Shell;
  const { BUILTIN_MAPS, allMaps, findMap, isInputRole, isOutputRole } = NoteMaps;

  const TYPES = [
    ['PADCHORUS', 'Strummer'], ['NOTE_REMAP', 'Note Remap'], ['CC_STRUM', 'CC Strum'], ['CC_ROUTER', 'CC Router'],
    ['CHORD_MIRROR', 'Chord to Range'], ['CHORD_CTRL', 'Chord Controller'], ['NOTE_CC_CONVERT', 'Note/CC Convert']
  ];
  const DURATIONS = [['PASSTHROUGH', 'Passthrough'], ['GATE', 'Gate'], ['EXPRESSIVE', 'Hold (with safety gate)']];
  const AFTERTOUCH = [['OFF', 'Off'], ['CHORD_CHANNEL', '\u2192 Chord Ch'], ['OUTPUT_CHANNEL', '\u2192 Output Ch']];
  const PHRASE_ACTIONS = ['BASS_WALKING_PHRASE_DIATONIC', 'BASS_WALKING_PHRASE_CHROMATIC'];
  const STRUMMER_OUTPUT_MAP = 'PadChorus Actions';
  const BOPPAD_HELP_URL = 'https://padchorus.com/help/boppad';

  const openCards = new Set();
  const openAdvanced = new Set();

  function toInt(value, def) {
    const n = parseInt(value, 10);
    return Number.isNaN(n) ? def : n;
  }

  function clampOr(text, min, max, def) {
    const n = toInt(text, NaN);
    return Number.isNaN(n) || n < min || n > max ? def : n;
  }

  function transformerById(id) { return state.transformers.find((t) => t.id === id) || null; }
  function transformerIndex(id) { return state.transformers.findIndex((t) => t.id === id); }

  function cardElement(id) { return document.querySelector('#transformerList .tcard[data-t="' + id + '"]'); }

  function transformerLabel(t) { return t.name ? t.name : 'T' + t.id; }

  function optionsHtml(list, selected) {
    return list.map(([value, label]) => '<option value="' + escHtml(value) + '"' +
      (String(value) === String(selected) ? ' selected' : '') + '>' + escHtml(label) + '</option>').join('');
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
  const CC_NAMES = { 1: 'Mod Wheel', 7: 'Volume', 10: 'Pan', 11: 'Expression', 64: 'Sustain', 65: 'Portamento', 66: 'Sostenuto', 67: 'Soft Pedal' };

  function ccName(n) { return CC_NAMES[Number(n)] || ''; }

  function ruleNumber(act, index, fieldName, value, min, max, extra) {
    return '<input type="number" min="' + min + '" max="' + max + '" data-act="' + act + '" data-rule="' + index +
      '" data-field="' + fieldName + '" value="' + escHtml(value) + '"' + (extra || '') + '>';
  }

  /* The list is rebuilt after the focus has moved on (Tab, a click), so the
     control the user went to is the one that keeps the focus. */
  function ruleChanged() {
    markDirty();
    setTimeout(TransformerList.renderTransformers, 0);
  }

  return { STRUMMER_OUTPUT_MAP, TYPES, advancedHtml, boppadHintHtml, cardElement, ccName, channelFields, clampOr,
    field, fieldRow, hasPhrasePads, inputMapField, inputMapSelect, numberInput, openAdvanced, openCards, optionsHtml,
    outputMapField, passthroughWorks, ruleChanged, ruleNumber, toInt, transformerById, transformerIndex,
    transformerLabel, typeField };
})();
