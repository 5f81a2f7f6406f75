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

const tf = (name, actionCategory, extra = {}) => ({ name, actionCategory, inputChannel: 10, outputChannel: 3, pads: [], ...extra });
const DEVICES = {
  inputs: [{ name: 'PadChorus', online: true }, { name: 'BopPad', online: false }],
  outputs: [{ name: 'PadChorus', online: true }, { name: 'Synth', online: false }, { name: 'DAW', online: true }],
};

async function openRouting(extra = {}, devices) {
  const ed = await h.open({ config: { ...defaults, ...extra }, devices });
  await ed.tab('routing');
  return ed;
}

const picker = (ed, scope, field, tid) => ed.page.locator(
  `#routingTable select[data-scope="${scope}"][data-field="${field}"]` + (tid === undefined ? '' : `[data-tid="${tid}"]`));
const transformerIds = (ed) => ed.state(() => Shell.state.transformers.map((t) => t.id));
const opacity = (locator) => locator.evaluate((el) => getComputedStyle(el).opacity);
const cell = (ed, grid, ch) => ed.page.locator(`#${grid} .ov-cell[data-ch="${ch}"]`);
const cellLabels = (ed, grid, ch) => cell(ed, grid, ch).locator('.ov-label').allInnerTexts();

test('without a device list every picker offers only "PadChorus Virtual", inputs also "Any device"', async () => {
  const ed = await openRouting({ controllers: [tf('A', 'PADCHORUS', { passthroughEnabled: true })] });
  const pickers = ed.page.locator('#routingTable select.rt-dev');
  assert.equal(await pickers.count(), 6);
  const inputs = [0, 3];
  for (let i = 0; i < 6; i++) {
    const expected = inputs.includes(i) ? ['Any device', 'PadChorus Virtual'] : ['PadChorus Virtual'];
    assert.deepEqual(await pickers.nth(i).locator('option').allInnerTexts(), expected);
  }
  await ed.fire('padchorus-devices', { devices: JSON.stringify({ inputs: [{ name: 'Keys', online: true }] }) });
  assert.deepEqual(await picker(ed, 'global', 'chordPTDevice').locator('option').allInnerTexts(), ['PadChorus Virtual']);
  assert.deepEqual(await picker(ed, 'global', 'chordInputDevice').locator('option').allInnerTexts(), ['Any device', 'Keys', 'PadChorus Virtual']);
  await ed.close();
});

test('rows, badges and dividers follow the configuration', async () => {
  const controllers = [
    tf('Strums', 'PADCHORUS', { passthroughEnabled: true, passthroughChannel: 9 }), tf('Remap', 'NOTE_REMAP'), tf('Wheel', 'CC_STRUM'),
    tf('Router', 'CC_ROUTER'), tf('Drone', 'CHORD_MIRROR'), tf('Shapes', 'CHORD_CTRL'), tf('Convert', 'NOTE_CC_CONVERT'),
  ];
  const ed = await openRouting({ controllers });
  await ed.page.evaluate(() => { Shell.state.transformers[6].name = ''; Routing.buildOverview(); });
  const names = await ed.page.locator('#routingTable tbody .rt-name').allInnerTexts();
  const ids = await transformerIds(ed);
  assert.deepEqual(names, ['Chord Entry', '↳ chord PT', '↳ root detect', 'Strums STRUM', '↳ passthru', 'Remap REMAP',
    'Wheel CC', 'Router CC', 'Drone RANGE', 'Shapes CHORD', `T${ids[6]} N↔C`]);
  assert.equal(await ed.page.locator('#routingTable tr.rt-first').count(), 1);
  assert.equal(await ed.page.locator('#routingTable tr.rt-next').count(), 6);
  assert.equal(await picker(ed, 'transformer', 'passthroughChannel', ids[0]).inputValue(), '9');
  assert.deepEqual(await ed.page.locator('#routingTable th').allInnerTexts(), ['', 'INPUT', 'OUTPUT']);
  await ed.close();
});

