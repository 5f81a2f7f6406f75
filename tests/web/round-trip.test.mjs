// A configuration loaded into the page and saved untouched must come back to the program
// with the same meaning: the program's own reader compares the two (native.mjs).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness } from './harness.mjs';
import { nativeWritten, nativeDifferences } from './native.mjs';

let h;
before(async () => { h = await startHarness(); });
after(() => h.stop());

const pad = (name, note, action, extra = {}) => ({ name, note, action, position: 0, alternate: 1, ...extra });

const strummer = (extra = {}) => ({
  name: 'Kit', inputChannel: 10, outputChannel: 3, actionCategory: 'PADCHORUS', durationMode: 'GATE',
  outputMapName: 'PadChorus Actions',
  pads: [pad('Snare', 38, 'POSITION', { position: 3 }), pad('Kick', 36, 'BASS_ROOT', { octave: 'DOWN_1' }),
    pad('Hat', 42, 'UPSTROKE_ALL', { alternate: 0, octaveProbability: 40, minVelocity: 20, approachThreshold: 64 })],
  ...extra,
});

const looperRow = (isCC, channel, number, action) => ({ isCC, channel, number, action });

function fullTables() {
  const controllers = [];
  controllers.push(strummer({
    name: 'Full Kit',
    pads: Array.from({ length: 32 }, (_, i) => pad('P' + i, 30 + i, i % 2 ? 'POSITION' : 'PLAY_ALL', { position: i % 2 ? 1 + (i % 6) : 0 })),
  }));
  controllers.push({
    name: 'Router', actionCategory: 'CC_ROUTER', inputChannel: 0, outputChannel: 5,
    ccRoutes: Array.from({ length: 8 }, (_, i) => ({ inChannel: i, inCC: 20 + i, outCC: 40 + i, toggle: i % 2 === 0, outChannelMask: 1 << i })),
  });
  controllers.push({
    name: 'Convert', actionCategory: 'NOTE_CC_CONVERT', inputChannel: 9, outputChannel: 9,
    noteToCCRules: Array.from({ length: 48 }, (_, i) => ({ inNote: 40 + i, outCC: i, outValue: i % 3 ? 127 : 255 })),
    ccToNoteRules: Array.from({ length: 8 }, (_, i) => ({ inCC: 70 + i, volumeCC: i, durationMs: 50 * (i + 1) })),
  });
  while (controllers.length < 10) controllers.push(strummer({ name: 'Kit ' + controllers.length, inputChannel: controllers.length + 1 }));
  return {
    controllers,
    noteMaps: Array.from({ length: 16 }, (_, i) => ({
      name: 'Map ' + i, role: ['input', 'output', 'both'][i % 3],
      entries: Array.from({ length: i === 0 ? 128 : 2 }, (_, n) => ({ note: n, label: 'N' + n })),
    })),
    looperEnabled: true,
    looperControls: Array.from({ length: 8 }, (_, i) => looperRow(true, 16, 60 + i, 'STOP')),
    looperDoubleTaps: Array.from({ length: 8 }, (_, i) => looperRow(false, 2, 80 + i, 'CLEAR')),
  };
}

