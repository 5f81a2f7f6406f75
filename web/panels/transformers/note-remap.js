/* The Note Remap card: each pad row connects an input note to an output note. */
const NoteRemapCard = (() => {
  const { asArray, escHtml, noteName, orDefault, orZero } = Shell;
  const { findMap } = NoteMaps;
  const { hasRemap } = Mapping;
  const { STRUMMER_OUTPUT_MAP, advancedHtml, boppadHintHtml, channelFields, fieldRow, inputMapField, numberInput,
    outputMapField, typeField } = CardParts;
  const { addPadRowHtml, padNameCell, padNoteCell, removePadCell } = Pads;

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

  return { type: 'NOTE_REMAP', bodyHtml: remapBodyHtml };
})();
