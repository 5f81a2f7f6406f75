/* The pad rows of the cards that hold pads: their cells, the limits of the engine's tables,
   adding, removing, learning and playing a pad, and editing a pad in place. */
const Pads = (() => {
  const { asArray, escHtml, markDirty, noteName, sendRequest, showNotice } = Shell;
  const { cancelMidiLearn, endMidiLearnQuietly, isLearning, toggleMidiLearn } = MidiLearn;
  const { entryText } = NoteMaps;
  const { cardElement, hasPhrasePads, toInt, transformerById, transformerIndex } = CardParts;

  /* The engine's tables: 32 pads per transformer; a Note Remap plays from its
     connections, one per row, of which it holds 128. */
  const MAX_PADS = 32;
  const MAX_CONNECTIONS = 128;

  function padLimit(t) { return t.actionCategory === 'NOTE_REMAP' ? MAX_CONNECTIONS : MAX_PADS; }

  function padLimitText(t) {
    return t.actionCategory === 'NOTE_REMAP' ? 'A Note Remap holds at most ' + MAX_CONNECTIONS + ' connections'
      : 'A transformer holds at most ' + MAX_PADS + ' pads';
  }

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

  function addPadRowHtml(t, withLearn) {
    if (t.controller === 'boppad') return '';
    return '<div class="add-row"><span class="add-label">Add pad:</span>' +
      '<input type="text" data-max-bytes="23" placeholder="Pad name" data-role="add-name">' +
      '<input type="number" min="0" max="127" placeholder="Note #" data-role="add-note">' +
      '<button class="btn btn-sm" type="button" data-act="add-pad">+ Add</button>' +
      (withLearn ? '<button class="btn btn-sm" type="button" data-act="add-learn" data-learn-key="add:' + t.id +
        '" data-learn-label="L + Add" title="MIDI Learn: play a note to add it as a new pad">L + Add</button>' : '') + '</div>';
  }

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
    TransformerList.renderTransformers();
  }

  function addPadProblem(name, noteOk) {
    if (!name && !noteOk) return 'Enter a pad name and a note number from 0 to 127, then press + Add.';
    return name ? 'Enter a note number from 0 to 127 for the new pad.' : 'Enter a name for the new pad.';
  }

  function removePad(t, row) {
    t.pads.splice(row, 1);
    markDirty();
    TransformerList.renderTransformers();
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
    TransformerList.renderTransformers();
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
    TransformerList.refreshSubtitle(t);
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
    TransformerList.refreshSubtitle(t);
    if (hadPhrase !== hasPhrasePads(t)) TransformerList.renderTransformers();
  }

  function onRemapChange(t, tr, value) {
    const remap = String(value).trim() === '' ? null : toInt(value, null);
    setPadField(t, tr, 'remapNote', remap);
    tr.querySelector('.pad-dot').classList.toggle('mapped', remap !== null);
  }

  return { addPad, addPadRowHtml, newPad, onPadActionChange, onRemapChange, padLimit, padLimitText, padNameCell,
    padNoteCell, playPad, refuseFullPads, removePad, removePadCell, reportLeftOut, setPadField, startAddLearn,
    startPadLearn, unreachable };
})();