test('offline devices are faded; a device missing from the list is kept and not faded', async () => {
  const controllers = [
    tf('Offline', 'PADCHORUS', { inputDevice: 'BopPad', outputDevice: 'Synth' }),
    tf('Missing', 'PADCHORUS', { outputDevice: 'Unplugged <X>' }),
  ];
  const ed = await openRouting({ controllers }, DEVICES);
  const [a, b] = await transformerIds(ed);
  const offlineOut = picker(ed, 'transformer', 'outputDevice', a);
  assert.equal(await offlineOut.inputValue(), 'Synth');
  assert.equal(await opacity(offlineOut), '0.6');
  assert.equal(await offlineOut.locator('option[value="Synth"]').getAttribute('class'), 'dev-offline');
  const firstRow = ed.page.locator('#routingTable tr.rt-first');
  assert.match(await firstRow.locator('.rt-name').getAttribute('class'), /rt-name-offline/);
  assert.equal(await firstRow.locator('td.rt-cell-offline').count(), 2);

  const missing = picker(ed, 'transformer', 'outputDevice', b);
  assert.equal(await missing.inputValue(), 'Unplugged <X>');
  assert.equal(await opacity(missing), '1');
  assert.deepEqual(await missing.locator('option').allInnerTexts(), ['PadChorus Virtual', 'Synth', 'DAW', 'Unplugged <X>']);
  assert.equal((await ed.buildConfig()).controllers[1].outputDevice, 'Unplugged <X>');

  await missing.selectOption('DAW');
  assert.equal((await ed.buildConfig()).controllers[1].outputDevice, 'DAW');
  assert.deepEqual(await picker(ed, 'transformer', 'outputDevice', b).locator('option').allInnerTexts(), ['PadChorus Virtual', 'Synth', 'DAW']);
  assert.ok(await ed.saveBarVisible());
  await ed.close();
});

test('pickers and channel selectors store global and transformer fields', async () => {
  const ed = await openRouting({ controllers: [tf('A', 'PADCHORUS')] }, DEVICES);
  const [id] = await transformerIds(ed);
  await picker(ed, 'global', 'chordPTDevice').selectOption('DAW');
  await picker(ed, 'global', 'chordChannel').selectOption('4');
  await picker(ed, 'transformer', 'inputChannel', id).selectOption('12');
  await picker(ed, 'transformer', 'outputDevice', id).focus();
  await picker(ed, 'transformer', 'outputDevice', id).selectOption('Synth');
  const doc = await ed.buildConfig();
  assert.deepEqual([doc.chordPTDevice, doc.chordChannel], ['DAW', 4]);
  assert.deepEqual([doc.controllers[0].inputChannel, doc.controllers[0].outputDevice], [12, 'Synth']);
  assert.equal(await opacity(picker(ed, 'transformer', 'outputDevice', id)), '0.6');
  assert.equal(await ed.page.evaluate(() => document.activeElement.dataset.field), 'outputDevice');
  await ed.close();
});

test('chord passthrough off fades its row and leaves it out of the overview', async () => {
  const ed = await openRouting({ chordPassthroughEnabled: false, chordPassthroughChannel: 6, rootDetectEnabled: true, rootDetectChannel: 2, controllers: [] });
  const ptCell = ed.page.locator('#routingTable tr.rt-sub').nth(0).locator('td').nth(2);
  assert.equal(await opacity(ptCell), '0.55');
  const rootCell = ed.page.locator('#routingTable tr.rt-sub').nth(1).locator('td').nth(2);
  assert.equal(await opacity(rootCell), '1');
  await ed.tab('dashboard');
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 6), []);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 2), ['Root Detect']);
  await ed.close();
});

