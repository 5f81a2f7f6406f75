import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, readFixture } from './harness.mjs';

let h;
let ed;
let defaultConfig;
before(async () => {
  h = await startHarness();
  defaultConfig = await readFixture('default-config.json');
  ed = await h.open();
});
after(async () => {
  await ed.close();
  await h.stop();
});

function controller(fields) {
  return Object.assign({ name: 'C', inputChannel: 10, outputChannel: 3, actionCategory: 'PADCHORUS', pads: [] }, fields);
}

async function roundTrip(doc) {
  await ed.loadConfig(doc);
  return ed.buildConfig();
}

describe('pads', () => {
  test('a numbered position action is written as POSITION with its number and read back the same', async () => {
    const doc = { controllers: [controller({ pads: [{ name: 'P', note: 40, action: 'POSITION', position: 3, alternate: 2 }] })] };
    await ed.loadConfig(doc);
    assert.equal(await ed.state(() => Shell.state.transformers[0].pads[0].action), 'POSITION_3');
    const pad = (await ed.buildConfig()).controllers[0].pads[0];
    assert.equal(pad.action, 'POSITION');
    assert.equal(pad.position, 3);
    assert.equal(pad.alternate, 2);
  });

  test('pad actions, octaves and missing values convert both ways', async () => {
    const cases = [
      // stored pad, page pad fields, written pad fields
      [{ action: 'POSITION', position: 0 }, { action: 'POSITION' }, { action: 'POSITION', position: 0 }],
      [{}, { action: '', alternate: 1, octave: '0', name: 'Pad', note: 0 }, { action: 'POSITION', position: 0, octave: 'NONE' }],
      [{ action: 'BASS_PEDAL', position: 5, octave: 'DOWN_2' }, { action: 'BASS_PEDAL', octave: '-2' }, { action: 'BASS_PEDAL', position: 5, octave: 'DOWN_2' }],
      [{ octave: 'UP_1' }, { octave: '+1' }, { octave: 'UP_1' }],
      [{ octave: 'DOWN_1' }, { octave: '-1' }, { octave: 'DOWN_1' }],
      [{ octave: 'UP_2', skipPct: 30 }, { octave: '+2', octaveProbability: 30 }, { octave: 'UP_2', octaveProbability: 30 }],
      [{ octaveProbability: 12, skipPct: 30, minVelocity: 9, approachThreshold: 20 },
        { octaveProbability: 12, minVelocity: 9, approachThreshold: 20 }, { octaveProbability: 12, minVelocity: 9, approachThreshold: 20 }],
    ];
    for (const [stored, page, written] of cases) {
      await ed.loadConfig({ controllers: [controller({ pads: [stored] })] });
      const held = await ed.state(() => Shell.state.transformers[0].pads[0]);
      for (const [k, v] of Object.entries(page)) assert.equal(held[k], v, `${JSON.stringify(stored)} page ${k}`);
      const out = (await ed.buildConfig()).controllers[0].pads[0];
      assert.deepEqual(Object.keys(out), ['name', 'note', 'action', 'position', 'alternate', 'octave', 'octaveProbability', 'minVelocity', 'approachThreshold']);
      for (const [k, v] of Object.entries(written)) assert.equal(out[k], v, `${JSON.stringify(stored)} written ${k}`);
    }
  });
});

