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

function traceRow(record) {
  const tr = document.createElement('tr');
  for (const value of [record.time, record.device, record.channel, record.type, record.number, record.value]) {
    const td = document.createElement('td');
    td.textContent = String(value);
    td.title = td.textContent;
    tr.appendChild(td);
  }
  tr.className = 'tr-' + record.type.replace(/\s+/g, '-').toLowerCase();
  return tr;
}

function showTraceEmpty(show) { $('traceEmpty').hidden = !show; }

function scrollTraceToBottom() {
  const view = $('traceScroll');
  view.scrollTop = view.scrollHeight;
}

function rebuildTraceTable() {
  const shown = [];
  for (let i = _traceAllRows.length - 1; i >= 0 && shown.length < TRACE_SHOW; i--) {
    if (tracePasses(_traceAllRows[i])) shown.push(_traceAllRows[i]);
  }
  shown.reverse();
  const body = $('traceBody');
  body.textContent = '';
  const fragment = document.createDocumentFragment();
  for (const record of shown) fragment.appendChild(traceRow(record));
  body.appendChild(fragment);
  showTraceEmpty(shown.length === 0);
  scrollTraceToBottom();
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
  while (_traceAllRows.length > TRACE_KEEP) _traceAllRows.shift();
  if (_tracePaused || !tracePasses(record)) return;
  traceBatchRows().appendChild(traceRow(record));
}

/* Records arrive in batches of hundreds. The batch's rows are gathered and go into the table
   together once the batch has been handled, so the table is changed and measured once per
   batch rather than once per record; whether the musician is following the newest records is
   read before the batch changes anything. */
let _traceBatch = null;

function traceBatchRows() {
  if (_traceBatch) return _traceBatch.rows;
  const view = $('traceScroll');
  _traceBatch = {
    rows: document.createDocumentFragment(),
    following: view.scrollHeight - view.scrollTop - view.clientHeight < 60
  };
  queueMicrotask(showTraceBatch);
  return _traceBatch.rows;
}

function showTraceBatch() {
  const batch = _traceBatch;
  _traceBatch = null;
  const body = $('traceBody');
  body.appendChild(batch.rows);
  const surplus = body.rows.length - TRACE_SHOW;
  for (let i = 0; i < surplus; i++) body.deleteRow(0);
  showTraceEmpty(false);
  if (batch.following) scrollTraceToBottom();
}

function showTracePauseState() {
  const btn = $('tracePauseBtn');
  btn.textContent = _tracePaused ? 'Resume' : 'Pause';
  btn.classList.toggle('btn-primary', _tracePaused);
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
  $('traceBody').textContent = '';
  showTraceEmpty(true);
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
  });
}

function beginTraceResize(event, col) {
  event.preventDefault();
  const startX = event.clientX;
  const startWidth = traceColumnWidth(col);
  document.body.classList.add('tr-resizing');
  const move = (e) => {
    col.style.width = Math.max(30, Math.round(startWidth + e.clientX - startX)) + 'px';
    updateTraceTableWidth();
  };
  const up = () => {
    document.removeEventListener('mousemove', move);
    document.removeEventListener('mouseup', up);
    document.body.classList.remove('tr-resizing');
    storeTraceWidths();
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
  $('traceFilterBtn').addEventListener('click', () => { $('traceFilterPanel').hidden = !$('traceFilterPanel').hidden; });
  document.addEventListener('click', (event) => {
    const panel = $('traceFilterPanel');
    if (!panel.hidden && !panel.contains(event.target) && !$('traceFilterBtn').contains(event.target)) panel.hidden = true;
  });
  $('tracePauseBtn').addEventListener('click', () => {
    _tracePaused = !_tracePaused;
    showTracePauseState();
  });
  $('traceClearBtn').addEventListener('click', clearTrace);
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
