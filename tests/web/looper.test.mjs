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

const trigger = (isCC, number, action) => ({ isCC, channel: 16, number, action });

async function openLooper(extra = {}, devices) {
  const ed = await h.open({ config: { ...defaults, ...extra }, devices });
  await ed.tab('looper');
  return ed;
}

const rows = (ed) => ed.page.locator('#looperRows tr[data-idx]');
const row = (ed, i) => rows(ed).nth(i);

test('with the looper off only the title and switch show, and settings are still saved', async () => {
  const ed = await openLooper({ looperEnabled: false, frippertronicsDecay: 40, looperControls: [trigger(true, 64, 'STOP')] });
  assert.equal(await ed.page.locator('#looperBody').isVisible(), false);
  assert.equal(await ed.page.locator('#panel-looper').innerText(),
    'MIDI Looper\nEnable Looper\nRecord, loop, and overdub PadChorus output in real time');
  const doc = await ed.buildConfig();
  assert.equal(doc.frippertronicsDecay, 40);
  assert.equal(doc.looperControls.length, 1);
  await ed.page.click('#panel-looper .lp-slider');
  assert.ok(await ed.page.locator('#looperBody').isVisible());
  assert.equal((await ed.buildConfig()).looperEnabled, true);
  assert.ok(await ed.saveBarVisible());
  await ed.close();
});

test('"+ Add" then CC 64, STOP and double-tap CLEAR gives the two documented rows', async () => {
  const ed = await openLooper({ looperEnabled: true });
  await ed.page.click('#looperAddBtn');
  assert.equal(await rows(ed).count(), 1);
  assert.equal(await row(ed, 0).locator('.lp-action').inputValue(), 'RECORD_TOGGLE');
  assert.equal(await row(ed, 0).locator('.lp-dtap option:checked').innerText(), '-- none --');
  await row(ed, 0).locator('.lp-type').selectOption('cc');
  await row(ed, 0).locator('.lp-number').fill('64');
  await row(ed, 0).locator('.lp-action').selectOption('STOP');
  await row(ed, 0).locator('.lp-dtap').selectOption('CLEAR');
  const doc = await ed.buildConfig();
  assert.deepEqual(doc.looperControls, [{ isCC: true, channel: 1, number: 64, action: 'STOP' }]);
  assert.deepEqual(doc.looperDoubleTaps, [{ isCC: true, channel: 1, number: 64, action: 'CLEAR' }]);
  assert.equal(await row(ed, 0).locator('.note-name').innerText(), 'CC 64');
  await row(ed, 0).locator('.lp-type').selectOption('note');
  assert.equal(await row(ed, 0).locator('.note-name').innerText(), 'E4');
  await ed.close();
});

test('double taps stay on their own pedals: shown on the trigger of that pedal, listed when no trigger has it', async () => {
  const ed = await openLooper({
    looperEnabled: true,
    looperControls: [trigger(true, 64, 'RECORD_TOGGLE'), trigger(true, 66, 'STOP')],
    looperDoubleTaps: [trigger(true, 66, 'CLEAR'), trigger(true, 99, 'UNDO')],
  });
  assert.deepEqual(await rows(ed).locator('.lp-dtap').evaluateAll((s) => s.map((e) => e.value)), ['NONE', 'CLEAR']);
  assert.match(await ed.page.locator('#looperRows .lp-stray').innerText(), /CC 99 ch 16/);
  await ed.page.click('#looperAddBtn');
  assert.equal(await row(ed, 2).locator('.lp-dtap').inputValue(), 'NONE');
  const doc = await ed.buildConfig();
  assert.deepEqual(doc.looperDoubleTaps.map((c) => [c.number, c.action]), [[66, 'CLEAR'], [99, 'UNDO']]);
  await ed.close();
});

test('a new trigger listens on the control channel the panel shows, and choosing a channel moves every trigger', async () => {
  const ed = await openLooper({ looperEnabled: true, looperInputChannel: 16, looperControls: [], looperDoubleTaps: [] });
  await ed.page.click('#looperAddBtn');
  await row(ed, 0).locator('.lp-type').selectOption('cc');
  await row(ed, 0).locator('.lp-number').fill('64');
  await row(ed, 0).locator('.lp-dtap').selectOption('CLEAR');
  let doc = await ed.buildConfig();
  assert.deepEqual([doc.looperControls[0].channel, doc.looperDoubleTaps[0].channel], [16, 16]);
  await ed.page.locator('#looperChannelSelect').selectOption('3');
  doc = await ed.buildConfig();
  assert.deepEqual([doc.looperInputChannel, doc.looperControls[0].channel, doc.looperDoubleTaps[0].channel], [3, 3, 3]);
  await ed.close();
});