describe('global settings', () => {
  test('numbers held as 0 are written as 0, not as their defaults', async () => {
    const zeros = { chordLatchCC: 0, chordLatchMode: 0, rootDetectOctave: 0, chordInputMaxNote: 0, transposeChannel: 0, strumDelayMs: 0 };
    const out = await roundTrip(zeros);
    for (const [k, v] of Object.entries(zeros)) assert.equal(out[k], v, k);
  });

  test('a document without bass leaves the bass lengths as they were and the next save writes them inside bass', async () => {
    await ed.loadConfig({ bass: { enabled: true, outputChannel: 7, octave: -2, noteDurationMs: 700, pedalDurationMs: 6000 } });
    const out = await roundTrip({ chordChannel: 3 });
    assert.deepEqual(out.bass, { enabled: true, outputChannel: 7, octave: -2, noteDurationMs: 700, pedalDurationMs: 6000 });
    assert.equal(out.chordChannel, 3);
  });

  test('settings the page does not edit survive a save', async () => {
    const doc = {
      sustainPassthroughEnabled: true, sustainPassthroughChannels: 4660, chordPTDevice: 'Synth A', transposeInputDevice: 'Keys',
      boppadPassthrough: { enabled: true, outputChannel: 9 },
      chordOutput: { enabled: true, outputChannel: 11, silenceGateMs: 1200 },
      ccStrum: { enabled: true, inputChannel: 4, ccNumber: 74, noteDurationMs: 150 },
    };
    const out = await roundTrip(doc);
    for (const [k, v] of Object.entries(doc)) assert.deepEqual(out[k], v, k);
  });

  test('empty device names stay empty: any device', async () => {
    const out = await roundTrip({ chordInputDevice: '', chordPTDevice: '', rootDetectDevice: '', transposeInputDevice: '' });
    assert.equal(out.chordInputDevice, '');
    assert.equal(out.chordPTDevice, '');
    assert.equal(out.rootDetectDevice, '');
    assert.equal(out.transposeInputDevice, '');
  });
});

describe('looper', () => {
  test('looper rows are written as held: a double tap keeps its own pedal and none are added', async () => {
    const out = await roundTrip({
      looperEnabled: true, chordLoopMode: 'BOTH', frippertronicsDecay: 60, looperInputDevice: 'Pedal', looperInputChannel: 5,
      looperControls: [
        { isCC: true, channel: 2, number: 64, action: 'RECORD_TOGGLE' },
        { isCC: false, channel: 10, number: 36, action: 'STOP' },
        { channel: 10, number: 38 },
      ],
      looperDoubleTaps: [{ isCC: true, channel: 2, number: 64, action: 'CLEAR' }],
    });
    assert.deepEqual(out.looperControls, [
      { isCC: true, channel: 2, number: 64, action: 'RECORD_TOGGLE' },
      { isCC: false, channel: 10, number: 36, action: 'STOP' },
      { isCC: false, channel: 10, number: 38, action: 'RECORD_TOGGLE' },
    ]);
    assert.deepEqual(out.looperDoubleTaps, [{ isCC: true, channel: 2, number: 64, action: 'CLEAR' }]);
    assert.equal(out.looperEnabled, true);
    assert.equal(out.chordLoopMode, 'BOTH');
    assert.equal(out.frippertronicsDecay, 60);
    assert.equal(out.looperInputDevice, 'Pedal');
    assert.equal(out.looperInputChannel, 5);
  });

  test('looper settings absent from a document are reset, not kept', async () => {
    await ed.loadConfig({ looperEnabled: true, chordLoopMode: 'INPUT', looperControls: [{ number: 1 }] });
    const out = await roundTrip({});
    assert.equal(out.looperEnabled, false);
    assert.equal(out.chordLoopMode, 'OUTPUT');
    assert.deepEqual(out.looperControls, []);
    assert.deepEqual(out.looperDoubleTaps, []);
  });
});

