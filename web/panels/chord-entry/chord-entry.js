const ChordEntry = (() => {
  const { $, chOptions, escHtml, gb, gi, gv, markDirty, registerPanel, sendRequest, setField, showConfirm,
    state } = Shell;
  const { inputDeviceOptions } = Devices;
  const { renderWarnings } = Warnings;

  function numberOptions(values, selected, label) {
    let html = '';
    for (const v of values) {
      html += '<option value="' + v + '"' + (v === selected ? ' selected' : '') + '>' + escHtml(label ? label(v) : v) + '</option>';
    }
    return html;
  }

  function channelRange(from) {
    const values = [];
    for (let ch = from; ch <= 16; ch++) values.push(ch);
    return values;
  }

  function updateGlobal(field, value) {
    setField(field, value);
    markDirty();
    renderChordEntry();
    renderWarnings();
  }

  function ceCheckbox(field, checked, label) {
    return '<label class="ce-check"><input type="checkbox" data-field="' + field + '"' + (checked ? ' checked' : '') + '> ' + label + '</label>';
  }

  function ceSelect(field, optionsHtml, disabled) {
    return '<select data-field="' + field + '"' + (disabled ? ' disabled class="faded"' : '') + '>' + optionsHtml + '</select>';
  }

  function ceNumber(field, value, min, max, step, disabled) {
    return '<input type="number" data-field="' + field + '" value="' + escHtml(value) + '" min="' + min + '" max="' + max + '"' +
      (step ? ' step="' + step + '"' : '') + (disabled ? ' disabled class="faded"' : '') + '>';
  }

  function ceRow(label, control, hint) {
    return '<div class="ce-row"><span class="ce-label">' + label + '</span><div class="ce-control">' + control + '</div>' +
      (hint ? '<span class="hint ce-hint">' + hint + '</span>' : '') + '</div>';
  }

  function chordEntryBody() {
    const transposeCh = gi('transposeChannel', 0);
    const latchCh = gi('chordLatchChannel', 0);
    const pt = gb('chordPassthroughEnabled');
    const root = gb('rootDetectEnabled');
    const rootCC = gb('rootDetectCCEnabled');
    let html = '<div class="ce-body">';
    html += '<div class="ce-grid ce-channels">';
    html += ceRow('MIDI Channel', ceSelect('chordChannel', chOptions(gi('chordChannel', 1))), 'Notes on this channel build the chord array');
    html += ceRow('Transpose Ch', ceSelect('transposeChannel',
      '<option value="0"' + (transposeCh === 0 ? ' selected' : '') + '>— off —</option>' + numberOptions(channelRange(1), transposeCh)),
    'Notes here transpose the chord array by interval');
    if (transposeCh !== 0) {
      html += ceRow('Transpose Dev', ceSelect('transposeInputDevice', inputDeviceOptions(gv('transposeInputDevice'), 'Any')), 'Restrict transpose input to this device');
    }
    html += '</div>';

    html += '<div class="ce-box ce-latch"><div class="ce-box-title">CHORD LATCH</div>';
    html += ceRow('Mode', ceSelect('latchMode', numberOptions([0, 1, 2, 3], gi('latchMode', 1),
      (v) => ({ 0: 'Off', 1: 'Always On', 2: 'Momentary (CC)', 3: 'Toggle (CC)' })[v])));
    html += ceRow('CC #', ceNumber('latchCC', gi('latchCC', 69), 0, 127), 'Footswitch CC (responds on chord input channel)');
    html += '<div class="ce-line">' + ceCheckbox('latchSeparate', latchCh > 0, 'Latch comes from a separate controller') + '</div>';
    if (latchCh > 0) {
      html += ceRow('Controller Channel', ceSelect('chordLatchChannel', chOptions(gi('chordLatchChannel', 5))), 'e.g. footswitch on this channel');
    }
    html += '</div>';

    html += '<div class="ce-box ce-passthrough"><div class="ce-box-title">CHORD NOTE PASSTHROUGH</div>';
    html += '<div class="ce-line">' + ceCheckbox('chordPassthroughEnabled', pt, 'Also forward chord notes to ch') + ' ' +
      ceSelect('chordPassthroughChannel', chOptions(gi('chordPassthroughChannel', 6)), !pt) +
      ' <span class="hint">good with pad patches</span></div>';
    html += '</div>';

    html += '<div class="ce-box ce-root"><div class="ce-box-title">ROOT DETECT OUTPUT</div>';
    html += '<div class="ce-line">' + ceCheckbox('rootDetectEnabled', root, 'Output detected root to ch') + ' ' +
      ceSelect('rootDetectChannel', chOptions(gi('rootDetectChannel', 2)), !root) + ' <span class="ce-word">octave</span> ' +
      ceSelect('rootDetectOctave', numberOptions([-1, 0, 1, 2, 3, 4], gi('rootDetectOctave', 2)), !root) + '</div>';
    html += '<div class="hint ce-note">Uses chord-stacking analysis to infer root. Follows chord latch mode.</div>';
    html += '<div class="ce-line">' + ceCheckbox('rootDetectCCEnabled', rootCC, 'Also send pitch class (0–11) as CC') + ' ' +
      ceNumber('rootDetectCC', gi('rootDetectCC', 0), 0, 127, 0, !rootCC) + ' <span class="ce-word">ch</span> ' +
      ceSelect('rootDetectCCChannel', chOptions(gi('rootDetectCCChannel', 1)), !rootCC) + '</div>';
    html += '</div>';

    html += '<div class="ce-grid ce-input">';
    html += ceRow('Chord Settle Time', ceNumber('chordDebounceMs', gi('chordDebounceMs', 0), 0, 200, 10) + ' <span class="ce-word">ms</span>', '0 = off');
    html += ceRow('Note Range', ceNumber('chordInputMinNote', gi('chordInputMinNote', 0), 0, 127) + ' <span class="ce-word">to</span> ' +
      ceNumber('chordInputMaxNote', gi('chordInputMaxNote', 127), 0, 127), '0–127 &nbsp; notes outside range are ignored');
    html += ceRow('Octave Shift', ceNumber('chordInputOctaveShift', gi('chordInputOctaveShift', 0), -4, 4), 'shifts chord notes before they enter the chord array');
    html += '</div>';

    html += '<div class="ce-box ce-expand">';
    html += '<div class="ce-line">' + ceCheckbox('chordExpandEnabled', gb('chordExpandEnabled'), 'Chord Expand') +
      ' <span class="hint">CC (alt. to pad control)</span> ' + ceNumber('chordExpandCC', gi('chordExpandCC', 1), 1, 127) + '</div>';
    html += '<div class="ce-line">' + ceCheckbox('chordExpandLiveUpdate', gb('chordExpandLiveUpdate'), 'Retrigger chord on CC change') +
      ' <span class="hint">use for pad CCs, not mod wheel</span></div>';
    html += '</div>';
    return html + '</div>';
  }

  function renderChordEntry() {
    const card = $('chordEntryCard');
    const focused = document.activeElement && card.contains(document.activeElement) ? document.activeElement.dataset.field : null;
    const headFocused = document.activeElement && document.activeElement.classList.contains('ce-head');
    card.className = 'card ce-card' + (state.chordEntryExpanded ? ' open' : '');
    card.innerHTML =
      '<div class="ce-head" role="button" tabindex="0" aria-expanded="' + state.chordEntryExpanded + '">' +
      '<span class="ce-icon">♪</span>' +
      '<div class="ce-titles"><div class="card-title ce-title">Chord Entry</div>' +
      '<div class="hint">Defines the current chord — notes held here set the harmony</div></div>' +
      '<span class="ce-chevron">▾</span></div>' +
      (state.chordEntryExpanded ? chordEntryBody() : '');
    const again = focused ? card.querySelector('[data-field="' + focused + '"]') : null;
    if (again) again.focus();
    if (headFocused) card.querySelector('.ce-head').focus();
  }

  function toggleChordEntry() {
    state.chordEntryExpanded = !state.chordEntryExpanded;
    renderChordEntry();
  }

  function parseIntOr(text, fallback) {
    const n = parseInt(text, 10);
    return Number.isNaN(n) ? fallback : n;
  }

  /* Range ends never cross: a minimum above the maximum is pulled down to it,
     a maximum below the minimum is raised to it. */
  function chordEntryValue(field, el) {
    if (el.type === 'checkbox') return el.checked ? 'true' : 'false';
    if (field === 'chordInputMinNote') {
      const n = parseIntOr(el.value, 0);
      return String(Math.min(n, gi('chordInputMaxNote', 127)));
    }
    if (field === 'chordInputMaxNote') {
      const n = parseIntOr(el.value, 127);
      return String(Math.max(n, gi('chordInputMinNote', 0)));
    }
    if (field === 'chordExpandCC') {
      const n = parseInt(el.value, 10);
      return String(Number.isNaN(n) || n < 1 || n > 127 ? 1 : n);
    }
    return el.value;
  }

  /* A number commits when the focus leaves it. Nothing else in the card
     depends on a number, so only the field itself is redrawn: rebuilding the
     card would drop the control the focus is moving to. */
  function commitChordEntryNumber(field, el) {
    setField(field, chordEntryValue(field, el));
    markDirty();
    el.value = gi(field);
  }

  function onChordEntryChange(event) {
    const el = event.target;
    const field = el.dataset.field;
    if (!field) return;
    if (field === 'latchSeparate') updateGlobal('chordLatchChannel', el.checked ? '5' : '0');
    else if (el.type === 'number') commitChordEntryNumber(field, el);
    else updateGlobal(field, chordEntryValue(field, el));
  }

  function wireChordEntryCard() {
    $('chordEntryCard').addEventListener('change', onChordEntryChange);
    $('chordEntryCard').addEventListener('click', (event) => {
      if (event.target.closest('.ce-head')) toggleChordEntry();
    });
    $('chordEntryCard').addEventListener('keydown', (event) => {
      if ((event.key === 'Enter' || event.key === ' ') && event.target.classList.contains('ce-head')) {
        event.preventDefault();
        toggleChordEntry();
      }
    });
  }

  /* ---- Routing panel settings cards ---- */
  /* A pedal bass note lasts until the chord is released; the engine has no
     pedal length, so "Pedal Duration" is not offered (its stored value is
     still saved as it was). */
  const TIMING_FIELDS = ['strumDelay', 'gateDuration', 'safetyGate', 'bassNoteDuration'];

  function renderGlobalSettings() {
    for (const field of TIMING_FIELDS) {
      const input = document.querySelector('#globalSettings [data-timing="' + field + '"]');
      if (input) input.value = gv(field);
    }
  }

  function wireGlobalSettings() {
    $('globalSettings').addEventListener('input', (event) => {
      const field = event.target.dataset.timing;
      if (!field) return;
      setField(field, event.target.value);
      markDirty();
    });

    $('panicBtn').addEventListener('click', () => sendRequest('panic'));
    $('refreshMidiBtn').addEventListener('click', () => sendRequest('refreshMidi'));
    $('resetConfigBtn').addEventListener('click', () => {
      showConfirm('Reset all settings to factory defaults?', () => sendRequest('deleteConfig'));
    });
  }

  /* The chord-entry card sits in the Transformers tab and the timing cards in
     the Routing tab; neither has a tab of its own. */
  registerPanel({
    name: null,
    build() {
      wireChordEntryCard();
      wireGlobalSettings();
      renderChordEntry();
    },
    refresh() {
      renderChordEntry();
      renderGlobalSettings();
    }
  });

  return { channelRange, numberOptions, updateGlobal };
})();
