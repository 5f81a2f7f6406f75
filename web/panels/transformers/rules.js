const MAX_CC_ROUTES = 8;
const MAX_NOTE_TO_CC = 48;
const MAX_CC_TO_NOTE = 8;
const CC_NAMES = { 1: 'Mod Wheel', 7: 'Volume', 10: 'Pan', 11: 'Expression', 64: 'Sustain', 65: 'Portamento', 66: 'Sostenuto', 67: 'Soft Pedal' };
const CHORD_SHAPES = [
  ['CHORD_BYPASS', 'Bypass (plain entry)'], ['CHORD_POWER', 'Power (+7 +12)'], ['CHORD_MAJOR', 'Major (+4 +7)'],
  ['CHORD_MINOR', 'Minor (+3 +7)'], ['CHORD_SUS2', 'Sus2 (+2 +7)'], ['CHORD_SUS4', 'Sus4 (+5 +7)'],
  ['CHORD_DOM7', 'Dom 7 (+4 +7 +10)'], ['CHORD_MIN7', 'Min 7 (+3 +7 +10)'], ['CHORD_MAJ7', 'Maj 7 (+4 +7 +11)'],
  ['CHORD_DIM', 'Dim (+3 +6)'], ['CHORD_AUG', 'Augmented (+4 +8)'], ['CHORD_DIM7', 'Dim 7 (+3 +6 +9)'],
  ['CHORD_ADD9', 'Add9 (+4 +7 +14)'], ['CHORD_MAJ6', 'Major 6 (+4 +7 +9)'], ['CHORD_MIN6', 'Minor 6 (+3 +7 +9)'],
  ['CHORD_HALFDIM', 'Half-dim (+3 +6 +10)'], ['CHORD_QUARTAL', 'Quartal (+5 +10)'],
  ['CHORD_ITER1_UP', '\u25B2 Brightness (Dim\u2192Aug)'], ['CHORD_ITER1_DOWN', '\u25BC Brightness (Aug\u2192Dim)'],
  ['CHORD_ITER2_UP', '\u25B2 Major family (Maj\u2192Dom7)'], ['CHORD_ITER2_DOWN', '\u25BC Major family (Dom7\u2192Maj)'],
  ['CHORD_ITER3_UP', '\u25B2 Minor family (Min\u2192Dim7)'], ['CHORD_ITER3_DOWN', '\u25BC Minor family (Dim7\u2192Min)'],
  ['CHORD_ITER4_UP', '\u25B2 Tension (Bypass\u2192Dim7)'], ['CHORD_ITER4_DOWN', '\u25BC Tension (Dim7\u2192Bypass)']
];

function ccName(n) { return CC_NAMES[Number(n)] || ''; }

function ruleNumber(act, index, fieldName, value, min, max, extra) {
  return '<input type="number" min="' + min + '" max="' + max + '" data-act="' + act + '" data-rule="' + index +
    '" data-field="' + fieldName + '" value="' + escHtml(value) + '"' + (extra || '') + '>';
}

/* ---- CC Router ---- */
function routeChannelChecks(route, index) {
  let html = '';
  for (let ch = 1; ch <= 16; ch++) {
    const on = (Number(route.outChannelMask) & (1 << (ch - 1))) !== 0;
    html += '<label class="ch-check' + (on ? ' on' : '') + '"><input type="checkbox" data-act="route-mask" data-rule="' + index +
      '" data-ch="' + ch + '"' + (on ? ' checked' : '') + '><span>' + ch + '</span></label>';
  }
  return html;
}

