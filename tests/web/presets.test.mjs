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

// 2024-03-05 12:00 UTC: Mar 5 in every time zone from UTC-11 to UTC+11.
const MAR_5 = Date.UTC(2024, 2, 5, 12) / 1000;
const LIST = [
  { name: 'Gig', savedAt: MAR_5, description: 'Main set' },
  { name: 'Old <one>', savedAt: 0, description: '' },
];

async function openPresets(list = LIST) {
  const ed = await h.open({ config: defaults });
  await ed.tab('presets');
  if (list) await ed.fire('padchorus-presets', { presets: JSON.stringify(list, null, 2) });
  await ed.clearSent();
  return ed;
}

const item = (ed, i) => ed.page.locator('#presetList .pr-item').nth(i);

test('opening the Presets tab asks for the list each time', async () => {
  const ed = await h.open({ config: defaults });
  await ed.tab('presets');
  await ed.tab('looper');
  await ed.tab('presets');
  assert.equal((await ed.sentNamed('listPresets')).length, 2);
  assert.equal(await ed.page.locator('#presetList').innerText(), 'No presets saved yet.');
  await ed.close();
});

test('the list shows names, dates only when known, and placeholders for missing descriptions', async () => {
  const ed = await openPresets();
  assert.equal(await item(ed, 0).locator('.pr-line').innerText(), 'Gig\nMar 5\n▶ Load\n↺ Overwrite\n✕');
  assert.equal(await item(ed, 0).locator('.pr-desc').innerText(), 'Main set');
  assert.equal(await item(ed, 1).locator('.pr-name').innerText(), 'Old <one>');
  assert.equal(await item(ed, 1).locator('.pr-date').count(), 0);
  assert.equal(await item(ed, 1).locator('.pr-desc').innerText(), 'Add description…');
  await ed.fire('padchorus-presets', { presets: 'garbage' });
  assert.equal(await ed.page.locator('#presetList').innerText(), 'No presets saved yet.');
  await ed.close();
});

test('save as new: an empty name is asked for, a padded name is trimmed, and the page document travels with the preset alone', async () => {
  const ed = await openPresets();
  await ed.page.click('#presetFooter [data-act="new"]');
  assert.ok(await ed.page.locator('#presetNameInput').evaluate((el) => el === document.activeElement));
  await ed.page.locator('#presetNameInput').fill('   ');
  await ed.page.locator('#presetNameInput').press('Enter');
  await ed.page.click('#presetFooter [data-act="form-ok"]');
  assert.deepEqual(await ed.sentNames(), []);
  assert.equal(await ed.page.locator('#pageNotice').innerText(), 'Type a name for the preset first.');
  assert.equal(await ed.page.locator('#presetNameInput').count(), 1);

  await ed.page.locator('#presetNameInput').fill('  Late Show ');
  await ed.page.locator('#presetNewDescInput').fill(' slow songs ');
  await ed.page.locator('#presetNewDescInput').press('Enter');
  const sent = await ed.sent();
  assert.deepEqual(sent.map((r) => r.name), ['savePreset']);
  assert.deepEqual(JSON.parse(sent[0].payload.json), await ed.buildConfig());
  assert.deepEqual({ ...sent[0].payload, json: undefined }, { name: 'Late Show', description: 'slow songs', json: undefined });
  assert.equal(await ed.saveBarVisible(), false);
  await ed.close();
});

test('Escape and the close button abandon the new-preset form', async () => {
  const ed = await openPresets();
  await ed.page.click('#presetFooter [data-act="new"]');
  await ed.page.locator('#presetNameInput').fill('Nope');
  await ed.page.locator('#presetNameInput').press('Escape');
  assert.equal(await ed.page.locator('#presetNameInput').count(), 0);
  await ed.page.click('#presetFooter [data-act="new"]');
  assert.equal(await ed.page.locator('#presetNameInput').inputValue(), '');
  await ed.page.click('#presetFooter [data-act="form-cancel"]');
  assert.equal(await ed.page.locator('#presetFooter').innerText(), '+ Save as new…');
  assert.deepEqual(await ed.sentNames(), []);
  await ed.close();
});

test('load, overwrite and delete send their requests, the last two after Confirm', async () => {
  const ed = await openPresets();
  await item(ed, 0).locator('[data-act="load"]').click();
  assert.deepEqual(await ed.sent(), [{ name: 'loadPreset', payload: { name: 'Gig' } }]);
  assert.match(await item(ed, 0).getAttribute('class'), /selected/);
  await ed.clearSent();

  await item(ed, 0).locator('[data-act="overwrite"]').click();
  assert.equal(await ed.confirmText(), 'Overwrite preset "Gig" with current settings?');
  await ed.cancel();
  await item(ed, 1).locator('[data-act="delete"]').click();
  assert.equal(await ed.confirmText(), 'Delete preset "Old <one>"?');
  await ed.cancel();
  assert.deepEqual(await ed.sentNames(), []);

  await item(ed, 0).locator('[data-act="overwrite"]').click();
  await ed.confirm();
  await item(ed, 1).locator('[data-act="delete"]').click();
  await ed.confirm();
  const sent = await ed.sent();
  assert.deepEqual(sent.map((r) => r.name), ['savePreset', 'deletePreset']);
  assert.equal(sent[0].payload.name, 'Gig');
  assert.equal(sent[0].payload.description, 'Main set');
  assert.deepEqual(JSON.parse(sent[0].payload.json), await ed.buildConfig());
  assert.deepEqual(sent[1].payload, { name: 'Old <one>' });

  await ed.fire('padchorus-presets', { presets: JSON.stringify([LIST[1]]) });
  assert.equal(await ed.state(() => Shell.state.selectedPreset), null);
  await ed.close();
});

