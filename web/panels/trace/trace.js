const Trace = (() => {
  const { $, chOptions, registerPanel, sendRequest, state } = Shell;
  const { askTraceDraw, drawTrace, traceView, wireTraceView } = TraceView;

  const TRACE_KEEP = 1000;
  const TRACE_SHOW = 500;
  const TRACE_COLUMN_KEY = 'pc-trace-col-widths';
  let _tracePaused = true;
  let _traceFilterNotes = true;
  let _traceFilterCC = true;
  let _traceFilterPressure = false;
  let _traceFilterChannel = 0;
  let _traceDevices = new Set();
  let _traceAllRows = [];
  let _traceColumnsReady = false;

  /* Every record kept, oldest first, whether the filter shows it or not. */
  function traceRecords() { return _traceAllRows; }

  function traceDeviceFilter() {
    const select = $('traceDevice');
    return select.selectedIndex <= 0 ? null : select.value;
  }

  function tracePasses(record) {
    const device = traceDeviceFilter();
    if (device !== null && record.device !== device) return false;
    const type = record.type;
    if ((type === 'Note On' || type === 'Note Off') && !_traceFilterNotes) return false;
    if (type === 'CC' && !_traceFilterCC) return false;
    if ((type === 'Aftertouch' || type === 'Pressure') && !_traceFilterPressure) return false;
    return _traceFilterChannel === 0 || record.channel === _traceFilterChannel;
  }

  /* The last TRACE_SHOW records that pass the filter, oldest first: the table's rows. */
  function rebuildTraceTable() {
    const shown = [];
    for (let i = _traceAllRows.length - 1; i >= 0 && shown.length < TRACE_SHOW; i--) {
      if (tracePasses(_traceAllRows[i])) shown.push(_traceAllRows[i]);
    }
    traceView.shown = shown.reverse();
    drawTrace('bottom');
  }

  function addTraceDevice(name) {
    if (_traceDevices.has(name)) return;
    _traceDevices.add(name);
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    $('traceDevice').appendChild(option);
  }

  /* The engine names no device for messages that came in through the
     program's own virtual port; the musician knows that port as "PadChorus". */
  function traceDeviceName(device) {
    const name = device === undefined || device === null ? '' : String(device);
    return name === '' ? 'PadChorus' : name;
  }

  function traceRecord(payload) {
    const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);
    return {
      type: typeof payload.type === 'string' ? payload.type : '',
      channel: num(payload.channel),
      number: num(payload.number),
      value: num(payload.value),
      device: traceDeviceName(payload.device),
      time: num(payload.time)
    };
  }

  function onMidiTrace(payload) {
    if (state.activeTab !== 'trace') return;
    const record = traceRecord(payload);
    addTraceDevice(record.device);
    _traceAllRows.push(record);
    if (_traceAllRows.length > TRACE_KEEP) _traceAllRows.shift();
    if (_tracePaused || !tracePasses(record)) return;
    traceView.shown.push(record);
    if (traceView.shown.length > TRACE_SHOW) traceView.shown.shift();
    askTraceDraw();
  }

  /* The empty table's hint names the button as it reads now. */
  function showTracePauseState() {
    const btn = $('tracePauseBtn');
    btn.textContent = _tracePaused ? 'Resume' : 'Pause';
    btn.classList.toggle('btn-primary', _tracePaused);
    $('traceEmptyAction').textContent = _tracePaused ? 'press Resume, then play a note' : 'play a note on it';
  }

  function clearTrace() {
    const kept = traceDeviceFilter();
    _traceAllRows = [];
    _traceDevices = new Set();
    const select = $('traceDevice');
    while (select.options.length > 1) select.remove(1);
    if (kept !== null) {
      addTraceDevice(kept);
      select.selectedIndex = 1;
    }
    traceView.shown = [];
    drawTrace('bottom');
  }

  function traceColumns() { return $('traceTable').querySelectorAll('col'); }

  function storedTraceWidths() {
    try {
      const widths = JSON.parse(window.localStorage.getItem(TRACE_COLUMN_KEY));
      return Array.isArray(widths) && widths.length === 6 ? widths : null;
    } catch (e) {
      return null;
    }
  }

  /* Columns start in em so they grow with the theme's font; stored and dragged widths are pixels. */
  function traceColumnWidth(col) { return Math.round(parseFloat(window.getComputedStyle(col).width)) || 0; }

  /* The widths are read before the column changes: read after it, the table's old width would
     be shared out among the other columns and the table would never narrow. */
  function setTraceColumnWidth(col, width) {
    const cols = Array.from(traceColumns());
    const widths = cols.map(traceColumnWidth);
    widths[cols.indexOf(col)] = width;
    col.style.width = width + 'px';
    $('traceTable').style.width = widths.reduce((sum, w) => sum + w, 0) + 'px';
  }

  function storeTraceWidths() {
    const widths = Array.from(traceColumns()).map(traceColumnWidth);
    try { window.localStorage.setItem(TRACE_COLUMN_KEY, JSON.stringify(widths)); } catch (e) { /* storage unavailable: widths last for this page only */ }
  }

  function updateTraceTableWidth() {
    let total = 0;
    for (const col of traceColumns()) total += traceColumnWidth(col);
    $('traceTable').style.width = total + 'px';
  }

  function setUpTraceColumns() {
    const cols = traceColumns();
    const stored = storedTraceWidths();
    if (stored) {
      stored.forEach((w, i) => {
        const width = Number(w);
        if (Number.isFinite(width) && width > 0) cols[i].style.width = Math.round(width) + 'px';
      });
    }
    updateTraceTableWidth();
    $('traceTable').querySelectorAll('.tr-grip').forEach((grip, i) => {
      grip.addEventListener('mousedown', (event) => beginTraceResize(event, cols[i]));
      grip.addEventListener('keydown', (event) => resizeTraceColumnByKey(event, grip, cols[i]));
      showTraceGripWidth(grip, cols[i]);
    });
  }

  function showTraceGripWidth(grip, col) { grip.setAttribute('aria-valuenow', String(traceColumnWidth(col))); }

  /* The grips take the arrow keys as the mouse's drag: 10 px a press, 1 px with Shift. */
  const TRACE_GRIP_KEYS = { ArrowLeft: -1, ArrowRight: 1, ArrowDown: -1, ArrowUp: 1 };

  function resizeTraceColumnByKey(event, grip, col) {
    const direction = TRACE_GRIP_KEYS[event.key];
    if (!direction || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    const step = event.shiftKey ? 1 : 10;
    setTraceColumnWidth(col, Math.max(30, traceColumnWidth(col) + direction * step));
    showTraceGripWidth(grip, col);
    storeTraceWidths();
  }

  function beginTraceResize(event, col) {
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = traceColumnWidth(col);
    document.body.classList.add('tr-resizing');
    const move = (e) => {
      setTraceColumnWidth(col, Math.max(30, Math.round(startWidth + e.clientX - startX)));
    };
    const up = () => {
      document.removeEventListener('mousemove', move);
      document.removeEventListener('mouseup', up);
      document.body.classList.remove('tr-resizing');
      storeTraceWidths();
      showTraceGripWidth(event.target, col);
    };
    document.addEventListener('mousemove', move);
    document.addEventListener('mouseup', up);
  }

  function startTraceView() {
    sendRequest('midiTraceEnable');
    if (!_traceColumnsReady) {
      _traceColumnsReady = true;
      setUpTraceColumns();
    }
    updateTraceTableWidth();
    if (_tracePaused && _traceAllRows.length === 0) _tracePaused = false;
    showTracePauseState();
    drawTrace('bottom');
  }

  function readTraceFilters() {
    _traceFilterNotes = $('traceFilterNotes').checked;
    _traceFilterCC = $('traceFilterCC').checked;
    _traceFilterPressure = $('traceFilterPressure').checked;
    _traceFilterChannel = parseInt($('traceFilterChannel').value, 10) || 0;
    rebuildTraceTable();
  }

  function wireTracePanel() {
    $('traceFilterChannel').innerHTML = '<option value="0" selected>All Channels</option>' + chOptions(0).replace(' selected', '');
    $('traceFilterPanel').addEventListener('change', readTraceFilters);
    $('traceDevice').addEventListener('change', rebuildTraceTable);
    $('traceFilterBtn').addEventListener('click', () => showTraceFilter($('traceFilterPanel').hidden));
    document.addEventListener('click', (event) => {
      const panel = $('traceFilterPanel');
      if (!panel.hidden && !panel.contains(event.target) && !$('traceFilterBtn').contains(event.target)) showTraceFilter(false);
    });
    document.addEventListener('keydown', closeTraceFilterOnEscape);
    $('tracePauseBtn').addEventListener('click', () => {
      _tracePaused = !_tracePaused;
      showTracePauseState();
    });
    $('traceClearBtn').addEventListener('click', clearTrace);
    wireTraceView();
  }

  function showTraceFilter(open) {
    $('traceFilterPanel').hidden = !open;
    $('traceFilterBtn').setAttribute('aria-expanded', String(open));
  }

  /* Escape closes the filter panel; a focus inside it goes back to its button, so the
     keyboard stays where the musician was. */
  function closeTraceFilterOnEscape(event) {
    const panel = $('traceFilterPanel');
    if (event.key !== 'Escape' || panel.hidden) return;
    const hadFocus = panel.contains(document.activeElement);
    showTraceFilter(false);
    if (hadFocus) $('traceFilterBtn').focus();
  }

  // Counts only grow; the line stays once something was lost, so a player who looks later sees it.
  function onMidiLost(counts) {
    const line = $('traceLost');
    line.textContent = counts.total + ' MIDI messages lost since start (note queue ' + counts.noteQueue +
      ', input queue ' + counts.inputQueue + ', output ' + counts.output + '): PadChorus could not keep up with a flood.';
    line.hidden = !(counts.total > 0);
  }

  registerPanel({
    name: 'trace',
    build: wireTracePanel,
    shown: startTraceView,
    hidden: () => sendRequest('midiTraceDisable'),
    events: { 'padchorus-midi-trace': onMidiTrace, 'padchorus-midi-lost': onMidiLost }
  });

  return { traceRecords };
})();
