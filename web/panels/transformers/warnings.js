/* Setups that cannot work as the musician expects, found before the gig
   rather than at it. Shown on each card and collected on the dashboard. */
const Warnings = (() => {
  const { $, asArray, escHtml, gb, gi, gv, noteName, orDefault, state } = Shell;
  const { deviceLabel, deviceList, findDevice } = Devices;
  const { transformerLabel } = CardParts;

  const NOTE_LISTENERS = ['PADCHORUS', 'NOTE_REMAP', 'CHORD_CTRL', 'NOTE_CC_CONVERT'];
  const PAD_TYPES = ['PADCHORUS', 'NOTE_REMAP', 'CHORD_CTRL'];

  function portName(name) { return typeof name === 'string' && name !== '' ? name : 'PadChorus'; }

  function listensForNotes(t) { return t.enabled !== false && NOTE_LISTENERS.indexOf(t.actionCategory) >= 0; }

  function offlineDevice(kind, name) {
    const found = findDevice(deviceList(kind), portName(name));
    return !!found && found.online === false;
  }

  function chordChannelWarning(t) {
    const chordChannel = gi('chordChannel', 1);
    if (!listensForNotes(t) || orDefault(t.inputChannel, 1) !== chordChannel) return null;
    if (portName(t.inputDevice) !== portName(gv('chordInputDevice'))) return null;
    return 'Listens on the chord channel (Ch ' + chordChannel + '): its notes build the chord, so its pads never play.';
  }

  function sharedInputWarning(t) {
    if (!listensForNotes(t)) return null;
    const others = state.transformers.filter((o) => o !== t && listensForNotes(o) &&
      orDefault(o.inputChannel, 1) === orDefault(t.inputChannel, 1) && portName(o.inputDevice) === portName(t.inputDevice));
    if (!others.length) return null;
    return 'Shares Ch ' + orDefault(t.inputChannel, 1) + ' on ' + deviceLabel(portName(t.inputDevice)) + ' with ' +
      others.map((o) => '\u201C' + transformerLabel(o) + '\u201D').join(', ') + ': every hit plays on both.';
  }

  function duplicateNoteWarning(t) {
    if (PAD_TYPES.indexOf(t.actionCategory) < 0) return null;
    const seen = new Set();
    const twice = new Set();
    for (const pad of asArray(t.pads)) {
      const note = Number(pad.note);
      if (seen.has(note)) twice.add(note);
      seen.add(note);
    }
    if (!twice.size) return null;
    const notes = Array.from(twice).sort((a, b) => a - b).map((n) => n + ' (' + noteName(n) + ')');
    return 'Pad note ' + notes.join(', ') + ' is used by more than one pad: only the first of them plays.';
  }

  /* Types whose output carries notes that a cable back into PadChorus would
     feed into the chord. */
  const NOTE_SENDERS = ['PADCHORUS', 'NOTE_REMAP', 'CC_STRUM', 'CHORD_MIRROR', 'NOTE_CC_CONVERT'];

  function feedbackWarning(t) {
    const chordChannel = gi('chordChannel', 1);
    if (t.enabled === false || NOTE_SENDERS.indexOf(t.actionCategory) < 0) return null;
    if (orDefault(t.outputChannel, 3) !== chordChannel) return null;
    return 'Plays on the chord channel (Ch ' + chordChannel + '): if its output comes back into PadChorus, ' +
      'its notes join the chord and its note-offs cut the held chord.';
  }

  /* Settings outside the transformers that feed the chord channel back. */
  function globalWarnings() {
    const chordChannel = gi('chordChannel', 1);
    const found = [];
    if (gb('chordPassthroughEnabled') && gi('chordPassthroughChannel', 6) === chordChannel) {
      found.push('Chord passthrough: sends the chord on the chord channel (Ch ' + chordChannel + '): if its output comes back ' +
        'into PadChorus, every chord is played twice and its note-offs cut the held chord.');
    }
    return found;
  }

  function offlineWarnings(t) {
    const found = [];
    if (t.actionCategory !== 'CHORD_MIRROR' && offlineDevice('inputs', t.inputDevice)) {
      found.push('Input device \u201C' + portName(t.inputDevice) + '\u201D is offline.');
    }
    if (t.actionCategory !== 'CHORD_CTRL' && offlineDevice('outputs', t.outputDevice)) {
      found.push('Output device \u201C' + portName(t.outputDevice) + '\u201D is offline.');
    }
    if (t.passthroughEnabled && offlineDevice('outputs', t.passthroughDevice)) {
      found.push('Passthrough device \u201C' + portName(t.passthroughDevice) + '\u201D is offline.');
    }
    return found;
  }

  function setupWarnings(t) {
    return [chordChannelWarning(t), feedbackWarning(t), sharedInputWarning(t), duplicateNoteWarning(t)].filter(Boolean)
      .concat(offlineWarnings(t));
  }

  function warningsHtml(list) {
    return list.map((text) => '<li>' + escHtml(text) + '</li>').join('');
  }

  function renderCardWarnings() {
    for (const t of state.transformers) {
      const box = document.querySelector('#transformerList .tcard[data-t="' + t.id + '"] .tcard-warn');
      if (!box) continue;
      const list = setupWarnings(t);
      box.hidden = list.length === 0;
      box.innerHTML = warningsHtml(list);
    }
  }

  function renderDashboardWarnings() {
    const box = $('overviewWarnings');
    const items = globalWarnings();
    for (const t of state.transformers) {
      for (const text of setupWarnings(t)) items.push(transformerLabel(t) + ': ' + text);
    }
    box.hidden = items.length === 0;
    $('overviewWarningList').innerHTML = warningsHtml(items);
  }

  function renderWarnings() {
    renderCardWarnings();
    renderDashboardWarnings();
  }

  return { renderWarnings };
})();
