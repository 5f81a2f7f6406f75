// Warnings for setups that cannot work, on the card and on the dashboard,
// raised and cleared by the edits a musician makes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, readFixture } from './harness.mjs';

let h;
before(async () => { h = await startHarness(); });
after(() => h.stop());

const warningsOf = (ed, i) => ed.card(i).locator('.tcard-warn li').allInnerTexts();
const dashboardWarnings = async (ed) => {
  await ed.tab('dashboard');
  const items = await ed.page.locator('#overviewWarningList li').allInnerTexts();
  await ed.tab('transformers');
  return items;
};

test('the default setup shows no warning on the cards or the dashboard', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  assert.deepEqual(await warningsOf(ed, 0), []);
  assert.deepEqual(await warningsOf(ed, 1), []);
  assert.equal(await ed.card(0).locator('.tcard-warn').isVisible(), false);
  await ed.tab('dashboard');
  assert.equal(await ed.page.locator('#overviewWarnings').isVisible(), false);
  await ed.close();
});

test('a transformer moved onto the chord channel is warned about until it moves away', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  const card = await ed.openCard(1);
  await card.locator('select[data-field="inputChannel"]').selectOption('1');
  const [warning] = await warningsOf(ed, 1);
  assert.match(warning, /chord channel \(Ch 1\).*never play/);
  assert.deepEqual(await dashboardWarnings(ed), ['Generic eDrums: ' + warning]);
  await card.locator('select[data-field="inputChannel"]').selectOption('10');
  assert.deepEqual(await warningsOf(ed, 1), []);
  await ed.close();
});

test('changing the chord channel onto a transformer\'s channel warns on that card', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  await ed.page.click('#chordEntryCard .ce-head');
  await ed.page.locator('#chordEntryCard select[data-field="chordChannel"]').selectOption('2');
  assert.match((await warningsOf(ed, 0))[0], /chord channel \(Ch 2\)/);
  await ed.close();
});

test('two transformers on the same channel and device both warn, naming each other', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  const card = await ed.openCard(0);
  await card.locator('select[data-field="inputChannel"]').selectOption('10');
  assert.deepEqual(await warningsOf(ed, 0), ['Shares Ch 10 on PadChorus Virtual with \u201CGeneric eDrums\u201D: every hit plays on both.']);
  assert.deepEqual(await warningsOf(ed, 1), ['Shares Ch 10 on PadChorus Virtual with \u201CStrumming Keyboard\u201D: every hit plays on both.']);
  await card.locator('[data-act="enable"]').evaluate((box) => box.click());
  assert.deepEqual(await warningsOf(ed, 1), [], 'a switched-off transformer claims nothing');
  await ed.close();
});

test('a pad note typed twice on one transformer is warned about', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  const card = await ed.openCard(1);
  await card.locator('tr[data-pad="1"] [data-act="pad-note"]').fill('36');
  assert.deepEqual(await warningsOf(ed, 1), ['Pad note 36 (C2) is used by more than one pad: only the first of them plays.']);
  await card.locator('tr[data-pad="1"] [data-act="pad-note"]').fill('38');
  assert.deepEqual(await warningsOf(ed, 1), []);
  await ed.close();
});

test('a device that goes offline is warned about on its card and on the dashboard', async () => {
  const doc = await readFixture('default-config.json');
  doc.controllers[1].inputDevice = 'TD-17';
  doc.controllers[1].outputDevice = 'Microfreak';
  const ed = await h.open({ config: doc });
  assert.deepEqual(await warningsOf(ed, 1), [], 'devices not yet listed are not called offline');
  await ed.fire('padchorus-devices', { devices: JSON.stringify({
    inputs: [{ name: 'PadChorus', online: true }, { name: 'TD-17', online: false }],
    outputs: [{ name: 'PadChorus', online: true }, { name: 'Microfreak', online: false }],
  }) });
  assert.deepEqual(await warningsOf(ed, 1), ['Input device \u201CTD-17\u201D is offline.', 'Output device \u201CMicrofreak\u201D is offline.']);
  assert.equal((await dashboardWarnings(ed)).length, 2);
  await ed.fire('padchorus-devices', { devices: JSON.stringify({
    inputs: [{ name: 'TD-17', online: true }], outputs: [{ name: 'Microfreak', online: true }],
  }) });
  assert.deepEqual(await warningsOf(ed, 1), []);
  await ed.close();
});

test('output on the chord channel is warned about, from a transformer and from the chord passthrough', async () => {
  const defaults = await readFixture('default-config.json');
  const controllers = defaults.controllers.map((c, i) => (i === 1 ? { ...c, outputChannel: 1 } : c));
  const ed = await h.open({ config: { ...defaults, controllers, chordPassthroughEnabled: true, chordPassthroughChannel: 1 } });
  const [warning] = await warningsOf(ed, 1);
  assert.match(warning, /^Plays on the chord channel \(Ch 1\).*note-offs cut the held chord/);
  const board = await dashboardWarnings(ed);
  assert.equal(board.length, 2);
  assert.match(board[0], /^Chord passthrough: sends the chord on the chord channel \(Ch 1\)/);
  assert.equal(board[1], 'Generic eDrums: ' + warning);
  const card = await ed.openCard(1);
  await card.locator('select[data-field="outputChannel"]').selectOption('3');
  assert.deepEqual(await warningsOf(ed, 1), []);
  await ed.page.keyboard.press('Control+z');
  assert.equal((await warningsOf(ed, 1)).length, 1, 'undo brings the setting and its warning back');
  await ed.close();
});
