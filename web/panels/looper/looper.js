(() => {
  const { $, chOptions, escHtml, gb, gi, gv, markDirty, noteName, registerPanel, setField, showNotice, state } = Shell;
  const { inputDeviceOptions } = Devices;
  const { channelRange, numberOptions } = ChordEntry;

  /* The configuration holds 8 triggers and 8 double taps. */
  const MAX_LOOPER_CONTROLS = 8;
  const MAX_LOOPER_DOUBLE_TAPS = 8;
  const LOOPER_ACTIONS = ['NONE', 'RECORD_TOGGLE', 'STOP', 'CLEAR', 'UNDO', 'TRANSPOSE_TOGGLE', 'PANIC', 'FRIPPERTRONICS_TOGGLE'];

  /* What a musician reads on the pedal board, not the stored value. */
  const LOOPER_ACTION_LABELS = {
    NONE: '-- none --', RECORD_TOGGLE: 'Record / Overdub', STOP: 'Stop', CLEAR: 'Clear', UNDO: 'Undo',
    TRANSPOSE_TOGGLE: 'Transpose On / Off', PANIC: 'Panic (All Notes Off)', FRIPPERTRONICS_TOGGLE: 'Frippertronics On / Off'
  };

  function looperActionLabel(action) { return LOOPER_ACTION_LABELS[action] || String(action).replace(/_/g, ' '); }

  function triggerName(control) { return control.isCC ? 'CC ' + control.number : noteName(control.number); }

  function looperActionOptions(selected) {
    return LOOPER_ACTIONS.map((a) => '<option value="' + a + '"' + (a === selected ? ' selected' : '') + '>' + looperActionLabel(a) + '</option>').join('');
  }

  /* A double tap belongs to the pedal it names, not to a row position: the
     engine looks it up by kind, channel and number. */
  function samePedal(a, b) { return !!a.isCC === !!b.isCC && Number(a.channel) === Number(b.channel) && Number(a.number) === Number(b.number); }

  function doubleTapOf(control) { return state.looperDoubleTaps.find((tap) => samePedal(tap, control)) || null; }

  function pedalLabel(row) { return triggerName(row) + ' ch ' + row.channel; }

  function looperRowHtml(control, i) {
    const tap = doubleTapOf(control);
    return '<tr data-idx="' + i + '">' +
      '<td><select class="lp-type"><option value="note"' + (control.isCC ? '' : ' selected') + '>Note</option>' +
      '<option value="cc"' + (control.isCC ? ' selected' : '') + '>CC</option></select></td>' + looperChannelCell(control) +
      '<td class="lp-num-cell"><input type="number" class="lp-number" min="0" max="127" value="' + escHtml(control.number) + '">' +
      ' <span class="note-name">' + escHtml(triggerName(control)) + '</span></td>' +
      '<td><select class="lp-action">' + looperActionOptions(control.action) + '</select></td>' +
      '<td><select class="lp-dtap">' + looperActionOptions(tap ? tap.action : 'NONE') + '</select></td>' +
      '<td><button class="btn btn-ghost btn-sm lp-remove" type="button" title="Remove trigger">✕</button></td></tr>';
  }

  /* With "Any" control channel each trigger keeps its own channel, so a pedal
     on channel 16 can be set up; a chosen control channel holds them all. */
  function looperChannelCell(control) {
    const fixed = gi('looperInputChannel', 0) !== 0;
    return '<td><select class="lp-channel" aria-label="Trigger channel"' + (fixed ? ' disabled title="Set by Control Input Channel"' : '') +
      '>' + chOptions(control.channel) + '</select></td>';
  }

  /* Double taps on a pedal no trigger uses still act in the engine only if a
     trigger is added for that pedal; they are listed so they are not hidden. */
  function strayDoubleTapsHtml() {
    const stray = state.looperDoubleTaps.filter((tap) => !state.looperControls.some((c) => samePedal(c, tap)) && tap.action !== 'NONE');
    if (!stray.length) return '';
    return '<tr class="lp-stray"><td colspan="6" class="hint">Double taps kept for pedals without a trigger: ' +
      stray.map((tap) => escHtml(pedalLabel(tap) + ' \u2192 ' + looperActionLabel(tap.action))).join(', ') + '</td></tr>';
  }

  function renderLooperRows() {
    $('looperRows').innerHTML = (state.looperControls.length
      ? state.looperControls.map(looperRowHtml).join('')
      : '<tr class="lp-empty"><td colspan="6" class="hint">No triggers yet.</td></tr>') + strayDoubleTapsHtml();
  }

  function renderLooperPanel() {
    const on = gb('looperEnabled');
    $('looperEnabledSwitch').checked = on;
    $('looperBody').hidden = !on;
    if (!on) return;
    const mode = gv('chordLoopMode');
    document.querySelector('[data-looper="chordLoopMode"]').value = ['OUTPUT', 'INPUT', 'BOTH'].indexOf(mode) >= 0 ? mode : 'OUTPUT';
    document.querySelector('[data-looper="frippertronicsDecay"]').value = gi('frippertronicsDecay', 0);
    $('looperDeviceSelect').innerHTML = inputDeviceOptions(gv('looperInputDevice'), 'Any device');
    const channel = gi('looperInputChannel', 0);
    $('looperChannelSelect').innerHTML = '<option value="0"' + (channel === 0 ? ' selected' : '') + '>Any</option>' +
      numberOptions(channelRange(1), channel);
    renderLooperRows();
  }

  function looperSettingValue(field, el) {
    if (field !== 'frippertronicsDecay') return el.value;
    const n = parseInt(el.value, 10);
    return String(Number.isNaN(n) ? 0 : Math.max(0, Math.min(100, n)));
  }

  /* The channel a trigger listens on: the panel's control channel, or channel 1
     when that accepts any channel. */
  function looperTriggerChannel() {
    const channel = gi('looperInputChannel', 0);
    return channel >= 1 && channel <= 16 ? channel : 1;
  }

  /* A trigger's pedal moves with its double tap, so the pair stays a pair. */
  function movePedal(control, change) {
    const tap = doubleTapOf(control);
    change(control);
    if (tap) change(tap);
  }

  /* Returns false when the double-tap table is full and the tap was not set. */
  function setDoubleTap(control, action) {
    const tap = doubleTapOf(control);
    if (tap) {
      tap.action = action;
      return true;
    }
    if (action === 'NONE') return true;
    if (state.looperDoubleTaps.length >= MAX_LOOPER_DOUBLE_TAPS) {
      showNotice('The looper holds at most ' + MAX_LOOPER_DOUBLE_TAPS + ' double taps; this one was not set.');
      return false;
    }
    state.looperDoubleTaps.push({ isCC: !!control.isCC, channel: control.channel, number: control.number, action });
    return true;
  }

  function onLooperRowChange(event) {
    const el = event.target;
    const row = el.closest('tr[data-idx]');
    if (!row) return;
    const control = state.looperControls[Number(row.dataset.idx)];
    if (!control) return;
    if (el.classList.contains('lp-type')) {
      movePedal(control, (pedal) => { pedal.isCC = el.value === 'cc'; });
      row.querySelector('.note-name').textContent = triggerName(control);
    } else if (el.classList.contains('lp-number')) {
      const n = parseInt(el.value, 10);
      movePedal(control, (pedal) => { pedal.number = Number.isNaN(n) ? 0 : Math.max(0, Math.min(127, n)); });
      row.querySelector('.note-name').textContent = triggerName(control);
    } else if (el.classList.contains('lp-channel')) {
      movePedal(control, (pedal) => { pedal.channel = Number(el.value); });
    } else if (el.classList.contains('lp-action')) {
      control.action = el.value;
    } else if (el.classList.contains('lp-dtap')) {
      if (!setDoubleTap(control, el.value)) {
        el.value = 'NONE';
        return;
      }
    } else {
      return;
    }
    markDirty();
  }

  function addLooperTrigger() {
    if (state.looperControls.length >= MAX_LOOPER_CONTROLS) {
      showNotice('The looper holds at most ' + MAX_LOOPER_CONTROLS + ' triggers; no trigger was added.');
      return;
    }
    state.looperControls.push({ isCC: false, channel: looperTriggerChannel(), number: 0, action: 'RECORD_TOGGLE' });
    markDirty();
    renderLooperPanel();
  }

  function removeLooperTrigger(i) {
    const [control] = state.looperControls.splice(i, 1);
    const tap = state.looperControls.some((c) => samePedal(c, control)) ? null : doubleTapOf(control);
    if (tap) state.looperDoubleTaps.splice(state.looperDoubleTaps.indexOf(tap), 1);
    markDirty();
    renderLooperPanel();
  }

  /* Choosing a control channel moves every trigger and double tap onto it:
     the engine matches a trigger only on its own channel. */
  function moveTriggersToChannel() {
    const channel = gi('looperInputChannel', 0);
    if (channel < 1 || channel > 16) return;
    for (const row of state.looperControls.concat(state.looperDoubleTaps)) row.channel = channel;
  }

  function wireLooperPanel() {
    $('looperEnabledSwitch').addEventListener('change', (event) => {
      setField('looperEnabled', event.target.checked ? 'true' : 'false');
      markDirty();
      renderLooperPanel();
    });
    $('looperSettings').addEventListener('change', (event) => {
      const field = event.target.dataset.looper;
      if (!field) return;
      setField(field, looperSettingValue(field, event.target));
      if (field === 'looperInputChannel') {
        moveTriggersToChannel();
        renderLooperRows();
      }
      markDirty();
    });
    $('looperRows').addEventListener('change', onLooperRowChange);
    $('looperRows').addEventListener('input', (event) => {
      if (event.target.classList.contains('lp-number')) onLooperRowChange(event);
    });
    $('looperRows').addEventListener('click', (event) => {
      const btn = event.target.closest('.lp-remove');
      if (btn) removeLooperTrigger(Number(btn.closest('tr').dataset.idx));
    });
    $('looperAddBtn').addEventListener('click', addLooperTrigger);
  }

  registerPanel({
    name: 'looper',
    build: wireLooperPanel,
    shown: renderLooperPanel,
    refresh: renderLooperPanel
  });
})();