test('removing the second of three triggers removes its double-tap row too', async () => {
  const ed = await openLooper({
    looperEnabled: true,
    looperControls: [trigger(true, 64, 'RECORD_TOGGLE'), trigger(true, 65, 'STOP'), trigger(false, 36, 'UNDO')],
    looperDoubleTaps: [trigger(true, 64, 'CLEAR'), trigger(true, 65, 'PANIC'), trigger(false, 36, 'NONE')],
  });
  await row(ed, 1).locator('.lp-remove').click();
  const doc = await ed.buildConfig();
  assert.deepEqual(doc.looperControls.map((c) => c.number), [64, 36]);
  assert.deepEqual(doc.looperDoubleTaps.map((c) => [c.number, c.action]), [[64, 'CLEAR'], [36, 'NONE']]);
  assert.equal(await rows(ed).count(), 2);
  await ed.close();
});

test('three triggers with one double tap show "-- none --" on the last two, and loaded channels are kept', async () => {
  const ed = await openLooper({
    looperEnabled: true,
    looperControls: [trigger(true, 64, 'RECORD_TOGGLE'), trigger(true, 65, 'STOP'), trigger(false, 36, 'UNDO')],
    looperDoubleTaps: [trigger(true, 64, 'CLEAR')],
  });
  const taps = await rows(ed).locator('.lp-dtap option:checked').allInnerTexts();
  assert.deepEqual(taps, ['Clear', '-- none --', '-- none --']);
  assert.deepEqual(await row(ed, 0).locator('.lp-action option').allInnerTexts(), [
    '-- none --', 'Record / Overdub', 'Stop', 'Clear', 'Undo', 'Transpose On / Off', 'Panic (All Notes Off)', 'Frippertronics On / Off',
  ]);
  await row(ed, 2).locator('.lp-number').fill('40');
  await row(ed, 2).locator('.lp-dtap').selectOption('UNDO');
  const doc = await ed.buildConfig();
  assert.deepEqual(doc.looperDoubleTaps, [trigger(true, 64, 'CLEAR'), { isCC: false, channel: 16, number: 40, action: 'UNDO' }]);
  assert.ok(doc.looperControls.every((c) => c.channel === 16));
  await ed.close();
});

test('settings: mode, decay, device and channel are stored, an emptied decay keeps its value, a stored device missing from the list is kept', async () => {
  const devices = { inputs: [{ name: 'PadChorus', online: true }, { name: 'Pedalboard', online: false }], outputs: [] };
  const ed = await openLooper({ looperEnabled: true, looperInputDevice: 'FCB1010', looperInputChannel: 16 }, devices);
  const device = ed.page.locator('#looperDeviceSelect');
  assert.deepEqual(await device.locator('option').allInnerTexts(), ['Any device', 'PadChorus Virtual', 'Pedalboard', 'FCB1010']);
  assert.equal(await device.inputValue(), 'FCB1010');
  assert.equal(await device.locator('option[value="Pedalboard"]').getAttribute('class'), 'dev-offline');
  assert.equal(await ed.page.locator('#looperChannelSelect').inputValue(), '16');
  assert.equal((await ed.buildConfig()).looperInputDevice, 'FCB1010');

  await ed.page.locator('[data-looper="chordLoopMode"]').selectOption('INPUT');
  const decay = ed.page.locator('[data-looper="frippertronicsDecay"]');
  await decay.fill('55');
  await decay.blur();
  assert.equal((await ed.buildConfig()).frippertronicsDecay, 55);
  await decay.fill('');
  await decay.blur();
  assert.equal(await decay.getAttribute('aria-invalid'), 'true', 'an emptied decay is marked, not saved as 0');
  assert.equal((await ed.buildConfig()).frippertronicsDecay, 55);
  await decay.fill('0');
  await decay.blur();
  await device.selectOption('');
  await ed.page.locator('#looperChannelSelect').selectOption('0');
  const doc = await ed.buildConfig();
  assert.deepEqual([doc.chordLoopMode, doc.frippertronicsDecay, doc.looperInputDevice, doc.looperInputChannel], ['INPUT', 0, '', 0]);
  await ed.close();
});

test('with "Any" control channel each trigger has its own channel, carried into its double tap; a chosen channel holds them all', async () => {
  const ed = await openLooper({ looperEnabled: true, looperInputChannel: 0, looperControls: [], looperDoubleTaps: [] });
  await ed.page.click('#looperAddBtn');
  await row(ed, 0).locator('.lp-type').selectOption('cc');
  await row(ed, 0).locator('.lp-number').fill('64');
  await row(ed, 0).locator('.lp-dtap').selectOption('CLEAR');
  const channel = row(ed, 0).locator('.lp-channel');
  assert.equal(await channel.inputValue(), '1');
  await channel.selectOption('16');
  await ed.page.keyboard.press('Control+s');
  let doc = await ed.lastSetConfig();
  assert.deepEqual([doc.looperControls[0], doc.looperDoubleTaps[0]],
    [{ isCC: true, channel: 16, number: 64, action: 'RECORD_TOGGLE' }, { isCC: true, channel: 16, number: 64, action: 'CLEAR' }]);
  await ed.page.locator('#looperChannelSelect').selectOption('5');
  assert.equal(await row(ed, 0).locator('.lp-channel').isDisabled(), true);
  assert.equal(await row(ed, 0).locator('.lp-channel').inputValue(), '5');
  await ed.close();
});
