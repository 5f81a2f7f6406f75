/* The trace table as a window onto its rows: only the rows in view (and a few either side)
   are in the document, between two spacers that stand for the rest, so a record that arrives
   changes a few dozen cells however many rows the table holds, and nothing is laid out while
   the panel is not on screen. The rows themselves are traceView.shown; drawing is asked for once
   per batch of records and done after the batch, when the whole batch is in.
   A record after a quiet spell is drawn at once; while records keep coming, the table is
   drawn at most once every TRACE_DRAW_GAP_MS. Each draw is a whole new picture of the window
   for the web engine and the program to compose on the processor the music shares, and a
   table moving faster than anyone reads it buys nothing for that. */
const TraceView = (() => {
  const { $, state } = Shell;

  const TRACE_OVERSCAN = 8;
  const TRACE_DRAW_GAP_MS = 100;
  const traceView = { shown: [], rowHeight: 0, rowHeightFor: null, drawAsked: false, stale: false, drawnTop: -1, drawnAt: -Infinity };

  function traceOnScreen() {
    return state.activeTab === 'trace' && !document.hidden;
  }

  function askTraceDraw() {
    if (traceView.drawAsked) return;
    traceView.drawAsked = true;
    const wait = traceView.drawnAt + TRACE_DRAW_GAP_MS - performance.now();
    if (wait > 0) setTimeout(drawAskedTrace, wait);
    else queueMicrotask(drawAskedTrace);
  }

  /* A draw made meanwhile (a rebuild, the musician's scrolling) has taken the asked one's place. */
  function drawAskedTrace() {
    if (traceView.drawAsked) drawTrace('follow');
  }

  /* Whether the musician is following the newest records is read before this draw changes
     anything: less than 60 px from the bottom. */
  function traceFollowing(view) {
    return view.scrollHeight - view.scrollTop - view.clientHeight < 60;
  }

  /* scroll: 'follow' goes to the bottom when the musician was there, 'bottom' always, 'stay'
     keeps the view where it is (the musician scrolled it). */
  function drawTrace(scroll) {
    traceView.drawAsked = false;
    if (!traceOnScreen()) {
      traceView.stale = true;
      return;
    }
    traceView.stale = false;
    const view = $('traceScroll');
    const toBottom = scroll === 'bottom' || (scroll !== 'stay' && traceFollowing(view));
    const count = traceView.shown.length;
    showTraceEmpty(count === 0);
    const rowHeight = traceRowHeight();
    const headHeight = $('traceTable').tHead.offsetHeight;
    const top = toBottom ? Math.max(0, headHeight + count * rowHeight - view.clientHeight) : view.scrollTop;
    const first = Math.max(0, Math.floor((top - headHeight) / rowHeight) - TRACE_OVERSCAN);
    const last = Math.min(count, Math.ceil((top - headHeight + view.clientHeight) / rowHeight) + TRACE_OVERSCAN);
    fillTraceRows(first, Math.max(first, last));
    $('traceTopSpace').style.height = first * rowHeight + 'px';
    $('traceBottomSpace').style.height = Math.max(0, count - Math.max(first, last)) * rowHeight + 'px';
    if (toBottom) view.scrollTop = view.scrollHeight;
    traceView.drawnTop = view.scrollTop;
    traceView.drawnAt = performance.now();
  }

  function showTraceEmpty(show) { $('traceEmpty').hidden = !show; }

  /* Rows keep their height for a theme (its font size), so one row is measured per theme. */
  function traceRowHeight() {
    const theme = document.body.className;
    if (traceView.rowHeightFor === theme && traceView.rowHeight > 0) return traceView.rowHeight;
    const body = $('traceBody');
    const probe = traceRow({ time: 0, device: 'PadChorus', channel: 1, type: 'CC', number: 0, value: 0 });
    body.appendChild(probe);
    const height = probe.getBoundingClientRect().height;
    probe.remove();
    if (height > 0) {
      traceView.rowHeight = height;
      traceView.rowHeightFor = theme;
    }
    return height > 0 ? height : 24;
  }

  function traceRow(record) {
    const tr = document.createElement('tr');
    for (let i = 0; i < 6; i++) tr.appendChild(document.createElement('td'));
    showTraceRecord(tr, record);
    return tr;
  }

  function showTraceRecord(tr, record) {
    if (tr._record === record) return;
    tr._record = record;
    const values = [record.time, record.device, record.channel, record.type, record.number, record.value];
    for (let i = 0; i < 6; i++) {
      const td = tr.cells[i];
      td.textContent = String(values[i]);
      td.title = td.textContent;
    }
    tr.className = 'tr-' + record.type.replace(/\s+/g, '-').toLowerCase();
  }

  /* A row that still shows a wanted record keeps it, so a record that arrives changes the text
     of one row rather than of every row; the rows of records that left the view are given the
     new ones. Records keep their order in traceView.shown, so the kept rows are in order already. */
  function fillTraceRows(first, last) {
    const body = $('traceBody');
    const wanted = traceView.shown.slice(first, last);
    const stays = new Set(wanted);
    const spare = [];
    for (const tr of Array.from(body.rows)) {
      if (stays.has(tr._record)) continue;
      tr.remove();
      spare.push(tr);
    }
    let next = body.firstElementChild;
    for (const record of wanted) {
      if (next && next._record === record) {
        next = next.nextElementSibling;
        continue;
      }
      const tr = spare.pop();
      if (tr) showTraceRecord(tr, record);
      body.insertBefore(tr || traceRow(record), next);
    }
  }

  /* The view's own scrolling to the bottom also ends here, and is already drawn. Records that
     wait for their draw come in with the musician's scrolling, following the bottom as their
     own draw would have. */
  function onTraceScroll() {
    const view = $('traceScroll');
    if (Math.abs(view.scrollTop - traceView.drawnTop) < 1) return;
    drawTrace(traceView.drawAsked ? 'follow' : 'stay');
  }

  function wireTraceView() {
    $('traceScroll').addEventListener('scroll', onTraceScroll, { passive: true });
    document.addEventListener('visibilitychange', () => {
      if (traceView.stale) drawTrace('follow');
    });
  }

  return { askTraceDraw, drawTrace, traceView, wireTraceView };
})();
