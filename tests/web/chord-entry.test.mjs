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

async function openChordEntry(options = {}) {
  const ed = await h.open({ config: defaults, ...options });
  await ed.page.click('#chordEntryCard .ce-head');
  return ed;
}

const control = (ed, field) => ed.page.locator(`#chordEntryCard [data-field="${field}"]`);
const field = (ed, name) => ed.page.evaluate((n) => Shell.gv(n), name);

async function typeNumber(ed, name, value) {
  await control(ed, name).fill(String(value));
  await control(ed, name).blur();
}

test('the chord-entry card opens and closes from its header and starts closed', async () => {
  const ed = await h.open({ config: defaults });
  assert.equal(await control(ed, 'chordChannel').count(), 0);
  assert.equal(await ed.page.locator('#chordEntryCard .ce-head').innerText(),
    '♪\nChord Entry\nDefines the current chord — notes held here set the harmony\n▾');
  await ed.page.click('#chordEntryCard .ce-head');
  assert.equal(await control(ed, 'chordChannel').count(), 1);
  await ed.page.click('#chordEntryCard .ce-head');
  assert.equal(await control(ed, 'chordChannel').count(), 0);
  assert.deepEqual(ed.pageErrors, []);
  await ed.close();
});

test('ticking the separate latch controller shows channel 5 and unticking stores 0', async () => {
  const ed = await openChordEntry();
  assert.equal(await control(ed, 'chordLatchChannel').count(), 0);
  await control(ed, 'latchSeparate').check();
  assert.equal(await control(ed, 'chordLatchChannel').inputValue(), '5');
  assert.equal(await field(ed, 'chordLatchChannel'), '5');
  assert.ok(await ed.saveBarVisible());
  await control(ed, 'latchSeparate').uncheck();
  assert.equal(await control(ed, 'chordLatchChannel').count(), 0);
  assert.equal((await ed.buildConfig()).chordLatchChannel, 0);
  await ed.close();
});

test('note range ends never cross', async () => {
  const ed = await openChordEntry();
  await typeNumber(ed, 'chordInputMaxNote', 60);
  await typeNumber(ed, 'chordInputMinNote', 90);
  assert.equal(await field(ed, 'chordInputMinNote'), '60');
  await typeNumber(ed, 'chordInputMinNote', 40);
  await typeNumber(ed, 'chordInputMaxNote', 20);
  const doc = await ed.buildConfig();
  assert.deepEqual([doc.chordInputMinNote, doc.chordInputMaxNote], [40, 40]);
  await ed.close();
});

test('the keyboard focus survives committing numbers and ticking boxes', async () => {
  const ed = await openChordEntry();
  await control(ed, 'chordInputMinNote').fill('30');
  await ed.page.keyboard.press('Tab');
  await ed.page.keyboard.type('100');
  await ed.page.keyboard.press('Tab');
  assert.deepEqual([await field(ed, 'chordInputMinNote'), await field(ed, 'chordInputMaxNote')], ['30', '100']);
  assert.equal(await ed.page.evaluate(() => document.activeElement.dataset.field), 'chordInputOctaveShift');
  await control(ed, 'rootDetectEnabled').focus();
  await ed.page.keyboard.press('Space');
  assert.ok(await control(ed, 'rootDetectChannel').isEnabled());
  assert.equal(await ed.page.evaluate(() => document.activeElement.dataset.field), 'rootDetectEnabled');
  await ed.close();
});

test('root detect octave 0 survives a re-render and a save', async () => {
  const ed = await openChordEntry();
  assert.ok(await control(ed, 'rootDetectOctave').isDisabled());
  await control(ed, 'rootDetectEnabled').check();
  await control(ed, 'rootDetectOctave').selectOption('0');
  await ed.page.click('#chordEntryCard .ce-head');
  await ed.page.click('#chordEntryCard .ce-head');
  assert.equal(await control(ed, 'rootDetectOctave').inputValue(), '0');
  await ed.page.click('#saveBtn');
  const saved = await ed.lastSetConfig();
  assert.equal(saved.rootDetectOctave, 0);
  assert.equal(saved.rootDetectEnabled, true);
  await ed.close();
});

