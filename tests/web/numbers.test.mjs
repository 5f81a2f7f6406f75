// A number field that holds no valid number (cleared, letters, a fraction)
// keeps the setting at its last valid value, says so, and holds Save back
// until it is fixed or put back with Escape: what is saved is what is shown.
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

const notice = (ed) => ed.page.locator('#pageNotice');

const FIELDS = {
  padNote: {
    config: () => defaults,
    open: async (ed) => (await ed.openCard(1)).locator('[data-act="pad-note"]').first(),
    edit: (ed) => ed.page.fill('#transformerList .tcard-name >> nth=0', 'Edited'),
    saved: (doc) => doc.controllers[1].pads[0].note,
  },
  strumDelay: {
    config: () => ({ ...defaults, strumDelayMs: 30 }),
    open: async (ed) => {
      await ed.tab('routing');
      return ed.page.locator('input[data-timing="strumDelay"]');
    },
    edit: (ed) => ed.page.fill('input[data-timing="gateDuration"]', '90'),
    saved: (doc) => doc.strumDelayMs,
  },
};

const CASES = [
  { what: 'a cleared pad note', field: 'padNote', keys: ['Backspace'], problem: /is empty/ },
  { what: 'a cleared strum delay', field: 'strumDelay', keys: ['Backspace'], problem: /is empty/ },
  { what: 'a strum delay of 2.5', field: 'strumDelay', keys: ['2', '.', '5'], problem: /holds 2\.5, not a whole number/ },
  { what: 'letters in a pad note', field: 'padNote', keys: ['e'], problem: /holds no number/ },
];

async function typeOver(ed, field, keys) {
  await field.click();
  await ed.page.keyboard.press('Control+a');
  for (const key of keys) await ed.page.keyboard.press(key);
}

for (const c of CASES) {
  test(`${c.what} keeps the last value, says so, and Save waits until it is fixed or put back`, async () => {
    const spec = FIELDS[c.field];
    const ed = await h.open({ config: spec.config() });
    const field = await spec.open(ed);
    const kept = await field.inputValue();
    await spec.edit(ed);
    await typeOver(ed, field, c.keys);
    await ed.page.keyboard.press('Tab');
    assert.equal(await field.getAttribute('aria-invalid'), 'true');
    assert.match(await notice(ed).innerText(), c.problem);
    assert.match(await notice(ed).innerText(), new RegExp('The setting keeps ' + kept + '; .*Escape'));

    await ed.page.keyboard.press('Control+s');
    await ed.page.click('#saveBtn', { force: true });
    assert.deepEqual(await ed.sentNamed('setConfig'), [], 'nothing is saved while the field shows no valid number');
    assert.match(await notice(ed).innerText(), /^Not saved: /);
    assert.equal(await field.evaluate((el) => el === document.activeElement), true, 'the refusal leads to the field');

    await ed.page.keyboard.press('Escape');
    assert.equal(await field.inputValue(), kept);
    assert.equal(await field.getAttribute('aria-invalid'), null);
    await ed.page.keyboard.press('Control+s');
    assert.equal(String(spec.saved(await ed.lastSetConfig())), kept);
    await ed.close();
  });
}

test('a field with no valid number that is then fixed saves exactly what it shows', async () => {
  const ed = await h.open({ config: { ...defaults, strumDelayMs: 30 } });
  const field = await FIELDS.strumDelay.open(ed);
  await FIELDS.strumDelay.edit(ed);
  await typeOver(ed, field, ['Backspace']);
  await ed.page.keyboard.press('Tab');
  await typeOver(ed, field, ['1', '2']);
  await ed.page.keyboard.press('Tab');
  assert.equal(await field.getAttribute('aria-invalid'), null);
  await ed.page.keyboard.press('Control+s');
  assert.equal((await ed.lastSetConfig()).strumDelayMs, 12);
  await ed.close();
});

test('a field whose placeholder says what empty means may be left empty', async () => {
  const ed = await h.open({ config: defaults });
  const card = await ed.openCard(1);
  const note = card.locator('input[data-role="add-note"]');
  await typeOver(ed, note, ['4', '0']);
  await ed.page.keyboard.press('Tab');
  await typeOver(ed, note, ['Backspace']);
  await ed.page.keyboard.press('Tab');
  assert.equal(await note.getAttribute('aria-invalid'), null);
  await FIELDS.padNote.edit(ed);
  await ed.page.keyboard.press('Control+s');
  assert.equal((await ed.sentNamed('setConfig')).length, 1);
  await ed.close();
});

test('Undo and Discard put a field holding no valid number back to what the setting holds', async () => {
  const ed = await h.open({ config: { ...defaults, strumDelayMs: 30 } });
  const field = await FIELDS.strumDelay.open(ed);
  await FIELDS.strumDelay.edit(ed);
  await typeOver(ed, field, ['Backspace']);
  await ed.page.keyboard.press('Tab');
  await ed.page.keyboard.press('Control+z');
  assert.equal(await field.inputValue(), '30');
  assert.equal(await field.getAttribute('aria-invalid'), null);
  await typeOver(ed, field, ['Backspace']);
  await ed.page.keyboard.press('Tab');
  await FIELDS.strumDelay.edit(ed);
  await ed.page.click('#discardBtn');
  await ed.confirm();
  assert.equal(await field.inputValue(), '30');
  assert.equal(await ed.page.locator('input.field-invalid').count(), 0);
  await ed.close();
});
