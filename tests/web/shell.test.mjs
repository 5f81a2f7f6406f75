import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { useHarness, VERSION, PAGE_FILE } from './harness.mjs';

const h = useHarness();

const PALETTES = {
  dark: { '--bg': '#0e0f11', '--bg2': '#15171a', '--bg3': '#1c1f23', '--border': '#333640', '--border2': '#3a3d44',
    '--text': '#e8eaed', '--text2': '#9aa0aa', '--text3': '#8a90a0', '--accent': '#e8673a', '--accent2': '#f0a070',
    '--green': '#4caf82', '--red': '#e05555', '--danger': '#e05555', '--blue': '#5b8fe8', '--yellow': '#d4a843' },
  light: { '--bg': '#ffffff', '--bg2': '#f0f2f5', '--bg3': '#e2e5ea', '--border': '#9098a8', '--border2': '#687080',
    '--text': '#080a0e', '--text2': '#181c26', '--text3': '#222834', '--accent': '#b04318', '--accent2': '#b04318',
    '--green': '#1e6040', '--red': '#b02020', '--danger': '#b02020', '--blue': '#1a4a90', '--yellow': '#806010' },
  hc: { '--bg': '#000000', '--bg2': '#0d0d0d', '--bg3': '#141414', '--border': '#3a3a3a', '--border2': '#2a2a2a',
    '--text': '#ffffff', '--text2': '#ffffff', '--text3': '#cccccc', '--accent': '#ffdd00', '--accent2': '#ffcc00',
    '--green': '#00ff88', '--red': '#ff4444', '--danger': '#ff4444', '--blue': '#44aaff', '--yellow': '#ffdd00' },
};

// What the page must send for the native writer's default document.
function expectedDefaultSave() {
  const pad = (name, note, action, position, alternate) => ({
    name, note, action, position, alternate, octave: 'NONE', octaveProbability: 0, minVelocity: 0, approachThreshold: 0,
  });
  const controller = (name, inputChannel, outputChannel, mappingMode, pads) => ({
    name, inputChannel, outputChannel, durationMode: 'PASSTHROUGH', mappingMode, actionCategory: 'PADCHORUS', enabled: true,
    repeatOctaves: false, splitNote: 0, splitLowChord: true, zoneCC: 0, zoneThresh: [1, 30, 64, 95],
    aftertouch: 'OFF', inputMapName: '', outputMapName: 'PadChorus Actions', ccNumber: 1, ccNoteDurationMs: 80,
    bassPhraseTimeoutMs: 800, strumVolumeCC: 0, passthroughEnabled: false, passthroughChannel: 5,
    inputDevice: 'PadChorus', outputDevice: 'PadChorus', passthroughDevice: 'PadChorus', noteRangeMin: 0, noteRangeMax: 127,
    ccRoutes: [], noteToCCRules: [], ccToNoteRules: [], connections: [], pads,
  });
  return {
    configVersion: 1, chordChannel: 1, transposeChannel: 0, chordLatchMode: 1, chordLatchCC: 69, chordLatchChannel: 0,
    chordPassthroughEnabled: false, chordPassthroughChannel: 3, sustainPassthroughEnabled: false,
    sustainPassthroughChannels: 0, chordDebounceMs: 0, chordExpandEnabled: false, chordExpandCC: 1,
    chordExpandLiveUpdate: false, chordInputMinNote: 0, chordInputMaxNote: 127, chordInputOctaveShift: 0,
    rootDetectEnabled: false, rootDetectChannel: 2, rootDetectOctave: 2, rootDetectCCEnabled: false, rootDetectCC: 0,
    rootDetectCCChannel: 1, chordInputDevice: 'PadChorus', transposeInputDevice: '', chordPTDevice: 'PadChorus',
    rootDetectDevice: 'PadChorus', strumDelayMs: 50, noteDurationMs: 80, expressiveSafetyGateMs: 3000,
    bass: { enabled: false, outputChannel: 4, octave: -1, noteDurationMs: 500, pedalDurationMs: 5000 },
    looperEnabled: false, chordLoopMode: 'OUTPUT', frippertronicsDecay: 0, looperInputDevice: '', looperInputChannel: 0,
    looperControls: [], looperDoubleTaps: [], noteMaps: [],
    controllers: [
      controller('Strumming Keyboard', 2, 2, 'KEYBOARD_MAP', [
        pad('C4', 60, 'POSITION', 1, 1), pad('D4', 62, 'POSITION', 2, 2), pad('E4', 64, 'POSITION', 3, 3),
        pad('F4', 65, 'POSITION', 4, 4), pad('G4', 67, 'POSITION', 5, 5), pad('A4', 69, 'POSITION', 6, 6),
        pad('B4', 71, 'POSITION', 7, 7), pad('C#4', 61, 'UP', 0, 0), pad('D#4', 63, 'DOWN', 0, 0),
        pad('F#4', 66, 'RANDOM', 0, 0), pad('G#4', 68, 'PLAY_ALL', 0, 0), pad('A#4', 70, 'UPSTROKE_ALL', 0, 0)]),
      controller('Generic eDrums', 10, 3, 'DRUM_MAP', [
        pad('Kick', 36, 'DOWNSTROKE_ALL', 0, 0), pad('Snare', 38, 'UPSTROKE_ALL', 0, 0), pad('Closed HH', 42, 'POSITION', 1, 1)]),
    ],
  };
}