function ccRouteHtml(route, index) {
  const inCC = orDefault(route.inCC, 0);
  const outCC = orDefault(route.outCC, inCC);
  const anyOption = [[0, 'Any']];
  const channels = anyOption.concat(Array.from({ length: 16 }, (_, i) => [i + 1, 'Ch ' + (i + 1)]));
  return '<div class="rule-box" data-rule-box="' + index + '"><div class="rule-line">' +
    field('MIDI In', '<select data-act="route-int" data-rule="' + index + '" data-field="inChannel">' +
      optionsHtml(channels, orDefault(route.inChannel, 0)) + '</select>') +
    field('CC In', ruleNumber('route-int', index, 'inCC', inCC, 0, 127) + '<div class="cc-name">' + escHtml(ccName(inCC)) + '</div>') +
    '<span class="rule-arrow">\u2192</span>' +
    field('CC Out', ruleNumber('route-int', index, 'outCC', outCC, 0, 127) + '<div class="cc-name">' + escHtml(ccName(outCC)) + '</div>') +
    '<label class="check toggle-check"><input type="checkbox" data-act="route-toggle" data-rule="' + index + '"' +
      (route.toggle ? ' checked' : '') + '> Toggle 0\u2013127</label>' +
    '<button class="icon-btn icon-danger rule-remove" type="button" data-act="route-remove" data-rule="' + index +
      '" title="Remove rule">\u2715</button></div>' +
    '<div class="rule-line send-line"><span class="field-label">Send to</span><div class="ch-checks">' +
    routeChannelChecks(route, index) + '</div></div>' +
    (Number(route.outChannelMask) ? '' : '<div class="warn-hint">No output channels selected \u2014 rule inactive.</div>') + '</div>';
}

function ccRouterRulesHtml(t) {
  const routes = asArray(t.ccRoutes);
  return '<p class="hint">Listens on all MIDI channels. Use the MIDI In dropdown in each rule to filter by channel ' +
    '(or leave it on Any).</p><div class="section-title">CC ROUTING RULES</div>' +
    (routes.length ? routes.map(ccRouteHtml).join('') : '<p class="muted">No rules yet.</p>') +
    (routes.length < MAX_CC_ROUTES ? '<button class="btn btn-sm" type="button" data-act="route-add">+ Add Rule</button>' : '');
}

/* ---- Note/CC Convert ---- */
function mapNoteSelect(map, act, index, selected) {
  const options = map.entries.map((e) => '<option value="' + escHtml(e.note) + '"' + (Number(selected) === e.note ? ' selected' : '') +
    '>' + escHtml((e.label || '') + ' (' + e.note + ')') + '</option>').join('');
  const ruleAttr = index === null ? ' data-role="add-rule-note"' : ' data-rule="' + index + '" data-field="inNote"';
  return '<select data-act="' + act + '"' + ruleAttr + '>' + options + '</select>';
}

function noteToCCRowHtml(t, map, rule, index) {
  const noteControl = map ? mapNoteSelect(map, 'n2c-int', index, rule.inNote)
    : ruleNumber('n2c-int', index, 'inNote', rule.inNote, 0, 127) + '<span class="note-name">' + escHtml(noteName(rule.inNote)) + '</span>';
  const value = Number(rule.outValue) === 255 ? '' : rule.outValue;
  return '<tr><td class="name-cell"><div class="note-wrap"><span class="pad-dot mapped" data-dot="' + index + '"></span>' +
    noteControl + '</div></td>' +
    '<td>' + ruleNumber('n2c-int', index, 'outCC', rule.outCC, 0, 127) + '<div class="cc-name">' + escHtml(ccName(rule.outCC)) + '</div></td>' +
    '<td>' + ruleNumber('n2c-value', index, 'outValue', value, 0, 127, ' placeholder="vel"') + '</td>' +
    '<td><button class="icon-btn icon-danger" type="button" data-act="n2c-remove" data-rule="' + index + '" title="Remove rule">\u2715</button></td></tr>';
}

function ccToNoteRowHtml(rule, index) {
  return '<tr><td>' + ruleNumber('c2n-int', index, 'inCC', rule.inCC, 0, 127) + '<div class="cc-name">' + escHtml(ccName(rule.inCC)) + '</div></td>' +
    '<td>' + ruleNumber('c2n-int', index, 'volumeCC', rule.volumeCC, 0, 127, ' title="CC# whose value sets velocity; 0 = fixed vel 100"') +
    '<div class="hint">0=fixed 100</div></td>' +
    '<td>' + ruleNumber('c2n-int', index, 'durationMs', orDefault(rule.durationMs, 80), 1, 10000) + '</td>' +
    '<td><button class="icon-btn icon-danger" type="button" data-act="c2n-remove" data-rule="' + index + '" title="Remove rule">\u2715</button></td></tr>';
}

