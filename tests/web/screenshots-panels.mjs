// Screenshots of the second-half panels (chord entry, routing, dashboard,
// maps, presets, looper, trace) with a realistic setup: every panel in the
// dark theme, chord entry, routing and maps also in light and high contrast.
//   node screenshots-panels.mjs [outDir]
import path from 'node:path';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { startHarness, readFixture } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = path.resolve(process.argv[2] || path.join(here, 'screenshots'));

const DEVICES = {
  inputs: [
    { name: 'PadChorus', online: true },
    { name: 'BopPad', online: true },
    { name: 'TD-17', online: true },
    { name: 'Keystation 49 MK3', online: false },
  ],
  outputs: [
    { name: 'PadChorus', online: true },
    { name: 'Scarlett 2i4 USB', online: true },
    { name: 'Microfreak', online: false },
  ],
};

const PRESETS = [
  { name: 'Sunday Service', savedAt: 1709650800, description: 'Keys on ch 1, BopPad strums, bass on pads 3-4' },
  { name: 'Ambient Drones', savedAt: 1714000000, description: '' },
  { name: 'Rehearsal <B-side>', savedAt: 0, description: 'Loop pedal on CC 64 & CC 67' },
];

const TRACE = [
  ['Note On', 10, 38, 96, 'BopPad'], ['Note Off', 10, 38, 0, 'BopPad'], ['CC', 1, 64, 127, 'Keystation 49 MK3'],
  ['Note On', 1, 60, 80, 'Keystation 49 MK3'], ['Note On', 1, 64, 77, 'Keystation 49 MK3'], ['Note On', 1, 67, 82, 'Keystation 49 MK3'],
  ['Note On', 10, 36, 110, 'TD-17'], ['Aftertouch', 10, 36, 40, 'TD-17'], ['Note Off', 10, 36, 0, 'TD-17'],
  ['CC', 1, 1, 42, 'Keystation 49 MK3'], ['CC', 1, 1, 57, 'Keystation 49 MK3'], ['Note On', 10, 40, 64, 'BopPad'],
];

function showcase(base) {
  const doc = JSON.parse(JSON.stringify(base));
  Object.assign(doc, {
    transposeChannel: 2, chordPassthroughEnabled: true, chordPassthroughChannel: 6, rootDetectEnabled: false,
    chordExpandEnabled: true, chordExpandCC: 1, chordLatchChannel: 5, chordDebounceMs: 30,
    looperEnabled: true, chordLoopMode: 'BOTH', frippertronicsDecay: 70, looperInputDevice: 'FCB1010', looperInputChannel: 16,
    looperControls: [
      { isCC: true, channel: 16, number: 64, action: 'RECORD_TOGGLE' },
      { isCC: true, channel: 16, number: 67, action: 'STOP' },
      { isCC: false, channel: 16, number: 48, action: 'UNDO' },
    ],
    looperDoubleTaps: [{ isCC: true, channel: 16, number: 64, action: 'CLEAR' }],
  });
  doc.controllers[0].outputDevice = 'Microfreak';
  doc.controllers[1].inputDevice = 'TD-17';
  doc.controllers[1].passthroughEnabled = true;
  doc.controllers[1].passthroughChannel = 11;
  doc.controllers[4].inputDevice = 'Keystation 49 MK3';
  return doc;
}

async function openPanel(h, theme, config) {
  const ed = await h.open({ theme, config, devices: DEVICES, viewport: { width: 1280, height: 900 } });
  return ed;
}

async function shot(ed, name) {
  await ed.page.screenshot({ path: path.join(outDir, name + '.png') });
}

await mkdir(outDir, { recursive: true });
const h = await startHarness();
try {
  const config = showcase(await readFixture('showcase-config.json'));
  for (const theme of ['dark', 'light', 'hc']) {
    const ed = await openPanel(h, theme, config);
    await ed.tab('routing');
    await ed.fire('padchorus-devices', { devices: JSON.stringify(DEVICES) });
    await shot(ed, `routing-${theme}`);
    await ed.page.evaluate(() => { document.getElementById('content').scrollTop = 10000; });
    await shot(ed, `routing-settings-${theme}`);
    await ed.tab('maps');
    await ed.page.click('.map-line:has-text("My Kit")');
    await shot(ed, `maps-user-${theme}`);
    await ed.tab('transformers');
    await ed.page.click('#chordEntryCard .ce-head');
    await shot(ed, `chord-entry-${theme}`);
    if (theme === 'dark') {
      await ed.tab('maps');
      await ed.page.click('.map-line:has-text("GM Drums")');
      await shot(ed, 'maps-builtin-dark');
      await ed.tab('dashboard');
      await shot(ed, 'dashboard-dark');
      await ed.tab('presets');
      await ed.fire('padchorus-presets', { presets: JSON.stringify(PRESETS) });
      await ed.page.click('[data-act="new"]');
      await ed.page.fill('#presetNameInput', 'Festival');
      await ed.page.click('.pr-item:nth-child(2) .pr-desc');
      await shot(ed, 'presets-dark');
      await ed.tab('looper');
      await shot(ed, 'looper-dark');
      await ed.tab('trace');
      let time = 0;
      for (const [type, channel, number, value, device] of TRACE) {
        time += 37;
        await ed.fire('padchorus-midi-trace', { type, channel, number, value, device, time });
      }
      await ed.page.click('#traceFilterBtn');
      await shot(ed, 'trace-dark');
    }
    await ed.close();
  }
} finally {
  await h.stop();
}
console.log('screenshots written to ' + outDir);