describe('page resources', () => {
  test('the logo is a 1024 x 1024 8-bit RGB PNG', async () => {
    const png = await readFile(new URL('../../web/icon.png', import.meta.url));
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.equal(png.toString('latin1', 12, 16), 'IHDR');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20), png[24], png[25]], [1024, 1024, 8, 2]);
  });

  test('holds the version placeholder exactly once, after the v in the header', async () => {
    const html = await readFile(PAGE_FILE, 'utf8');
    assert.equal(html.split('__PADCHORUS_VERSION__').length, 2);
    const header = html.slice(html.indexOf('<header'), html.indexOf('</header>'));
    assert.match(header, />v__PADCHORUS_VERSION__</);
    assert.ok(!html.startsWith('\uFEFF'), 'no byte-order mark');
  });
});

describe('loading and saving', () => {
  test('a fresh page asks for the configuration and then the device list, and shows the empty state', async () => {
    const ed = await h.open();
    assert.deepEqual(await ed.sentNames(), ['getConfig', 'getMidiDevices']);
    assert.equal(await ed.page.title(), 'PadChorus Config');
    assert.equal(await ed.page.locator('.topbar .version').textContent(), 'v' + VERSION);
    assert.match(await ed.page.locator('#transformerList').innerText(), /No transformers configured\.\s+Click "\+ Add Transformer" to create one\./);
    assert.equal(await ed.page.locator('.tab.active').textContent(), 'Transformers');
    assert.equal(await ed.saveBarVisible(), false);
    assert.deepEqual(ed.pageErrors, []);
    await ed.close();
  });

  test('the default document renders both default transformers with their subtitles', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    assert.deepEqual(await ed.cardNames(), ['Strumming Keyboard', 'Generic eDrums']);
    const subtitles = await ed.page.$$eval('.tcard-sub', (els) => els.map((e) => e.textContent));
    assert.deepEqual(subtitles, ['Ch 2 \u2192 Ch 2 \u00B7 12/12 mapped', 'Ch 10 \u2192 Ch 3 \u00B7 3/3 mapped']);
    assert.equal(await ed.saveBarVisible(), false);
    await ed.close();
  });

  test('Save sends the whole document and hides the save bar', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.page.evaluate(() => Shell.markDirty());
    assert.equal(await ed.saveBarVisible(), true);
    await ed.clearSent();
    await ed.page.click('#saveBtn');
    const saves = await ed.sentNamed('setConfig');
    assert.equal(saves.length, 1);
    assert.ok(!saves[0].payload.json.includes('\n'), 'compact JSON');
    assert.deepEqual(JSON.parse(saves[0].payload.json), expectedDefaultSave());
    assert.equal(await ed.saveBarVisible(), false);
    await ed.close();
  });

  test('Discard asks first; Cancel keeps the edit, Confirm restores the last saved state', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Renamed');
    assert.equal(await ed.saveBarVisible(), true);
    await ed.page.click('#discardBtn');
    assert.equal(await ed.confirmText(), 'Discard unsaved changes and go back to the last saved settings?');
    await ed.cancel();
    assert.equal((await ed.cardNames())[0], 'Renamed');
    assert.equal(await ed.saveBarVisible(), true);
    await ed.page.click('#discardBtn');
    await ed.confirm();
    assert.equal((await ed.cardNames())[0], 'Strumming Keyboard');
    assert.equal(await ed.saveBarVisible(), false);
    await ed.close();
  });

  test('Escape answers the confirmation dialog with Cancel', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Renamed');
    await ed.page.click('#discardBtn');
    await ed.page.keyboard.press('Escape');
    assert.equal(await ed.confirmText(), null);
    assert.equal((await ed.cardNames())[0], 'Renamed');
    await ed.close();
  });

  test('Discard before any configuration arrived asks the engine again', async () => {
    const ed = await h.open();
    await ed.page.click('#addTransformerBtn');
    await ed.clearSent();
    await ed.page.click('#discardBtn');
    await ed.confirm();
    assert.deepEqual(await ed.sentNames(), ['getConfig']);
    await ed.close();
  });

  test('unparsable payloads are ignored and keep the page as it was', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.fire('padchorus-config', { config: '{not json' });
    await ed.fire('padchorus-config', {});
    await ed.fire('padchorus-devices', { devices: '[broken' });
    assert.deepEqual(await ed.cardNames(), ['Strumming Keyboard', 'Generic eDrums']);
    assert.deepEqual(await ed.state(() => Shell.state.midiDevices.inputs.map((d) => d.name)), ['PadChorus']);
    assert.deepEqual(ed.pageErrors, []);
    await ed.close();
  });
});

