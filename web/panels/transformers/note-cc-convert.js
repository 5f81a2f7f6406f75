/* The Note/CC Convert card: rules that turn notes into control changes and back. */
const NoteCcConvertCard = (() => {
  const { asArray, escHtml, markDirty, noteName, orDefault } = Shell;
  const { findMap } = NoteMaps;
  const { ccName, channelFields, field, fieldRow, inputMapSelect, ruleChanged, ruleNumber, toInt,
    typeField } = CardParts;

  const MAX_NOTE_TO_CC = 48;
  const MAX_CC_TO_NOTE = 8;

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

  function convertBodyHtml(t) {
    return fieldRow([typeField(t)].concat(channelFields(t, true), [field('Input Map', inputMapSelect(t, false),
      'Used for Note\u2192CC: zone decode + patch bay translation before rule matching.', 'map-field')])) + convertRulesHtml(t);
  }

  function onClick(t, control, card) {
    const index = Number(control.dataset.rule);
    switch (control.dataset.act) {
      case 'n2c-add': {
        const note = toInt(card.querySelector('[data-role="add-rule-note"]').value, 0);
        if (t.noteToCCRules.length < MAX_NOTE_TO_CC) t.noteToCCRules.push({ inNote: note, outCC: 1, outValue: 255 });
        break;
      }
      case 'n2c-remove': t.noteToCCRules.splice(index, 1); break;
      case 'c2n-add': {
        const cc = toInt(card.querySelector('[data-role="add-rule-cc"]').value, 1);
        if (t.ccToNoteRules.length < MAX_CC_TO_NOTE) t.ccToNoteRules.push({ inCC: cc, volumeCC: 0, durationMs: 80 });
        break;
      }
      case 'c2n-remove': t.ccToNoteRules.splice(index, 1); break;
      default: return;
    }
    ruleChanged();
  }

  /* An empty Value sends the hit's velocity (255); an empty duration is 80 ms. Returns false
     for a control that holds no rule number. */
  function storeRuleNumber(t, control) {
    const index = Number(control.dataset.rule);
    const fieldName = control.dataset.field;
    if (control.dataset.act === 'n2c-int') t.noteToCCRules[index][fieldName] = toInt(control.value, 0);
    else if (control.dataset.act === 'n2c-value') t.noteToCCRules[index].outValue = toInt(control.value, 255);
    else if (control.dataset.act === 'c2n-int') t.ccToNoteRules[index][fieldName] = toInt(control.value, fieldName === 'durationMs' ? 80 : 0);
    else return false;
    return true;
  }

  /* Typing stores at once so that a save never misses a value; the list is
     rebuilt when the field is left. */
  function onInput(t, control) {
    if (control.tagName === 'INPUT' && storeRuleNumber(t, control)) markDirty();
  }

  function onChange(t, control) {
    if (storeRuleNumber(t, control)) ruleChanged();
  }

  return { type: 'NOTE_CC_CONVERT', MAX_NOTE_TO_CC, bodyHtml: convertBodyHtml, onClick, onInput, onChange };
})();