function convertRulesHtml(t) {
  const map = findMap(t.inputMapName);
  const n2c = asArray(t.noteToCCRules);
  const c2n = asArray(t.ccToNoteRules);
  let html = '<div class="section-title">NOTE \u2192 CC RULES</div>';
  if (n2c.length) {
    html += '<div class="table-wrap fit"><table class="pad-table compact rule-table"><thead><tr><th>Note</th><th>CC#</th><th>Value</th><th></th></tr></thead><tbody>' +
      n2c.map((rule, i) => noteToCCRowHtml(t, map, rule, i)).join('') + '</tbody></table></div>';
  } else {
    html += '<p class="muted">No rules yet.</p>';
  }
  if (n2c.length < MAX_NOTE_TO_CC) {
    const noteControl = map ? mapNoteSelect(map, 'none', null, null)
      : '<input type="number" min="0" max="127" placeholder="Note #" data-role="add-rule-note">';
    html += '<div class="add-row"><span class="add-label">Add note:</span>' + noteControl +
      '<button class="btn btn-sm" type="button" data-act="n2c-add">+ Add</button></div>';
  }
  html += '<div class="section-title">CC \u2192 NOTE RULES</div>';
  if (c2n.length) {
    html += '<div class="table-wrap fit"><table class="pad-table compact rule-table"><thead><tr><th>CC#</th>' +
      '<th title="CC# whose value sets velocity; 0 = fixed vel 100">Volume CC</th><th>Duration ms</th><th></th></tr></thead><tbody>' +
      c2n.map(ccToNoteRowHtml).join('') + '</tbody></table></div>';
  } else {
    html += '<p class="muted">No rules yet.</p>';
  }
  if (c2n.length < MAX_CC_TO_NOTE) {
    html += '<div class="add-row"><span class="add-label">Add CC:</span>' +
      '<input type="number" min="0" max="127" placeholder="CC #" data-role="add-rule-cc">' +
      '<button class="btn btn-sm" type="button" data-act="c2n-add">+ Add</button></div>';
  }
  return html;
}

/* ---- Chord Controller ---- */
function chordShapesHtml(t) {
  const pads = asArray(t.pads);
  let html = '';
  if (pads.length) {
    html += '<div class="table-wrap fit"><table class="pad-table compact shape-table"><thead><tr><th>Name</th><th>Note</th><th>Shape</th><th></th></tr></thead><tbody>' +
      pads.map((p, i) => '<tr data-pad="' + i + '"><td class="name-cell"><span class="pad-dot mapped" data-dot="' + i + '"></span>' +
        '<input type="text" data-max-bytes="23" data-act="pad-text" data-field="name" value="' + escHtml(p.name || 'Pad') + '"></td>' +
        '<td class="note-cell"><div class="note-wrap"><input type="number" min="0" max="127" data-act="pad-note" value="' + escHtml(p.note) + '">' +
        '<span class="note-name">' + escHtml(noteName(p.note)) + '</span></div></td>' +
        '<td><select data-act="pad-text" data-field="action">' + optionsHtml(CHORD_SHAPES, p.action) + '</select></td>' +
        '<td><button class="icon-btn icon-danger" type="button" data-act="pad-remove" title="Remove">\u2715</button></td></tr>').join('') +
      '</tbody></table></div>';
  } else {
    html += '<p class="muted">No pads assigned. Load an input map or add pads manually.</p>';
  }
  return html + '<div class="add-row"><span class="add-label">Add pad:</span>' +
    '<input type="text" data-max-bytes="23" placeholder="Pad name" data-role="add-name">' +
    '<input type="number" min="0" max="127" placeholder="Note #" data-role="add-note">' +
    '<button class="btn btn-sm" type="button" data-act="shape-add">+ Add</button></div>';
}

function addShapePad(t, card) {
  const note = toInt(card.querySelector('[data-role="add-note"]').value, NaN);
  if (Number.isNaN(note) || note < 0 || note > 127 || refuseFullPads(t)) return;
  const name = card.querySelector('[data-role="add-name"]').value.trim() || 'Pad';
  t.pads.push({ name, note, action: 'CHORD_MAJOR', position: 0, alternate: 0, octave: '0', octaveProbability: 0, minVelocity: 0, approachThreshold: 0 });
  markDirty();
  renderTransformers();
}

