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

const rows = (ed) => ed.page.locator('#traceBody tr');
const rowTexts = async (ed) => (await rows(ed).allInnerTexts()).map((t) => t.split('\t'));
const emptyShown = (ed) => ed.page.locator('#traceEmpty').isVisible();

// Delivers many records inside the page in one go.
function fireMany(ed, records) {
  return ed.page.evaluate((list) => { for (const r of list) window.__bridge.fire('padchorus-midi-trace', r); }, records);
}

test('the first opening starts live and records appear without pressing Resume', async () => {
  const ed = await h.open({ config: defaults });
  await ed.fire('padchorus-midi-trace', rec('Note On', 10, 38, 100));
  await ed.tab('trace');
  assert.ok((await ed.sentNames()).includes('midiTraceEnable'));
  assert.equal(await ed.page.locator('#tracePauseBtn').innerText(), 'Pause');
  assert.ok(await emptyShown(ed));
  await ed.fire('padchorus-midi-trace', rec('Note On', 10, 38, 100, 'Pads', 12));
  assert.deepEqual(await rowTexts(ed), [['12', 'Pads', '10', 'Note On', '38', '100']]);
  assert.equal(await emptyShown(ed), false);
  await ed.close();
});

test('pressure records are kept but hidden until the filter shows them', async () => {
  const ed = await openTrace();
  await fireMany(ed, [rec('Note On', 1, 60, 90), rec('Pressure', 1, 0, 44), rec('Aftertouch', 1, 60, 30), rec('CC', 2, 64, 127)]);
  assert.deepEqual((await rowTexts(ed)).map((r) => r[3]), ['Note On', 'CC']);
  await ed.page.click('#traceFilterBtn');
  assert.ok(await ed.page.locator('#traceFilterPanel').isVisible());
  assert.deepEqual(await ed.page.locator('#traceFilterPanel label').allInnerTexts(),
    ['Note On / Off', 'Control Change', 'Aftertouch / Pressure']);
  await ed.page.check('#traceFilterPressure');
  assert.deepEqual((await rowTexts(ed)).map((r) => r[3]), ['Note On', 'Pressure', 'Aftertouch', 'CC']);
  await ed.page.uncheck('#traceFilterNotes');
  await ed.page.selectOption('#traceFilterChannel', '1');
  assert.deepEqual((await rowTexts(ed)).map((r) => r[3]), ['Pressure', 'Aftertouch']);
  await ed.page.click('.tr-limit');
  assert.equal(await ed.page.locator('#traceFilterPanel').isVisible(), false);
  await ed.close();
});

test('1000 records are kept and at most 500 rows are shown', async () => {
  const ed = await openTrace();
  const records = [];
  for (let i = 1; i <= 1001; i++) records.push(rec('CC', 1, 7, i % 128, 'Pads', i));
  await fireMany(ed, records);
  assert.deepEqual(await ed.state(() => [_traceAllRows.length, _traceAllRows[0].time, _traceAllRows[999].time]), [1000, 2, 1001]);
  assert.equal(await rows(ed).count(), 500);
  assert.equal((await rowTexts(ed))[0][0], '502');
  await ed.page.click('#traceFilterBtn');
  await ed.page.selectOption('#traceFilterChannel', '1');
  assert.equal(await rows(ed).count(), 500);
  assert.equal((await rowTexts(ed))[499][0], '1001');
  await ed.close();
});

test('the view follows new records at the bottom and stays where the musician scrolled up to', async () => {
  const ed = await openTrace();
  const batch = (from, count) => Array.from({ length: count }, (_, i) => rec('Note On', 10, 38, 100, 'Pads', from + i));
  const view = () => ed.page.evaluate(() => {
    const v = document.getElementById('traceScroll');
    return { top: v.scrollTop, fromBottom: v.scrollHeight - v.scrollTop - v.clientHeight };
  });
  await fireMany(ed, batch(1, 300));
  assert.ok((await view()).fromBottom < 1);
  await fireMany(ed, batch(301, 300));
  assert.ok((await view()).fromBottom < 1, 'a batch that drops rows from the top still ends at the bottom');
  assert.equal((await rowTexts(ed))[499][0], '600');
  await ed.page.evaluate(() => { document.getElementById('traceScroll').scrollTop = 0; });
  await fireMany(ed, batch(601, 50));
  assert.equal((await view()).top, 0);
  assert.equal((await rowTexts(ed))[499][0], '650');
  await ed.page.evaluate(() => { const v = document.getElementById('traceScroll'); v.scrollTop = v.scrollHeight; });
  await ed.fire('padchorus-midi-trace', rec('CC', 1, 7, 1, 'Pads', 651));
  assert.ok((await view()).fromBottom < 1);
  await ed.close();
});

test('while paused records are kept and show up at the next rebuild', async () => {
  const ed = await openTrace();
  await ed.page.click('#tracePauseBtn');
  assert.equal(await ed.page.locator('#tracePauseBtn').innerText(), 'Resume');
  await ed.fire('padchorus-midi-trace', rec('Note On', 3, 40, 70));
  assert.equal(await rows(ed).count(), 0);
  await ed.tab('maps');
  await ed.fire('padchorus-midi-trace', rec('Note On', 3, 41, 70));
  await ed.tab('trace');
  assert.equal(await ed.page.locator('#tracePauseBtn').innerText(), 'Resume');
  await ed.page.selectOption('#traceDevice', 'Pads');
  assert.deepEqual((await rowTexts(ed)).map((r) => r[4]), ['40']);
  await ed.close();
});

test('clearing keeps the selected device in the selector and selected', async () => {
  const ed = await openTrace();
  await fireMany(ed, [rec('Note On', 1, 60, 90, 'Keys'), rec('Note On', 10, 38, 90, 'Pads'), rec('CC', 10, 4, 9, 'Pads')]);
  await ed.page.selectOption('#traceDevice', 'Pads');
  assert.equal(await rows(ed).count(), 2);
  await ed.page.click('#traceClearBtn');
  assert.deepEqual(await ed.page.locator('#traceDevice option').allInnerTexts(), ['All', 'Pads']);
  assert.equal(await ed.page.locator('#traceDevice').inputValue(), 'Pads');
  assert.equal(await rows(ed).count(), 0);
  assert.ok(await emptyShown(ed));
  await fireMany(ed, [rec('Note On', 1, 60, 90, 'Keys'), rec('Note On', 10, 36, 90, 'Pads')]);
  assert.deepEqual((await rowTexts(ed)).map((r) => r[1]), ['Pads']);
  await ed.page.selectOption('#traceDevice', { index: 0 });
  await ed.page.click('#traceClearBtn');
  assert.deepEqual(await ed.page.locator('#traceDevice option').allInnerTexts(), ['All']);
  await ed.close();
});

test('a device name with markup shows literally and records off the Trace tab are ignored', async () => {
  const ed = await openTrace();
  await ed.fire('padchorus-midi-trace', rec('Note On', 1, 60, 90, '<img src=x onerror="window.__pwned=1">'));
  assert.equal((await rowTexts(ed))[0][1], '<img src=x onerror="window.__pwned=1">');
  assert.deepEqual(await ed.page.locator('#traceDevice option').allInnerTexts(), ['All', '<img src=x onerror="window.__pwned=1">']);
  assert.equal(await ed.page.locator('#panel-trace img').count(), 0);
  await ed.tab('about');
  await ed.fire('padchorus-midi-trace', rec('Note On', 1, 61, 90));
  assert.equal(await ed.state(() => _traceAllRows.length), 1);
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
