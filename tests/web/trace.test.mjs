import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, readFixture } from './harness.mjs';

let h;
let defaults;
before(async () => {
  h = await startHarness();
  defaults = await readFixture('default-config.json');
});
after(() => h.stop());

const rec = (type, channel, number, value, device = 'Pads', time = 0) => ({ type, channel, number, value, device, time });

async function openTrace() {
  const ed = await h.open({ config: defaults });
  await ed.tab('trace');
  return ed;
}

const emptyShown = (ed) => ed.page.locator('#traceEmpty').isVisible();
const rowsInDocument = (ed) => ed.page.locator('#traceBody tr').count();

// The table holds only the rows in view, so a test reads it as the musician does: it scrolls
// the view from the top to the bottom, a page at a time, and notes every row it sees, placed by
// the space above the rows in the document. The view is left where it was.
async function tableRows(ed) {
  await drawn(ed);
  return ed.page.evaluate(async () => {
    const view = document.getElementById('traceScroll');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const kept = view.scrollTop;
    const seen = [];
    view.scrollTop = 0;
    await frame();
    for (;;) {
      const rows = document.querySelectorAll('#traceBody tr');
      if (rows.length > 0) {
        const height = (element) => element.getBoundingClientRect().height;
        const first = Math.round(height(document.getElementById('traceTopSpace')) / height(rows[0]));
        rows.forEach((row, i) => { seen[first + i] = Array.from(row.cells, (cell) => cell.textContent); });
      }
      const before = view.scrollTop;
      view.scrollTop = before + view.clientHeight / 2;
      await frame();
      if (view.scrollTop === before) break;
    }
    view.scrollTop = kept;
    await frame();
    return seen;
  });
}

// While records keep coming the table is drawn a little later, at most a few times a second.
const drawn = (ed) => ed.page.waitForFunction(() => !TraceView.traceView.drawAsked);

// Delivers many records inside the page in one go, as one batch from the program.
async function fireMany(ed, records) {
  await ed.page.evaluate((list) => { for (const r of list) window.__bridge.fire('padchorus-midi-trace', r); }, records);
  await drawn(ed);
}

const times = (rows) => rows.map((r) => Number(r[0]));
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

test('the first opening starts live and records appear without pressing Resume', async () => {
  const ed = await h.open({ config: defaults });
  await ed.fire('padchorus-midi-trace', rec('Note On', 10, 38, 100));
  await ed.tab('trace');
  assert.ok((await ed.sentNames()).includes('midiTraceEnable'));
  assert.equal(await ed.page.locator('#tracePauseBtn').innerText(), 'Pause');
  assert.ok(await emptyShown(ed));
  await ed.fire('padchorus-midi-trace', rec('Note On', 10, 38, 100, 'Pads', 12));
  assert.deepEqual(await tableRows(ed), [['12', 'Pads', '10', 'Note On', '38', '100']]);
  assert.equal(await emptyShown(ed), false);
  await ed.close();
});

test('the empty table tells to press Resume only while the button reads Resume', async () => {
  const ed = await openTrace();
  const hint = () => ed.page.locator('#traceEmpty').innerText();
  assert.equal(await ed.page.locator('#tracePauseBtn').innerText(), 'Pause');
  assert.doesNotMatch(await hint(), /Resume/);
  assert.match(await hint(), /play a note on it\.$/);
  await ed.page.click('#tracePauseBtn');
  assert.equal(await ed.page.locator('#tracePauseBtn').innerText(), 'Resume');
  assert.match(await hint(), /press Resume, then play a note\.$/);
  await ed.close();
});

test('pressure records are kept but hidden until the filter shows them', async () => {
  const ed = await openTrace();
  await fireMany(ed, [rec('Note On', 1, 60, 90), rec('Pressure', 1, 0, 44), rec('Aftertouch', 1, 60, 30), rec('CC', 2, 64, 127)]);
  assert.deepEqual((await tableRows(ed)).map((r) => r[3]), ['Note On', 'CC']);
  await ed.page.click('#traceFilterBtn');
  assert.ok(await ed.page.locator('#traceFilterPanel').isVisible());
  assert.deepEqual(await ed.page.locator('#traceFilterPanel label').allInnerTexts(),
    ['Note On / Off', 'Control Change', 'Aftertouch / Pressure']);
  await ed.page.check('#traceFilterPressure');
  assert.deepEqual((await tableRows(ed)).map((r) => r[3]), ['Note On', 'Pressure', 'Aftertouch', 'CC']);
  await ed.page.uncheck('#traceFilterNotes');
  await ed.page.selectOption('#traceFilterChannel', '1');
  assert.deepEqual((await tableRows(ed)).map((r) => r[3]), ['Pressure', 'Aftertouch']);
  await ed.page.click('.tr-limit');
  assert.equal(await ed.page.locator('#traceFilterPanel').isVisible(), false);
  await ed.close();
});