/* ---- rule events ---- */
/* The list is rebuilt after the focus has moved on (Tab, a click), so the
   control the user went to is the one that keeps the focus. */
function ruleChanged() {
  markDirty();
  setTimeout(renderTransformers, 0);
}

function onRuleClick(t, target, card) {
  const index = Number(target.dataset.rule);
  switch (target.dataset.act) {
    case 'route-add':
      if (t.ccRoutes.length < MAX_CC_ROUTES) t.ccRoutes.push({ inChannel: 0, inCC: 64, outCC: 64, toggle: false, outChannelMask: 0 });
      ruleChanged();
      break;
    case 'route-remove': t.ccRoutes.splice(index, 1); ruleChanged(); break;
    case 'n2c-add': {
      const note = toInt(card.querySelector('[data-role="add-rule-note"]').value, 0);
      if (t.noteToCCRules.length < MAX_NOTE_TO_CC) t.noteToCCRules.push({ inNote: note, outCC: 1, outValue: 255 });
      ruleChanged();
      break;
    }
    case 'n2c-remove': t.noteToCCRules.splice(index, 1); ruleChanged(); break;
    case 'c2n-add': {
      const cc = toInt(card.querySelector('[data-role="add-rule-cc"]').value, 1);
      if (t.ccToNoteRules.length < MAX_CC_TO_NOTE) t.ccToNoteRules.push({ inCC: cc, volumeCC: 0, durationMs: 80 });
      ruleChanged();
      break;
    }
    case 'c2n-remove': t.ccToNoteRules.splice(index, 1); ruleChanged(); break;
    case 'shape-add': addShapePad(t, card); break;
    default: break;
  }
}

/* Typing stores at once so that a save never misses a value; the list is
   rebuilt when the field is left. */
function onRuleInput(t, target) {
  const index = Number(target.dataset.rule);
  const fieldName = target.dataset.field;
  if (target.tagName !== 'INPUT') return;
  if (target.dataset.act === 'route-int') {
    t.ccRoutes[index][fieldName] = toInt(target.value, fieldName === 'outCC' ? orDefault(t.ccRoutes[index].inCC, 0) : 0);
  } else if (target.dataset.act === 'n2c-int') {
    t.noteToCCRules[index][fieldName] = toInt(target.value, 0);
  } else if (target.dataset.act === 'n2c-value') {
    t.noteToCCRules[index].outValue = toInt(target.value, 255);
  } else if (target.dataset.act === 'c2n-int') {
    t.ccToNoteRules[index][fieldName] = toInt(target.value, fieldName === 'durationMs' ? 80 : 0);
  } else {
    return;
  }
  markDirty();
}

function onRuleChange(t, target) {
  const index = Number(target.dataset.rule);
  const fieldName = target.dataset.field;
  switch (target.dataset.act) {
    case 'route-int':
      t.ccRoutes[index][fieldName] = toInt(target.value, fieldName === 'outCC' ? orDefault(t.ccRoutes[index].inCC, 0) : 0);
      break;
    case 'route-toggle': t.ccRoutes[index].toggle = target.checked; break;
    case 'route-mask': {
      const bit = 1 << (Number(target.dataset.ch) - 1);
      const mask = Number(t.ccRoutes[index].outChannelMask) || 0;
      t.ccRoutes[index].outChannelMask = target.checked ? (mask | bit) : (mask & ~bit);
      break;
    }
    case 'n2c-int': t.noteToCCRules[index][fieldName] = toInt(target.value, 0); break;
    case 'n2c-value': t.noteToCCRules[index].outValue = toInt(target.value, 255); break;
    case 'c2n-int': t.ccToNoteRules[index][fieldName] = toInt(target.value, fieldName === 'durationMs' ? 80 : 0); break;
    default: return;
  }
  ruleChanged();
}

registerPanel({
  name: 'transformers',
  build() {
    wireTransformerList();
    renderTransformers();
  },
  refresh: renderTransformers
});