describe('themes', () => {
  test('the theme button cycles dark, light and high contrast with their palettes and survives a reload', async () => {
    const ed = await h.open();
    const look = () => ed.page.evaluate((names) => {
      const style = getComputedStyle(document.body);
      const vars = {};
      for (const n of names) vars[n] = style.getPropertyValue(n).trim().toLowerCase();
      return { label: document.getElementById('themeBtn').textContent, cls: document.body.className, vars };
    }, Object.keys(PALETTES.dark));
    const steps = [['dark', '\u263D Dark', ''], ['light', '\u2600 Light', 'light'], ['hc', '\u25D1 HC', 'hc'], ['dark', '\u263D Dark', '']];
    for (let i = 0; i < steps.length; i++) {
      if (i > 0) await ed.page.click('#themeBtn');
      const [theme, label, cls] = steps[i];
      const now = await look();
      assert.equal(now.label, label);
      assert.equal(now.cls, cls);
      assert.deepEqual(now.vars, PALETTES[theme], theme + ' palette');
    }
    await ed.page.click('#themeBtn');
    await ed.page.click('#themeBtn');
    assert.equal(await ed.page.evaluate(() => localStorage.getItem('pc-theme')), 'hc');
    await ed.page.reload();
    assert.equal((await look()).label, '\u25D1 HC');
    assert.equal((await look()).cls, 'hc');
    await ed.close();
  });

  test('an unknown stored theme means dark', async () => {
    const ed = await h.open({ theme: 'sepia' });
    assert.equal(await ed.page.locator('#themeBtn').textContent(), '\u263D Dark');
    assert.equal(await ed.page.evaluate(() => document.body.className), '');
    await ed.close();
  });
});