test('1000 records are kept and the table shows the last 500, only those in view in the document', async () => {
  const ed = await openTrace();
  const records = [];
  for (let i = 1; i <= 1001; i++) records.push(rec('CC', 1 + (i % 2), 7, i % 128, 'Pads', i));
  await fireMany(ed, records);
  assert.deepEqual(await ed.state(() => [Trace.traceRecords().length, Trace.traceRecords()[0].time, Trace.traceRecords()[999].time]), [1000, 2, 1001]);
  assert.ok(await rowsInDocument(ed) < 80, 'rows out of view are not in the document');
  assert.deepEqual(times(await tableRows(ed)), range(502, 1001));
  await ed.page.click('#traceFilterBtn');
  await ed.page.selectOption('#traceFilterChannel', '1');
  assert.deepEqual(times(await tableRows(ed)), range(2, 1001).filter((t) => t % 2 === 0).slice(-500));
  await ed.close();
});

test('the trace keeps every row while scrolled, filtered and while its panel is not shown', async () => {
  const ed = await openTrace();
  const batch = (from, count) => Array.from({ length: count }, (_, i) => rec(i % 3 ? 'Note On' : 'CC', 10, 38, 100, 'Pads', from + i));
  await fireMany(ed, batch(1, 300));
  await ed.page.evaluate(() => { document.getElementById('traceScroll').scrollTop = 2000; });
  await ed.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await fireMany(ed, batch(301, 100));
  assert.deepEqual(times(await tableRows(ed)), range(1, 400));
  await ed.page.click('#traceFilterBtn');
  await ed.page.uncheck('#traceFilterCC');
  assert.deepEqual(times(await tableRows(ed)), range(1, 400).filter((t) => (t - 1) % 3 !== 0));
  await ed.page.check('#traceFilterCC');
  await ed.tab('about');
  await ed.tab('trace');
  assert.deepEqual(times(await tableRows(ed)), range(1, 400));
  await ed.close();
});

test('the view follows new records at the bottom and stays where the musician scrolled up to', async () => {
  const ed = await openTrace();
  const batch = (from, count) => Array.from({ length: count }, (_, i) => rec('Note On', 10, 38, 100, 'Pads', from + i));
  const view = () => ed.page.evaluate(() => {
    const v = document.getElementById('traceScroll');
    return { top: v.scrollTop, fromBottom: v.scrollHeight - v.scrollTop - v.clientHeight };
  });
  const lastVisible = () => ed.page.evaluate(() => {
    const rows = document.querySelectorAll('#traceBody tr');
    return Number(rows[rows.length - 1].cells[0].textContent);
  });
  await fireMany(ed, batch(1, 300));
  assert.ok((await view()).fromBottom < 1);
  await fireMany(ed, batch(301, 300));
  assert.ok((await view()).fromBottom < 1, 'a batch that drops rows from the top still ends at the bottom');
  assert.equal(await lastVisible(), 600);
  await ed.page.evaluate(() => { document.getElementById('traceScroll').scrollTop = 0; });
  await fireMany(ed, batch(601, 50));
  assert.equal((await view()).top, 0);
  assert.equal(times(await tableRows(ed)).at(-1), 650);
  await ed.page.evaluate(() => { const v = document.getElementById('traceScroll'); v.scrollTop = v.scrollHeight; });
  await ed.fire('padchorus-midi-trace', rec('CC', 1, 7, 1, 'Pads', 651));
  await drawn(ed);
  assert.ok((await view()).fromBottom < 1);
  assert.equal(await lastVisible(), 651);
  await ed.close();
});

test('while paused records are kept and show up at the next rebuild', async () => {
  const ed = await openTrace();
  await ed.page.click('#tracePauseBtn');
  assert.equal(await ed.page.locator('#tracePauseBtn').innerText(), 'Resume');
  await ed.fire('padchorus-midi-trace', rec('Note On', 3, 40, 70));
  assert.deepEqual(await tableRows(ed), []);
  await ed.tab('maps');
  await ed.fire('padchorus-midi-trace', rec('Note On', 3, 41, 70));
  await ed.tab('trace');
  assert.equal(await ed.page.locator('#tracePauseBtn').innerText(), 'Resume');
  await ed.page.selectOption('#traceDevice', 'Pads');
  assert.deepEqual((await tableRows(ed)).map((r) => r[4]), ['40']);
  await ed.close();
});

test('clearing keeps the selected device in the selector and selected', async () => {
  const ed = await openTrace();
  await fireMany(ed, [rec('Note On', 1, 60, 90, 'Keys'), rec('Note On', 10, 38, 90, 'Pads'), rec('CC', 10, 4, 9, 'Pads')]);
  await ed.page.selectOption('#traceDevice', 'Pads');
  assert.equal((await tableRows(ed)).length, 2);
  await ed.page.click('#traceClearBtn');
  assert.deepEqual(await ed.page.locator('#traceDevice option').allInnerTexts(), ['All', 'Pads']);
  assert.equal(await ed.page.locator('#traceDevice').inputValue(), 'Pads');
  assert.equal(await rowsInDocument(ed), 0);
  assert.ok(await emptyShown(ed));
  await fireMany(ed, [rec('Note On', 1, 60, 90, 'Keys'), rec('Note On', 10, 36, 90, 'Pads')]);
  assert.deepEqual((await tableRows(ed)).map((r) => r[1]), ['Pads']);
  await ed.page.selectOption('#traceDevice', { index: 0 });
  await ed.page.click('#traceClearBtn');
  assert.deepEqual(await ed.page.locator('#traceDevice option').allInnerTexts(), ['All']);
  await ed.close();
});

