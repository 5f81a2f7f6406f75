/* The Chord Controller card: pads that choose the chord shape. */
const ChordControllerCard = (() => {
  const { asArray, escHtml, markDirty, noteName } = Shell;
  const { channelFields, field, fieldRow, inputMapSelect, optionsHtml, toInt, typeField } = CardParts;
  const { refuseFullPads } = Pads;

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
    TransformerList.renderTransformers();
  }

  function chordCtrlBodyHtml(t) {
    const mapControl = inputMapSelect(t, true) + '<button class="btn btn-sm" type="button" data-act="refresh"' +
      (t.inputMapName ? '' : ' disabled') + ' title="Reload pads from selected map">\u21BA Refresh</button>';
    return fieldRow([typeField(t)].concat(channelFields(t, false), [field('Input Map', '<div class="adv-line">' + mapControl + '</div>', '', 'map-field')])) +
      '<p class="hint">Sends no MIDI output. Pad hits directly select the active chord shape.</p>' + chordShapesHtml(t);
  }

  function onClick(t, control, card) {
    if (control.dataset.act === 'shape-add') addShapePad(t, card);
  }

  return { type: 'CHORD_CTRL', bodyHtml: chordCtrlBodyHtml, onClick };
})();