const DOCUMENTS = [
  ['an empty document', {}],
  ['latch off', { chordLatchMode: 0 }],
  ['momentary latch on its own channel', { chordLatchMode: 2, chordLatchCC: 64, chordLatchChannel: 16 }],
  ['numbers that are zero', {
    chordChannel: 0, strumDelayMs: 0, noteDurationMs: 0, expressiveSafetyGateMs: 0, chordLatchCC: 0,
    chordExpandCC: 0, chordInputMaxNote: 0, rootDetectCCChannel: 0, rootDetectChannel: 0, rootDetectOctave: 0,
    chordPassthroughChannel: 0, chordDebounceMs: 0,
  }],
  ['every input on any device', {
    chordInputDevice: '', chordPTDevice: '', rootDetectDevice: '', transposeInputDevice: '', looperInputDevice: '',
    controllers: [strummer({ inputDevice: '', passthroughDevice: '' })],
  }],
  ['looper double taps on their own pedals', {
    looperEnabled: true, looperInputChannel: 16,
    looperControls: [looperRow(true, 1, 64, 'RECORD_TOGGLE'), looperRow(false, 10, 36, 'STOP')],
    looperDoubleTaps: [looperRow(true, 1, 65, 'CLEAR'), looperRow(true, 16, 67, 'UNDO'), looperRow(false, 10, 38, 'PANIC')],
  }],
  ['velocity-layered note remaps', {
    controllers: [{
      name: 'Layers', actionCategory: 'NOTE_REMAP', inputChannel: 10, outputChannel: 10,
      pads: [pad('Snare', 38, 'POSITION')],
      connections: [{ inNote: 38, outNote: 40, minVelocity: 100 }, { inNote: 38, outNote: 38, minVelocity: 0 },
        { inNote: 36, outNote: 0, minVelocity: 0 }, { inNote: 0, outNote: 12, minVelocity: 5 }],
    }],
  }],
  ['input and output channel 0', { controllers: [strummer({ inputChannel: 0, outputChannel: 0 })] }],
  ['channels beyond 16', { controllers: [strummer({ inputChannel: 17, outputChannel: 17 })], chordChannel: 17 }],
  ['full tables', fullTables()],
  ['legacy keys', {
    configVersion: 3,
    bass: { enabled: true, outputChannel: 7, noteDurationMs: 900, pedalDurationMs: 7000 },
    controllers: [{ name: 'Old', actionCategory: 'BASS', noteMapName: 'Drums', bassOctave: -2,
      pads: [{ name: 'Low', note: 35, action: 'BASS_APPROACH', skipPct: 30 }] }],
  }],
  ['every transformer kind', {
    controllers: [
      strummer({ passthroughEnabled: true, passthroughChannel: 12, zoneCC: 16, zoneThresh: [2, 40, 80, 120], aftertouch: 'CHORD_CHANNEL' }),
      { name: 'Keys', actionCategory: 'PADCHORUS', mappingMode: 'KEYBOARD_MAP', repeatOctaves: true, splitNote: 60, splitLowChord: false,
        pads: [pad('C', 0, 'DOWN'), pad('D', 2, 'UP', { octave: 'UP_2' })] },
      { name: 'Mirror', actionCategory: 'CHORD_MIRROR', outputChannel: 8, durationMode: 'EXPRESSIVE' },
      { name: 'CC Strum', actionCategory: 'CC_STRUM', ccNumber: 7, ccNoteDurationMs: 300, strumVolumeCC: 11 },
      { name: 'Chords', actionCategory: 'CHORD_CTRL', pads: [pad('Maj', 48, 'CHORD_MAJOR'), pad('Min', 50, 'CHORD_MIN7')] },
      { name: 'Off', actionCategory: 'PADCHORUS', enabled: false, noteRangeMin: 20, noteRangeMax: 90, bassPhraseTimeoutMs: 1500 },
    ],
    bass: { noteDurationMs: 1200, pedalDurationMs: 9000 },
  }],
];

// The one difference allowed: a Strummer without an output map is shown, and saved, with
// the built-in action list it always plays from. The engine never reads map names.
const STRUMMER_MAP_NAMED = /^controllers\[\d+\]\.outputMapName: expected "", got "PadChorus Actions"$/;

async function meaningChanges(written, payload) {
  return (await nativeDifferences(written, payload)).filter((line) => !STRUMMER_MAP_NAMED.test(line));
}

async function saveUntouched(ed) {
  await ed.page.locator('body').press('Control+s');
  const saves = await ed.sentNamed('setConfig');
  assert.equal(saves.length, 1, 'Ctrl+S sends the configuration');
  return saves[0].payload.json;
}

for (const [label, doc] of DOCUMENTS) {
  test(`a configuration with ${label} comes back unchanged from an untouched save`, async () => {
    const written = await nativeWritten(doc);
    const ed = await h.open();
    await ed.fire('padchorus-config', { config: written });
    const payload = await saveUntouched(ed);
    assert.deepEqual(await meaningChanges(written, payload), []);
    await ed.page.click('#exportBtn');
    const exported = await ed.sentNamed('exportConfig');
    assert.deepEqual(await meaningChanges(written, exported[0].payload.json), [], 'the exported file reads back the same');
    assert.deepEqual(ed.pageErrors, []);
    await ed.close();
  });
}