test('description edit: Enter commits, Escape abandons, clicking elsewhere commits', async () => {
  const ed = await openPresets();
  const input = ed.page.locator('#presetDescInput');
  await item(ed, 0).locator('.pr-desc').click();
  assert.equal(await input.inputValue(), 'Main set');
  await input.fill('Changed');
  await input.press('Escape');
  assert.equal(await item(ed, 0).locator('.pr-desc').innerText(), 'Main set');
  assert.deepEqual(await ed.sentNames(), []);

  await item(ed, 1).locator('.pr-desc').click();
  await input.fill('  Blur wins  ');
  await ed.page.click('.pr-title');
  assert.deepEqual(await ed.sent(), [{ name: 'updatePresetDescription', payload: { name: 'Old <one>', description: 'Blur wins' } }]);
  assert.equal(await item(ed, 1).locator('.pr-desc').innerText(), 'Blur wins');
  await ed.clearSent();

  await item(ed, 0).locator('.pr-desc').click();
  await input.fill('Encore');
  await input.press('Enter');
  await item(ed, 0).locator('.pr-desc').click();
  await input.fill('Dropped');
  await item(ed, 0).locator('[data-act="desc-cancel"]').click();
  assert.deepEqual((await ed.sent()).map((r) => r.payload.description), ['Encore']);
  assert.equal(await item(ed, 0).locator('.pr-desc').innerText(), 'Encore');
  await ed.close();
});

test('finishing a description edit does not swallow a click on "+ Save as new…" or the typed name', async () => {
  const ed = await openPresets();
  await item(ed, 0).locator('.pr-desc').click();
  await ed.page.locator('#presetDescInput').fill('Edited');
  await ed.page.click('#presetFooter [data-act="new"]');
  assert.equal(await ed.page.locator('#presetNameInput').count(), 1);
  assert.equal(await item(ed, 0).locator('.pr-desc').innerText(), 'Edited');
  await ed.page.locator('#presetNameInput').fill('Half typed');
  await item(ed, 1).locator('[data-act="load"]').click();
  assert.equal(await ed.page.locator('#presetNameInput').inputValue(), 'Half typed');
  assert.deepEqual(await ed.sentNames(), ['updatePresetDescription', 'loadPreset']);
  await ed.close();
});

test('saving under a name that exists asks first, and names that cannot be files are refused where they are typed', async () => {
  const ed = await h.open({ config: defaults });
  await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Unsaved edit');
  await ed.tab('presets');
  await ed.fire('padchorus-presets', { presets: JSON.stringify(LIST) });
  await ed.clearSent();
  await ed.page.click('#presetFooter [data-act="new"]');
  for (const [name, said] of [['a/b', 'A preset name cannot hold "/".'], ['..', '"." and ".." cannot be preset names.']]) {
    await ed.page.locator('#presetNameInput').fill(name);
    await ed.page.keyboard.press('Enter');
    assert.equal(await ed.page.locator('#pageNotice').innerText(), said);
  }
  await ed.page.locator('#presetNameInput').fill('');
  await ed.page.keyboard.type('\u00e9'.repeat(70));
  assert.equal(await ed.page.locator('#presetNameInput').inputValue(), '\u00e9'.repeat(60));
  assert.match(await ed.page.locator('#pageNotice').innerText(), /holds at most 120 bytes/);
  assert.deepEqual(await ed.sentNames(), []);

  await ed.page.locator('#presetNameInput').fill('Gig');
  await ed.page.keyboard.press('Enter');
  assert.equal(await ed.confirmText(), 'A preset named "Gig" exists. Overwrite it with the current settings?');
  await ed.page.keyboard.press('Escape');
  assert.deepEqual(await ed.sentNames(), []);
  assert.equal(await ed.page.locator('#presetNameInput').inputValue(), 'Gig', 'Cancel keeps the form as it was');
  await ed.page.keyboard.press('Enter');
  await ed.confirm();
  assert.deepEqual(await ed.sentNames(), ['savePreset'], 'the live configuration is not saved with the preset');
  assert.equal(JSON.parse((await ed.sentNamed('savePreset'))[0].payload.json).controllers[0].name, 'Unsaved edit');
  assert.equal(await ed.saveBarVisible(), true, 'the edit is still unsaved');
  await ed.fire('padchorus-request-failed', { request: 'savePreset', error: 'Preset "Gig" was not saved: the file could not be written in the presets folder.' });
  assert.match(await ed.page.locator('#pageNotice').innerText(), /^Preset "Gig" was not saved/);
  await ed.close();
});
