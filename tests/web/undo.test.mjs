// Undo and redo of page edits before they are saved, from the keyboard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, readFixture } from './harness.mjs';

let h;
before(async () => { h = await startHarness(); });
after(() => h.stop());

test('Ctrl+Z takes back edits one by one and Ctrl+Shift+Z puts them back', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  const card = await ed.openCard(1);
  const loadedAction = (await ed.buildConfig()).controllers[1].pads[0].action;
  await card.locator('select[data-field="inputChannel"]').selectOption('5');
  await card.locator('tr[data-pad="0"] [data-act="pad-action"]').selectOption('PLAY_ALL');
  await ed.page.click('#chordEntryCard .ce-head');
  await ed.page.locator('#chordEntryCard select[data-field="chordChannel"]').selectOption('4');

  await ed.page.keyboard.press('Control+z');
  assert.equal((await ed.buildConfig()).chordChannel, 1);
  assert.equal(await ed.page.locator('#chordEntryCard select[data-field="chordChannel"]').inputValue(), '1');
  await ed.page.keyboard.press('Control+z');
  assert.equal((await ed.buildConfig()).controllers[1].pads[0].action, loadedAction);
  await ed.page.keyboard.press('Control+z');
  assert.equal((await ed.buildConfig()).controllers[1].inputChannel, 10);
  assert.equal(await ed.saveBarVisible(), false, 'all edits undone: nothing left to save');
  await ed.page.keyboard.press('Control+z');
  assert.equal((await ed.buildConfig()).controllers[1].inputChannel, 10, 'undo stops at the loaded configuration');

  await ed.page.keyboard.press('Control+Shift+z');
  assert.equal((await ed.buildConfig()).controllers[1].inputChannel, 5);
  assert.equal(await ed.saveBarVisible(), true);
  await ed.page.keyboard.press('Control+Shift+z');
  assert.equal((await ed.buildConfig()).controllers[1].pads[0].action, 'PLAY_ALL');
  assert.deepEqual(ed.pageErrors, []);
  await ed.close();
});

test('the last fifty edits can be undone, and a new edit ends the redo', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  const card = await ed.openCard(1);
  const approach = card.locator('tr[data-pad="0"] [data-field="approachThreshold"]');
  const approachNow = async () => (await ed.buildConfig()).controllers[1].pads[0].approachThreshold;
  for (let i = 1; i <= 60; i++) await approach.fill(String(i));
  assert.equal(await approachNow(), 60);
  for (let i = 0; i < 50; i++) await ed.page.keyboard.press('Control+z');
  assert.equal(await approachNow(), 10);
  await ed.page.keyboard.press('Control+Shift+z');
  assert.equal(await approachNow(), 11);
  await approach.fill('99');
  await ed.page.keyboard.press('Control+Shift+z');
  assert.equal(await approachNow(), 99, 'nothing to redo after a new edit');
  await ed.close();
});

test('an applied configuration starts a fresh history', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  await ed.page.click('#addTransformerBtn');
  await ed.loadConfig(await readFixture('default-config.json'));
  await ed.page.keyboard.press('Control+z');
  assert.equal((await ed.buildConfig()).controllers.length, 2);
  assert.equal(await ed.saveBarVisible(), false);
  await ed.close();
});

test('the Undo and Redo buttons show how many steps they hold and work from the keyboard', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  const undo = ed.page.locator('#undoBtn');
  const redo = ed.page.locator('#redoBtn');
  assert.equal(await undo.isDisabled(), true);
  assert.equal(await redo.isDisabled(), true);
  const card = await ed.openCard(1);
  await card.locator('select[data-field="inputChannel"]').selectOption('5');
  await card.locator('select[data-field="outputChannel"]').selectOption('7');
  assert.equal(await undo.innerText(), '\u21B6 Undo (2)');
  await undo.focus();
  await ed.page.keyboard.press('Enter');
  assert.equal(await undo.innerText(), '\u21B6 Undo (1)');
  assert.equal(await redo.innerText(), '\u21B7 Redo (1)');
  await ed.page.keyboard.press('Enter');
  assert.equal(await undo.isDisabled(), true);
  assert.equal(await ed.page.evaluate(() => document.activeElement.id), 'redoBtn', 'the focus moves on rather than into the page');
  assert.equal(await redo.innerText(), '\u21B7 Redo (2)');
  await ed.page.keyboard.press('Space');
  assert.equal((await ed.buildConfig()).controllers[1].inputChannel, 5);
  assert.equal(await ed.saveBarVisible(), true);
  await ed.page.keyboard.press('Control+s');
  assert.equal(await undo.innerText(), '\u21B6 Undo (1)', 'a save keeps the steps');
  await ed.close();
});
