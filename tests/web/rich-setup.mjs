// A rich setup as a musician's rig looks after a while: ten transformers, long
// ALSA device names, devices that are offline, saved presets and a full trace.
import { readFixture } from './harness.mjs';

export const LONG_INPUT = 'Keystation 49 MK3:Keystation 49 MK3 MIDI 1 20:0';
export const LONG_OUTPUT = 'Scarlett 18i20 USB:Scarlett 18i20 USB MIDI 1 24:0';

export const RICH_DEVICES = {
  inputs: [
    { name: 'PadChorus', online: true },
    { name: 'BopPad', online: true },
    { name: 'TD-17:TD-17 MIDI 1 28:0', online: true },
    { name: LONG_INPUT, online: true },
    { name: 'Keystation 49 MK3', online: false },
    { name: 'FCB1010 Foot Controller', online: false },
  ],
  outputs: [
    { name: 'PadChorus', online: true },
    { name: LONG_OUTPUT, online: true },
    { name: 'Microfreak', online: false },
  ],
};

export const RICH_PRESETS = [
  { name: 'Sunday Service', savedAt: 1709650800, description: 'Keys on ch 1, BopPad strums, bass on pads 3-4' },
  { name: 'Ambient Drones', savedAt: 1714000000, description: '' },
  { name: 'Rehearsal <B-side>', savedAt: 0, description: 'Loop pedal on CC 64 & CC 67' },
];

const TRACE_KINDS = [
  ['Note On', 10, 38, 96, 'BopPad'], ['Note Off', 10, 38, 0, 'BopPad'], ['CC', 1, 64, 127, LONG_INPUT],
  ['Note On', 1, 60, 80, LONG_INPUT], ['Note On', 16, 48, 100, ''], ['Aftertouch', 10, 36, 40, 'TD-17:TD-17 MIDI 1 28:0'],
  ['Pressure', 10, 0, 55, 'TD-17:TD-17 MIDI 1 28:0'], ['CC', 16, 67, 0, ''],
];

// A thousand records with timestamps as the engine's millisecond clock gives
// them after an hour of playing (seven digits).
export function richTrace(count = 1000) {
  const records = [];
  for (let i = 0; i < count; i++) {
    const [type, channel, number, value, device] = TRACE_KINDS[i % TRACE_KINDS.length];
    records.push({ type, channel, number, value, device, time: 3609000 + i * 37 });
  }
  return records;
}

export async function richConfig() {
  return readFixture('rich-config.json');
}

// Fills the open Trace tab with the records in one round trip.
export async function fillTrace(ed, records = richTrace()) {
  await ed.page.evaluate((list) => {
    for (const record of list) window.__bridge.fire('padchorus-midi-trace', record);
  }, records);
}

// Opens on a panel what a musician would open there. With every: true, every
// card, every advanced section and the trace filter too, so a check sees all
// of them; without it, the first three cards.
export async function openPanelContents(ed, tab, { every = false } = {}) {
  const page = ed.page;
  if (tab === 'transformers') {
    await page.click('#chordEntryCard .ce-head');
    const count = await page.locator('#transformerList .tcard').count();
    for (let i = 0; i < (every ? count : Math.min(3, count)); i++) await ed.openCard(i);
    if (every) await page.$$eval('details.advanced', (all) => all.forEach((d) => { d.open = true; }));
  } else if (tab === 'maps') {
    const user = page.locator('.map-line', { hasText: 'My Kit' });
    if (await user.count()) await user.click();
  } else if (tab === 'presets') {
    await ed.fire('padchorus-presets', { presets: JSON.stringify(RICH_PRESETS) });
  } else if (tab === 'trace') {
    await fillTrace(ed);
    if (every) await page.click('#traceFilterBtn');
  }
}

export async function openRich(h, options = {}) {
  const ed = await h.open({ config: await richConfig(), devices: RICH_DEVICES, ...options });
  return ed;
}