describe('controllers', () => {
  test('a Note Remap folds its connections into pads and writes them back as connections', async () => {
    const out = await roundTrip({
      controllers: [controller({
        actionCategory: 'NOTE_REMAP',
        connections: [{ inNote: 36, outNote: 38, minVelocity: 10 }, { inNote: 40, outNote: 42 }],
        pads: [{ name: 'Kick', note: 36, action: 'POSITION', minVelocity: 99 }],
      })],
    });
    const pads = await ed.state(() => Shell.state.transformers[0].pads.map((p) => [p.name, p.note, p.remapNote, p.remapMinVelocity]));
    assert.deepEqual(pads, [['Kick', 36, 38, 10], ['E2', 40, 42, 0]]);
    assert.deepEqual(await ed.state(() => Shell.state.transformers[0].connections), []);
    assert.deepEqual(out.controllers[0].connections, [{ inNote: 36, outNote: 38, minVelocity: 10 }, { inNote: 40, outNote: 42, minVelocity: 0 }]);
    assert.deepEqual(out.controllers[0].pads.map((p) => [p.name, p.minVelocity]), [['Kick', 99]], 'a row made for a connection is no pad');
  });

  test('two connections of one input note both survive, and pads keep their own minimum velocity', async () => {
    await ed.loadConfig({
      controllers: [controller({
        actionCategory: 'NOTE_REMAP',
        connections: [{ inNote: 36, outNote: 38 }, { inNote: 36, outNote: 49, minVelocity: 5 }],
        pads: [{ name: 'A', note: 36 }, { name: 'B', note: 37, minVelocity: 50 }],
      })],
    });
    const pads = await ed.state(() => Shell.state.transformers[0].pads.map((p) => [p.name, p.remapNote, p.remapMinVelocity, p.minVelocity]));
    assert.deepEqual(pads, [['A', 38, 0, 0], ['B', null, 0, 50], ['C2', 49, 5, 0]]);
    assert.deepEqual((await ed.buildConfig()).controllers[0].connections,
      [{ inNote: 36, outNote: 38, minVelocity: 0 }, { inNote: 36, outNote: 49, minVelocity: 5 }]);
  });

  test('other types keep their connections with their minimum velocity', async () => {
    const out = await roundTrip({ controllers: [controller({ connections: [{ inNote: 1, outNote: 2, minVelocity: 3 }] })] });
    assert.deepEqual(out.controllers[0].connections, [{ inNote: 1, outNote: 2, minVelocity: 3 }]);
  });

  test('a BASS controller loads as a Strummer with the PadChorus Actions output map', async () => {
    const out = await roundTrip({ controllers: [controller({ actionCategory: 'BASS' })] });
    assert.equal(await ed.state(() => Shell.state.transformers[0].actionCategory), 'PADCHORUS');
    assert.equal(out.controllers[0].actionCategory, 'PADCHORUS');
    assert.equal(out.controllers[0].outputMapName, 'PadChorus Actions');
  });

  test('output map names come from outputMapName, then noteMapName, then the Strummer default', async () => {
    const out = await roundTrip({
      controllers: [
        controller({ outputMapName: 'Kit', noteMapName: 'Old' }),
        controller({ noteMapName: 'Old', actionCategory: 'NOTE_REMAP' }),
        controller({ actionCategory: 'NOTE_REMAP' }),
        controller({}),
      ],
    });
    assert.deepEqual(out.controllers.map((c) => c.outputMapName), ['Kit', 'Old', '', 'PadChorus Actions']);
  });

  test('missing controller fields take their defaults on reading and writing', async () => {
    const out = (await roundTrip({ controllers: [{}] })).controllers[0];
    assert.deepEqual(out, {
      name: 'Controller', inputChannel: 10, outputChannel: 3, durationMode: 'PASSTHROUGH', mappingMode: 'DRUM_MAP',
      actionCategory: 'PADCHORUS', enabled: true, repeatOctaves: false, splitNote: 0, splitLowChord: true,
      zoneCC: 0, zoneThresh: [1, 32, 95, 127], aftertouch: 'OFF', inputMapName: '',
      outputMapName: 'PadChorus Actions', ccNumber: 1, ccNoteDurationMs: 80, bassPhraseTimeoutMs: 800, strumVolumeCC: 0,
      passthroughEnabled: false, passthroughChannel: 5, inputDevice: 'PadChorus', outputDevice: 'PadChorus',
      passthroughDevice: 'PadChorus', noteRangeMin: 0, noteRangeMax: 127, ccRoutes: [], noteToCCRules: [],
      ccToNoteRules: [], connections: [], pads: [],
    });
  });

  test('stored controller values survive a round trip, and each type writes only its own rules', async () => {
    const stored = {
      name: 'Router', inputChannel: 4, outputChannel: 9, durationMode: 'GATE', mappingMode: 'KEYBOARD_MAP',
      actionCategory: 'CC_ROUTER', enabled: false, repeatOctaves: true, splitNote: 60, splitLowChord: false,
      shareChordChannel: true, zoneCC: 21, zoneThresh: [2, 40, 80, 120], aftertouch: 'CHORD_CHANNEL',
      inputMapName: 'In', outputMapName: 'Out', ccNumber: 7, ccNoteDurationMs: 90, bassPhraseTimeoutMs: 1200,
      strumVolumeCC: 11, passthroughEnabled: true, passthroughChannel: 8, inputDevice: 'A', outputDevice: 'B',
      passthroughDevice: 'C', noteRangeMin: 20, noteRangeMax: 100,
      ccRoutes: [{ inChannel: 2, inCC: 64 }], noteToCCRules: [{ inNote: 1 }], ccToNoteRules: [{ inCC: 2 }],
      connections: [], pads: [],
    };
    const out = (await roundTrip({ controllers: [stored] })).controllers[0];
    const expected = Object.assign({}, stored, {
      aftertouch: 'CHORD_CHANNEL',
      ccRoutes: [{ inChannel: 2, inCC: 64, outCC: 64, toggle: false, outChannelMask: 0 }],
      noteToCCRules: [], ccToNoteRules: [],
    });
    for (const [k, v] of Object.entries(expected)) assert.deepEqual(out[k], v, k);
    assert.equal(await ed.state(() => Shell.state.transformers[0].controller), 'boppad');

    const convert = (await roundTrip({ controllers: [Object.assign({}, stored, { actionCategory: 'NOTE_CC_CONVERT' })] })).controllers[0];
    assert.deepEqual(convert.ccRoutes, []);
    assert.deepEqual(convert.noteToCCRules, [{ inNote: 1, outCC: 0, outValue: 255 }]);
    assert.deepEqual(convert.ccToNoteRules, [{ inCC: 2, volumeCC: 0, durationMs: 80 }]);
  });

  test('the hardware kind comes from the input map, the zone CC or the mapping mode', async () => {
    await ed.loadConfig({
      controllers: [
        controller({ inputMapName: 'Keyboard', zoneCC: 20 }),
        controller({ inputMapName: 'BopPad' }),
        controller({ zoneCC: 5, mappingMode: 'KEYBOARD_MAP' }),
        controller({ mappingMode: 'KEYBOARD_MAP' }),
        controller({ inputMapName: 'GM Drums' }),
      ],
    });
    assert.deepEqual(await ed.state(() => Shell.state.transformers.map((t) => t.controller)), ['keyboard', 'boppad', 'boppad', 'keyboard', 'custom']);
  });

  test('every loaded transformer gets a new id, and a document without controllers keeps the list', async () => {
    await ed.loadConfig(defaultConfig);
    const first = await ed.state(() => Shell.state.transformers.map((t) => t.id));
    await ed.loadConfig(defaultConfig);
    const second = await ed.state(() => Shell.state.transformers.map((t) => t.id));
    assert.equal(new Set(first.concat(second)).size, 4);
    await ed.loadConfig({ chordChannel: 2 });
    assert.deepEqual(await ed.state(() => Shell.state.transformers.map((t) => t.id)), second);
  });
});

describe('note maps', () => {
  test('user maps are read with defaults and written without the built-in maps', async () => {
    const out = await roundTrip({
      noteMaps: [{ name: 'Kit', role: 'input', entries: [{ note: 36, label: 'Kick' }, { note: 38 }] }, { entries: [{}] }],
    });
    assert.deepEqual(out.noteMaps, [
      { name: 'Kit', role: 'input', entries: [{ note: 36, label: 'Kick' }, { note: 38, label: '' }] },
      { name: 'Map', role: 'output', entries: [{ note: 0, label: '' }] },
    ]);
    assert.equal(await ed.state(() => Shell.state.noteMaps.every((m) => m.builtin === false)), true);
    assert.deepEqual((await roundTrip({})).noteMaps, []);
  });
});

describe('applying a document', () => {
  test('keeps a copy as the last saved configuration and clears unsaved changes', async () => {
    await ed.page.evaluate(() => Shell.markDirty());
    await ed.loadConfig(defaultConfig);
    assert.equal(await ed.saveBarVisible(), false);
    assert.deepEqual(await ed.state(() => Shell.state.lastSavedConfig), defaultConfig);
    assert.equal(await ed.state(() => Shell.state.dirty), false);
  });
});