test('a device name with markup shows literally and records off the Trace tab are ignored', async () => {
  const ed = await openTrace();
  await ed.fire('padchorus-midi-trace', rec('Note On', 1, 60, 90, '<img src=x onerror="window.__pwned=1">'));
  assert.equal((await tableRows(ed))[0][1], '<img src=x onerror="window.__pwned=1">');
  assert.deepEqual(await ed.page.locator('#traceDevice option').allInnerTexts(), ['All', '<img src=x onerror="window.__pwned=1">']);
  assert.equal(await ed.page.locator('#panel-trace img').count(), 0);
  await ed.tab('about');
  await ed.fire('padchorus-midi-trace', rec('Note On', 1, 61, 90));
  assert.equal(await ed.state(() => Trace.traceRecords().length), 1);
  assert.equal(await ed.state(() => window.__pwned), undefined);
  await ed.close();
});

test('column widths are stored when dragged and applied on the next page load', async () => {
  const ed = await openTrace();
  const grip = ed.page.locator('#traceTable .tr-grip').nth(1);
  const box = await grip.boundingBox();
  await ed.page.mouse.move(box.x + 2, box.y + box.height / 2);
  await ed.page.mouse.down();
  await ed.page.mouse.move(box.x + 62, box.y + box.height / 2, { steps: 4 });
  await ed.page.mouse.up();
  const stored = JSON.parse(await ed.state(() => localStorage.getItem('pc-trace-col-widths')));
  assert.deepEqual(stored, [70, 240, 40, 100, 40, 60]);

  await ed.page.evaluate(() => localStorage.setItem('pc-trace-col-widths', JSON.stringify([90, 0, 55, -3, 44, 77])));
  await ed.page.reload();
  await ed.tab('trace');
  const widths = await ed.page.locator('#traceTable col').evaluateAll((cols) => cols.map((c) => Math.round(parseFloat(getComputedStyle(c).width))));
  assert.deepEqual(widths, [90, 180, 55, 100, 44, 77]);
  await ed.close();
});

test('each column grip is reached with Tab and resizes its column with the arrow keys', async () => {
  const ed = await openTrace();
  await ed.page.focus('#traceClearBtn');
  const names = [];
  for (let i = 0; i < 8 && names.length < 6; i++) {
    await ed.page.keyboard.press('Tab');
    const label = await ed.page.evaluate(() => document.activeElement.getAttribute('aria-label'));
    if (label && label.startsWith('Width of')) names.push(label);
  }
  assert.deepEqual(names, ['ms', 'Device', 'Ch', 'Type', 'number', 'Value'].map((c) => `Width of the ${c} column`));
  await ed.page.keyboard.press('Shift+Tab');
  await ed.page.keyboard.press('Shift+Tab');
  await ed.page.keyboard.press('Shift+Tab');
  await ed.page.keyboard.press('Shift+Tab');
  assert.equal(await ed.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Width of the Device column');
  await ed.page.keyboard.press('ArrowRight');
  await ed.page.keyboard.press('ArrowRight');
  await ed.page.keyboard.press('Shift+ArrowLeft');
  assert.deepEqual(JSON.parse(await ed.state(() => localStorage.getItem('pc-trace-col-widths'))), [70, 199, 40, 100, 40, 60]);
  assert.equal(await ed.page.evaluate(() => document.activeElement.getAttribute('aria-valuenow')), '199');
  for (let i = 0; i < 20; i++) await ed.page.keyboard.press('ArrowLeft');
  assert.equal(JSON.parse(await ed.state(() => localStorage.getItem('pc-trace-col-widths')))[1], 30, 'never narrower than 30 px');
  await ed.close();
});

test('Escape closes the trace filter and gives the focus back to its button', async () => {
  const ed = await openTrace();
  await ed.page.focus('#traceFilterBtn');
  await ed.page.keyboard.press('Enter');
  assert.ok(await ed.page.locator('#traceFilterPanel').isVisible());
  assert.equal(await ed.page.getAttribute('#traceFilterBtn', 'aria-expanded'), 'true');
  await ed.page.keyboard.press('Tab');
  await ed.page.keyboard.press('Space');
  assert.equal(await ed.page.isChecked('#traceFilterNotes'), false);
  await ed.page.keyboard.press('Escape');
  assert.equal(await ed.page.locator('#traceFilterPanel').isVisible(), false);
  assert.equal(await ed.page.getAttribute('#traceFilterBtn', 'aria-expanded'), 'false');
  assert.equal(await ed.page.evaluate(() => document.activeElement.id), 'traceFilterBtn');
  await ed.close();
});