describe('header, tabs and shortcuts', () => {
  test('Export twice within 3 s sends one pretty-printed exportConfig, and blocks Import meanwhile', async () => {
    const ed = await h.open({ config: h.defaultConfig, clock: true });
    await ed.clearSent();
    await ed.page.click('#exportBtn');
    await ed.page.clock.runFor(2000);
    await ed.page.click('#exportBtn');
    await ed.page.click('#importBtn');
    const exports = await ed.sentNamed('exportConfig');
    assert.equal(exports.length, 1);
    assert.deepEqual(await ed.sentNames(), ['exportConfig']);
    assert.match(exports[0].payload.json, /^\{\n {2}"/, 'pretty-printed');
    assert.deepEqual(JSON.parse(exports[0].payload.json), expectedDefaultSave());
    await ed.page.clock.runFor(1100);
    await ed.page.click('#importBtn');
    await ed.page.clock.runFor(9000);
    await ed.page.click('#exportBtn');
    assert.deepEqual(await ed.sentNames(), ['exportConfig', 'importConfig']);
    await ed.page.clock.runFor(1100);
    await ed.page.click('#exportBtn');
    assert.deepEqual(await ed.sentNames(), ['exportConfig', 'importConfig', 'exportConfig']);
    await ed.close();
  });

  test('tabs send their requests, and leaving Trace sends midiTraceDisable exactly once', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.clearSent();
    await ed.tab('routing');
    await ed.tab('presets');
    assert.deepEqual(await ed.sentNames(), ['getMidiDevices', 'listPresets']);
    await ed.tab('trace');
    await ed.tab('maps');
    await ed.tab('dashboard');
    await ed.tab('about');
    assert.equal((await ed.sentNamed('midiTraceDisable')).length, 1);
    const names = await ed.sentNames();
    assert.ok(names.indexOf('midiTraceDisable') > names.indexOf('midiTraceEnable'));
    assert.equal(await ed.page.locator('.panel.active').getAttribute('id'), 'panel-about');
    assert.equal(await ed.page.locator('.panel:visible').count(), 1);
    await ed.close();
  });

  test('a device change asks for the device list', async () => {
    const ed = await h.open();
    await ed.clearSent();
    await ed.fire('padchorus-device-change', {});
    assert.deepEqual(await ed.sentNames(), ['getMidiDevices']);
    await ed.close();
  });

  test('Ctrl+S saves, also with nothing changed; Ctrl+P sends panic', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.clearSent();
    await ed.page.keyboard.press('Control+p');
    assert.deepEqual(await ed.sentNames(), ['panic']);
    await ed.page.keyboard.press('Control+s');
    assert.deepEqual(await ed.sentNames(), ['panic', 'setConfig']);
    await ed.page.fill('#transformerList .tcard-name >> nth=1', 'Drums');
    await ed.page.keyboard.press('Control+s');
    assert.deepEqual(await ed.sentNames(), ['panic', 'setConfig', 'setConfig']);
    assert.equal((await ed.lastSetConfig()).controllers[1].name, 'Drums');
    assert.equal(await ed.saveBarVisible(), false);
    await ed.page.keyboard.press('Control+Shift+p');
    assert.deepEqual(await ed.sentNames(), ['panic', 'setConfig', 'setConfig']);
    await ed.close();
  });

  test('Ctrl+S in a number field saves the value being typed', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.tab('routing');
    const strum = ed.page.locator('#globalSettings [data-timing="strumDelay"]');
    await strum.fill('17');
    await strum.press('Control+s');
    assert.equal((await ed.lastSetConfig()).strumDelayMs, 17);
    await ed.tab('transformers');
    await ed.page.click('#chordEntryCard .ce-head');
    const latchCC = ed.page.locator('#chordEntryCard [data-field="latchCC"]');
    await latchCC.fill('64');
    await latchCC.press('Control+s');
    assert.equal((await ed.lastSetConfig()).chordLatchCC, 64);
    assert.equal(await ed.saveBarVisible(), false);
    await ed.close();
  });

  test('the About panel shows the icon from /icon.png', async () => {
    const ed = await h.open();
    await ed.tab('about');
    const icon = ed.page.locator('#aboutIcon');
    assert.equal(await icon.getAttribute('src'), '/icon.png');
    await ed.page.waitForFunction(() => document.getElementById('aboutIcon').complete);
    assert.equal(await icon.evaluate((img) => img.naturalWidth), 1024);
    assert.equal(await icon.isVisible(), true);
    await ed.close();
  });
});