test('the channel overview collects every label in order, each where it truly listens or sends', async () => {
  const routes = [{ inChannel: 0, inCC: 64, outCC: 64, toggle: false, outChannelMask: 0b1001 },
    { inChannel: 5, inCC: 1, outCC: 1, toggle: false, outChannelMask: 0b1000 }];
  const controllers = [
    tf('Router', 'CC_ROUTER', { inputChannel: 1, ccRoutes: routes }),
    tf('Shapes', 'CHORD_CTRL', { inputChannel: 11, outputChannel: 3 }),
    tf('Strums', 'PADCHORUS', { inputChannel: 10, outputChannel: 3, passthroughEnabled: true, passthroughChannel: 8 }),
    tf('Remap', 'NOTE_REMAP', { inputChannel: 10, outputChannel: 10 }),
    tf('Drone', 'CHORD_MIRROR', { inputChannel: 5, outputChannel: 7, passthroughEnabled: true, passthroughChannel: 9 }),
    tf('Wheel', 'CC_STRUM', { inputChannel: 1, outputChannel: 4 }),
    tf('<i>x</i>', 'NOTE_CC_CONVERT', { inputChannel: 12, outputChannel: 12 }),
  ];
  const ed = await openRouting({ chordChannel: 1, transposeChannel: 2, chordPassthroughEnabled: true, chordPassthroughChannel: 6, controllers });
  await ed.tab('dashboard');
  assert.deepEqual(await cellLabels(ed, 'overviewInputs', 1), ['Chord input', 'Wheel']);
  assert.equal(await ed.page.locator('#overviewAnyChannel').innerText(), 'On every channel: Router (CC in)');
  assert.deepEqual(await cellLabels(ed, 'overviewInputs', 2), ['Transpose input']);
  assert.deepEqual(await cellLabels(ed, 'overviewInputs', 10), ['Strums', 'Remap']);
  assert.deepEqual(await cellLabels(ed, 'overviewInputs', 5), ['Router (CC in)']);
  assert.deepEqual(await cellLabels(ed, 'overviewInputs', 12), ['<i>x</i>']);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 1), ['Router (CC out)']);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 4), ['Router (CC out)', 'Router (CC out)', 'Wheel (CC Strum)']);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 3), ['Strums Strum']);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 6), ['Chord Passthrough']);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 7), ['Drone (Chord to Range)']);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 8), ['Strums Passthrough']);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 9), []);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 10), ['Remap (Remap)']);
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 12), ['<i>x</i> (Note/CC)']);
  assert.equal(await ed.page.locator('#overviewInputs .ov-cell').count(), 16);
  assert.equal(await cell(ed, 'overviewInputs', 16).innerText(), 'CH 16');
  assert.match(await cell(ed, 'overviewInputs', 16).getAttribute('class'), /ov-empty/);
  assert.equal(await ed.page.locator('#overviewInputs i').count(), 0);
  await ed.close();
});

test('bass pads and looper playback show the PadChorus port they really play through, whatever the transformer names', async () => {
  const bass = tf('Groove', 'PADCHORUS', { outputDevice: 'Synth', outputChannel: 4,
    pads: [{ name: 'Kick', note: 36, action: 'BASS_WALKING_DIATONIC' }, { name: 'Snare', note: 38, action: 'PLAY_ALL' }] });
  const plain = tf('Chords', 'PADCHORUS', { outputDevice: 'Synth', pads: [{ name: 'Hat', note: 42, action: 'BASS_NONE' }] });
  const ed = await openRouting({ controllers: [bass, plain], looperEnabled: true, chordLoopMode: 'BOTH' }, DEVICES);
  const names = await ed.page.locator('#routingTable tbody .rt-name').allInnerTexts();
  assert.deepEqual(names.slice(3), ['Groove STRUM', '↳ bass pads', 'Chords STRUM', 'Looper playback']);
  const rows = ed.page.locator('#routingTable tbody tr');
  assert.equal(await rows.nth(4).locator('td').nth(2).innerText(), 'PadChorus Virtual Ch 4');
  assert.equal(await rows.nth(4).locator('select').count(), 0, 'the bass port cannot be picked');
  assert.equal(await rows.nth(6).locator('td').nth(2).innerText(), 'PadChorus Virtual each note on the channel it was played on');
  await ed.tab('dashboard');
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 4), ['Groove Strum', 'Groove Bass (PadChorus port)']);
  assert.equal(await ed.page.locator('#overviewLooperNote').isVisible(), true);
  await ed.close();
});

test('a looper that records only chord changes has no playback row, and neither has a looper that is off', async () => {
  for (const extra of [{ looperEnabled: true, chordLoopMode: 'INPUT' }, { looperEnabled: false }]) {
    const ed = await openRouting(extra);
    assert.equal(await ed.page.locator('#routingTable .rt-name', { hasText: 'Looper playback' }).count(), 0);
    await ed.tab('dashboard');
    assert.equal(await ed.page.locator('#overviewLooperNote').isVisible(), false);
    await ed.close();
  }
});

test('a passthrough the engine does not send (Note Remap, keyboard map) has no routing row and no overview label', async () => {
  const controllers = [
    tf('Remap', 'NOTE_REMAP', { passthroughEnabled: true, passthroughChannel: 9 }),
    tf('Keys', 'PADCHORUS', { mappingMode: 'KEYBOARD_MAP', passthroughEnabled: true, passthroughChannel: 9 }),
  ];
  const ed = await openRouting({ controllers });
  assert.equal(await ed.page.locator('#routingTable .rt-name', { hasText: 'passthru' }).count(), 0);
  await ed.tab('dashboard');
  assert.deepEqual(await cellLabels(ed, 'overviewOutputs', 9), []);
  await ed.close();
});
