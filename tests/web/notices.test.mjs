// The page's messages are its own notices: no key can bring them back or
// lock the page; the confirmation holds the focus; a save says it worked;
// every failure the program reports reaches the musician.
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

const notice = (ed) => ed.page.locator('#pageNotice');
const focusedId = (ed) => ed.page.evaluate(() => document.activeElement.id || document.activeElement.dataset.act || document.activeElement.tagName);

test('a pad note of 200 then Enter, Enter, Return on "+ Add" shows one notice, keeps the page answering and adds nothing', async () => {
  const ed = await h.open({ config: defaults });
  const card = await ed.openCard(0);
  const pads = await ed.state(() => Shell.state.transformers[0].pads.length);
  await card.locator('[data-role="add-name"]').click();
  await ed.page.keyboard.type('Kick');
  await ed.page.keyboard.press('Tab');
  await ed.page.keyboard.type('200');
  await ed.page.keyboard.press('Tab');
  assert.match(await notice(ed).innerText(), /^200 is outside 0.127 and was not accepted/);
  assert.equal(await focusedId(ed), 'add-pad');
  for (const key of ['Enter', 'Enter', 'Enter', 'NumpadEnter', 'Enter']) await ed.page.keyboard.press(key);
  assert.equal(await notice(ed).innerText(), 'Enter a note number from 0 to 127 for the new pad.');
  assert.deepEqual(ed.alerts, []);
  assert.equal(await focusedId(ed), 'add-pad', 'the focus stays where it was');
  assert.equal(await ed.state(() => Shell.state.transformers[0].pads.length), pads);
  await ed.page.keyboard.press('Escape');
  assert.equal(await notice(ed).isVisible(), false, 'Escape puts the notice away');
  await ed.page.keyboard.press('Shift+Tab');
  await ed.page.keyboard.type('38');
  await ed.page.keyboard.press('Tab');
  await ed.page.keyboard.press('Enter');
  assert.equal(await ed.state(() => Shell.state.transformers[0].pads.length), pads + 1);
  assert.deepEqual(ed.pageErrors, []);
  await ed.close();
});

test('Enter held on "+ Add Transformer" with ten transformers shows a notice and leaves the page usable', async () => {
  const ten = Array.from({ length: 10 }, (_, i) => ({ ...defaults.controllers[1], name: 'Kit ' + i }));
  const ed = await h.open({ config: { ...defaults, controllers: ten } });
  await ed.page.locator('#addTransformerBtn').focus();
  for (let i = 0; i < 6; i++) await ed.page.keyboard.press('Enter');
  assert.equal(await notice(ed).innerText(), 'At most 10 transformers fit; remove one to make room.');
  assert.deepEqual(ed.alerts, []);
  assert.equal((await ed.cardNames()).length, 10);
  assert.equal(await focusedId(ed), 'addTransformerBtn');
  await ed.tab('routing');
  assert.equal(await ed.state(() => Shell.state.activeTab), 'routing');
  await ed.close();
});

test('the confirmation holds the focus, answers Escape, and gives the focus back', async () => {
  const ed = await h.open({ config: defaults });
  await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Renamed');
  await ed.page.locator('#discardBtn').focus();
  await ed.page.keyboard.press('Enter');
  assert.match(await ed.confirmText(), /^Discard unsaved changes/);
  const walk = [];
  for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
    await ed.page.keyboard.press(key);
    walk.push(await focusedId(ed));
  }
  assert.deepEqual(walk, ['confirmOk', 'confirmCancel', 'confirmOk', 'confirmCancel', 'confirmOk']);
  await ed.page.mouse.click(5, 5);
  assert.equal(await focusedId(ed), 'confirmOk', 'a click beside the dialog does not take the focus out');
  await ed.page.keyboard.press('Control+s');
  assert.deepEqual(await ed.sentNamed('setConfig'), [], 'shortcuts wait while the dialog is open');
  await ed.page.keyboard.press('Escape');
  assert.equal(await ed.confirmText(), null);
  assert.equal(await focusedId(ed), 'discardBtn');
  assert.equal((await ed.cardNames())[0], 'Renamed', 'Escape answers Cancel');
  await ed.close();
});

test('a save the program confirms says so briefly; a failed request says what failed and why', async () => {
  const ed = await h.open({ config: defaults });
  await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Renamed');
  await ed.page.keyboard.press('Control+s');
  await ed.fire('padchorus-save-result', { ok: true });
  assert.equal(await notice(ed).innerText(), 'Saved.');
  assert.equal(await notice(ed).getAttribute('role'), 'status');
  await ed.fire('padchorus-save-result', { ok: true });
  await ed.page.keyboard.press('Escape');
  await ed.fire('padchorus-save-result', { ok: true });
  assert.equal(await notice(ed).isVisible(), false, 'only an answer to a save of this page says Saved');

  const failures = [
    ['loadPreset', 'Preset "Gig" was not loaded: the file is damaged (not valid JSON). The settings in use are unchanged.'],
    ['exportConfig', 'The file was not written: the folder may be read-only or the disk full. Choose another place.'],
    ['importConfig', 'The file was not imported: it is not a PadChorus configuration (not a JSON document). The settings in use are unchanged.'],
  ];
  for (const [request, error] of failures) {
    await ed.fire('padchorus-request-failed', { request, error });
    assert.equal(await notice(ed).innerText(), error);
    assert.equal(await notice(ed).getAttribute('role'), 'alert');
  }
  await ed.fire('padchorus-request-failed', { request: 'savePreset' });
  assert.equal(await notice(ed).innerText(), failures[2][1], 'a failure without words changes nothing');
  assert.deepEqual(ed.alerts, []);
  await ed.close();
});

test('Enter held on a button that asks first opens the question once and does not answer it', async () => {
  const ed = await h.open({ config: defaults });
  await ed.card(1).locator('[data-act="remove"]').focus();
  for (let i = 0; i < 5; i++) await ed.page.keyboard.down('Enter');
  await ed.page.keyboard.up('Enter');
  assert.match(await ed.confirmText(), /^Remove "Generic eDrums"\?/);
  assert.equal((await ed.cardNames()).length, 2);
  await ed.page.keyboard.press('Enter');
  assert.equal(await ed.confirmText(), null);
  assert.equal((await ed.cardNames()).length, 2, 'Enter on the focused Cancel keeps the transformer');
  assert.equal(await focusedId(ed), 'remove');
  await ed.close();
});
