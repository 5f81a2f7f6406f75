// Saving as the musician does it: what is sent, when nothing may be sent, and what the
// page shows when the program refuses a document.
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

const LIVE_RIG = () => ({ ...defaults, controllers: Array.from({ length: 10 }, (_, i) => ({ ...defaults.controllers[1], name: 'Kit ' + i })) });

test('until the configuration arrives the page says it is loading, and nothing can be saved, switched or imported', async () => {
  const ed = await h.open();
  const note = ed.page.locator('#loadingNote');
  assert.equal(await note.isVisible(), true);
  assert.match(await note.innerText(), /Loading/);
  await ed.page.click('#addTransformerBtn');
  await ed.page.keyboard.press('Control+s');
  await ed.card(0).locator('.switch').click({ force: true });
  await ed.page.click('#saveBtn', { force: true });
  await ed.page.click('#importBtn', { force: true });
  assert.deepEqual(await ed.sentNames(), ['getConfig', 'getMidiDevices']);

  await ed.loadConfig(LIVE_RIG());
  assert.equal(await note.isVisible(), false);
  assert.equal((await ed.cardNames()).length, 10);
  await ed.page.keyboard.press('Control+s');
  assert.equal((await ed.lastSetConfig()).controllers.length, 10);
  await ed.close();
});

test('a rejected save says why, keeps the edits unsaved, and Discard still goes back to what the program has', async () => {
  const ed = await h.open({ config: defaults });
  await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Renamed');
  await ed.page.click('#saveBtn');
  assert.equal(await ed.saveBarVisible(), false);
  await ed.fire('padchorus-save-result', { ok: false, error: 'the document is too large' });
  assert.equal(await ed.saveBarVisible(), true);
  assert.equal(await ed.page.locator('#saveStatus').innerText(), 'Not saved: the document is too large');
  assert.equal((await ed.cardNames())[0], 'Renamed');

  await ed.page.click('#saveBtn');
  assert.equal(await ed.page.locator('#saveStatus').isVisible(), false, 'a new attempt clears the message');
  await ed.fire('padchorus-save-result', { ok: true });
  assert.equal(await ed.saveBarVisible(), false);

  await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Again');
  await ed.page.click('#saveBtn');
  await ed.fire('padchorus-save-result', { ok: false });
  assert.equal(await ed.page.locator('#saveStatus').innerText(), 'Not saved');
  await ed.page.click('#discardBtn');
  await ed.confirm();
  assert.equal((await ed.cardNames())[0], 'Renamed', 'back to the last document the program accepted');
  await ed.close();
});

test('texts fit this program: "Save", no Settings tab named, nothing Discard undoes called final', async () => {
  const ed = await h.open({ config: { ...defaults, controllers: [{ ...defaults.controllers[1], inputMapName: 'GM Drums' }] } });
  assert.equal(await ed.page.locator('#saveBtn').innerText(), 'Save');
  const card = await ed.openCard(0);
  const hint = await card.locator('.map-field .hint').innerText();
  assert.match(hint, /select it on the Maps tab/);
  assert.doesNotMatch(await ed.page.locator('body').innerText(), /SD Card|Settings \u2192/);
  await card.locator('[data-act="remove"]').click();
  assert.doesNotMatch(await ed.confirmText(), /cannot be undone/);
  await ed.confirm();
  await ed.page.click('#discardBtn');
  assert.doesNotMatch(await ed.confirmText(), /cannot be undone/);
  await ed.confirm();
  assert.deepEqual(await ed.cardNames(), [defaults.controllers[1].name], 'Discard brought the removed transformer back');
  await ed.close();
});

test('latch off is offered and shown, and a held 0 on a channel is shown as it is', async () => {
  const ed = await h.open({ config: { ...defaults, chordLatchMode: 0, controllers: [{ ...defaults.controllers[1], inputChannel: 0 }] } });
  await ed.page.click('#chordEntryCard .ce-head');
  const mode = ed.page.locator('#chordEntryCard [data-field="latchMode"]');
  assert.equal(await mode.locator('option:checked').innerText(), 'Off');
  await mode.selectOption('2');
  await mode.selectOption('0');
  assert.equal((await ed.buildConfig()).chordLatchMode, 0);
  const card = await ed.openCard(0);
  assert.equal(await card.locator('[data-field="inputChannel"] option:checked').innerText(), 'Ch 0 (none)');
  await ed.close();
});

test('presets: Save as new and Overwrite store what the page shows and leave its edits unsaved, Load asks first over unsaved edits', async () => {
  const ed = await h.open({ config: defaults });
  await ed.tab('presets');
  await ed.fire('padchorus-presets', { presets: JSON.stringify([{ name: 'Gig', savedAt: 0, description: '' }]) });
  await ed.tab('transformers');
  await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Edited');
  await ed.tab('presets');
  await ed.page.click('#presetFooter [data-act="new"]');
  await ed.page.locator('#presetNameInput').fill('Late');
  await ed.page.locator('#presetNameInput').press('Enter');
  assert.equal(await ed.saveBarVisible(), true, 'the live configuration is not saved with the preset');
  assert.equal(await ed.lastSetConfig(), null);
  const presetDoc = async () => JSON.parse((await ed.sentNamed('savePreset')).pop().payload.json);
  assert.equal((await presetDoc()).controllers[0].name, 'Edited');

  await ed.tab('transformers');
  await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Edited twice');
  await ed.tab('presets');
  const gig = ed.page.locator('#presetList .pr-item').nth(0);
  await gig.locator('[data-act="overwrite"]').click();
  await ed.confirm();
  assert.equal(await ed.saveBarVisible(), true);
  assert.equal((await presetDoc()).controllers[0].name, 'Edited twice');

  await ed.tab('transformers');
  await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Unsaved');
  await ed.tab('presets');
  await ed.clearSent();
  await gig.locator('[data-act="load"]').click();
  assert.match(await ed.confirmText(), /^Load preset "Gig"\? Your unsaved changes will be lost\.$/);
  await ed.cancel();
  assert.deepEqual(await ed.sentNames(), []);
  await gig.locator('[data-act="load"]').click();
  await ed.confirm();
  assert.deepEqual(await ed.sentNamed('loadPreset'), [{ name: 'loadPreset', payload: { name: 'Gig' } }]);
  await ed.close();
});

test('names are held to the 23 bytes the engine stores, cut on a character boundary as they are typed', async () => {
  const ed = await h.open({ config: defaults });
  const name = ed.page.locator('#transformerList .tcard-name').nth(0);
  await name.fill('');
  await name.pressSequentially('Größe Größe Größe Größe');
  assert.equal(await name.inputValue(), 'Größe Größe Größe');
  await ed.page.keyboard.press('Control+s');
  const saved = (await ed.lastSetConfig()).controllers[0].name;
  assert.equal(new TextEncoder().encode(saved).length <= 23, true);
  assert.equal(saved, 'Größe Größe Größe');
  await ed.close();
});