test('the transpose device selector shows only while a transpose channel is set', async () => {
  const devices = { inputs: [{ name: 'PadChorus', online: true }, { name: 'Keys <88>', online: false }], outputs: [] };
  const ed = await openChordEntry({ devices });
  assert.equal(await control(ed, 'transposeChannel').inputValue(), '0');
  assert.equal(await control(ed, 'transposeInputDevice').count(), 0);
  await control(ed, 'transposeChannel').selectOption('3');
  const labels = await control(ed, 'transposeInputDevice').locator('option').allInnerTexts();
  assert.deepEqual(labels, ['Any', 'PadChorus Virtual', 'Keys <88>']);
  await control(ed, 'transposeInputDevice').selectOption('Keys <88>');
  assert.equal((await ed.buildConfig()).transposeInputDevice, 'Keys <88>');
  await control(ed, 'transposeChannel').selectOption('0');
  assert.equal(await control(ed, 'transposeInputDevice').count(), 0);
  await ed.close();
});

test('checkbox-guarded selectors are disabled while their box is unticked', async () => {
  const ed = await openChordEntry();
  for (const [box, guarded] of [
    ['chordPassthroughEnabled', ['chordPassthroughChannel']],
    ['rootDetectCCEnabled', ['rootDetectCC', 'rootDetectCCChannel']],
  ]) {
    for (const name of guarded) assert.ok(await control(ed, name).isDisabled(), name);
    await control(ed, box).check();
    for (const name of guarded) assert.ok(await control(ed, name).isEnabled(), name);
  }
  assert.equal(await control(ed, 'chordPassthroughChannel').inputValue(), String(defaults.chordPassthroughChannel));
  await ed.close();
});

test('a cleared Chord Expand CC or latch CC is marked and keeps its value until Escape puts it back', async () => {
  const ed = await openChordEntry();
  await typeNumber(ed, 'chordExpandCC', 74);
  assert.equal(await field(ed, 'chordExpandCC'), '74');
  await typeNumber(ed, 'chordExpandCC', '');
  assert.equal(await field(ed, 'chordExpandCC'), '74');
  assert.equal(await control(ed, 'chordExpandCC').getAttribute('aria-invalid'), 'true');
  await typeNumber(ed, 'latchCC', '');
  assert.equal((await ed.buildConfig()).chordLatchCC, 69);
  await control(ed, 'latchCC').press('Escape');
  assert.equal(await control(ed, 'latchCC').inputValue(), '69');
  await control(ed, 'chordExpandCC').press('Escape');
  assert.equal(await control(ed, 'chordExpandCC').inputValue(), '74');
  assert.equal(await ed.page.locator('input.field-invalid').count(), 0);
  await ed.close();
});

test('timing numbers on the Routing panel mark the page dirty and reach the document', async () => {
  const ed = await h.open({ config: defaults });
  await ed.tab('routing');
  assert.equal(await ed.page.locator('[data-timing="strumDelay"]').inputValue(), String(defaults.strumDelayMs));
  await ed.page.locator('[data-timing="strumDelay"]').fill('12');
  await ed.page.locator('[data-timing="bassNoteDuration"]').fill('700');
  assert.ok(await ed.saveBarVisible());
  const doc = await ed.buildConfig();
  assert.equal(doc.strumDelayMs, 12);
  assert.equal(doc.bass.noteDurationMs, 700);
  await ed.loadConfig({ ...defaults, strumDelayMs: 7 });
  assert.equal(await ed.page.locator('[data-timing="strumDelay"]').inputValue(), '7');
  await ed.close();
});

test('danger zone buttons: panic, refresh, and reset only after Confirm', async () => {
  const ed = await h.open({ config: defaults });
  await ed.tab('routing');
  await ed.clearSent();
  await ed.page.click('#panicBtn');
  await ed.page.click('#refreshMidiBtn');
  assert.deepEqual(await ed.sentNames(), ['panic', 'refreshMidi']);
  await ed.clearSent();
  await ed.page.click('#resetConfigBtn');
  assert.equal(await ed.confirmText(), 'Reset all settings to factory defaults?');
  await ed.cancel();
  assert.deepEqual(await ed.sentNames(), []);
  await ed.page.click('#resetConfigBtn');
  await ed.confirm();
  assert.deepEqual(await ed.sentNames(), ['deleteConfig']);
  await ed.close();
});

test('Pedal Duration, which the engine has no use for, is not offered, and a stored pedal length is saved as it was', async () => {
  const ed = await h.open({ config: { ...defaults, bass: { noteDurationMs: 400, pedalDurationMs: 12000 } } });
  await ed.tab('routing');
  assert.doesNotMatch(await ed.page.locator('#globalSettings').innerText(), /Pedal Duration/);
  await ed.page.locator('[data-timing="strumDelay"]').fill('9');
  await ed.page.keyboard.press('Control+s');
  assert.deepEqual([(await ed.lastSetConfig()).bass.noteDurationMs, (await ed.lastSetConfig()).bass.pedalDurationMs], [400, 12000]);
  await ed.close();
});
