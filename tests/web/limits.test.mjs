// Numbers the engine cannot hold are refused where they are typed, with a
// message, instead of being saved and wrapped by the program.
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

const pedal = { isCC: true, channel: 16, number: 64, action: 'STOP' };

const CASES = [
  {
    what: 'a looper trigger number of 200',
    config: { looperEnabled: true, looperControls: [pedal] },
    tab: 'looper',
    field: '#looperRows tr[data-idx] .lp-number',
    typed: '200',
    kept: '64',
    saved: (doc) => doc.looperControls[0].number,
    expected: 64,
  },
  {
    what: 'a strum delay of 999 ms',
    config: { strumDelayMs: 12 },
    tab: 'routing',
    field: 'input[data-timing="strumDelay"]',
    typed: '999',
    kept: '12',
    saved: (doc) => doc.strumDelayMs,
    expected: 12,
  },
  {
    what: 'a looper trigger number of -5',
    config: { looperEnabled: true, looperControls: [pedal] },
    tab: 'looper',
    field: '#looperRows tr[data-idx] .lp-number',
    typed: '-5',
    kept: '64',
    saved: (doc) => doc.looperControls[0].number,
    expected: 64,
  },
];

for (const c of CASES) {
  test(`${c.what} is refused with a message and the saved document keeps the old value`, async () => {
    const ed = await h.open({ config: { ...defaults, ...c.config } });
    await ed.tab(c.tab);
    const field = ed.page.locator(c.field).first();
    await field.click();
    await field.fill(c.typed);
    await ed.page.keyboard.press('Tab');
    assert.equal(await field.inputValue(), c.kept);
    const notice = ed.page.locator('#pageNotice');
    assert.equal(await notice.isVisible(), true);
    assert.match(await notice.innerText(), new RegExp('^' + c.typed + ' is outside .* not accepted; the value stays ' + c.kept));
    await ed.page.keyboard.press('Control+s');
    assert.equal(c.saved(await ed.lastSetConfig()), c.expected);
    await ed.close();
  });
}

test('Ctrl+S while an out-of-range number is being typed refuses it and saves the value it had', async () => {
  const ed = await h.open({ config: { ...defaults, looperEnabled: true, looperControls: [pedal] } });
  await ed.tab('looper');
  const field = ed.page.locator('#looperRows tr[data-idx] .lp-number').first();
  await field.click();
  await field.press('Control+a');
  await ed.page.keyboard.type('300');
  await ed.page.keyboard.press('Control+s');
  assert.equal(await field.inputValue(), '64');
  assert.match(await ed.page.locator('#pageNotice').innerText(), /^300 is outside 0.127/);
  assert.equal((await ed.lastSetConfig()).looperControls[0].number, 64);
  await ed.close();
});

test('a number inside its range is taken as typed and no message shows', async () => {
  const ed = await h.open({ config: { ...defaults, looperEnabled: true, looperControls: [pedal] } });
  await ed.tab('looper');
  const field = ed.page.locator('#looperRows tr[data-idx] .lp-number').first();
  await field.fill('127');
  await ed.page.keyboard.press('Tab');
  assert.equal(await ed.page.locator('#pageNotice').isVisible(), false);
  await ed.page.keyboard.press('Control+s');
  assert.equal((await ed.lastSetConfig()).looperControls[0].number, 127);
  await ed.close();
});

test('a loaded value outside the field\'s range survives another out-of-range number being typed over it', async () => {
  const ed = await h.open({ config: { ...defaults, strumDelayMs: 0 } });
  await ed.tab('routing');
  const field = ed.page.locator('input[data-timing="strumDelay"]');
  assert.equal(await field.inputValue(), '0');
  await field.click();
  await field.fill('5');
  await field.fill('500');
  await ed.page.keyboard.press('Tab');
  assert.equal(await field.inputValue(), '0');
  assert.match(await ed.page.locator('#pageNotice').innerText(), /^500 is outside 1.100 and was not accepted; the value stays 0\.$/);
  await ed.page.keyboard.press('Control+s');
  assert.equal((await ed.lastSetConfig()).strumDelayMs, 0);
  await ed.close();
});

test('map names and labels are held to the bytes the configuration stores, with a message as they are typed', async () => {
  const ed = await h.open({ config: { ...defaults, noteMaps: [{ name: 'Kit', role: 'input', entries: [{ note: 36, label: 'Kick' }] }] } });
  await ed.tab('maps');
  await ed.page.locator('#mapList .map-line', { hasText: 'Kit' }).click();
  const label = ed.page.locator('#mapEditor .map-label').first();
  await label.click();
  await ed.page.keyboard.press('Control+a');
  await ed.page.keyboard.type('Snare rimshot with ghosts');
  assert.equal(await label.inputValue(), 'Snare rimshot with ghos');
  assert.match(await ed.page.locator('#pageNotice').innerText(), /holds at most 23 bytes/);
  const name = ed.page.locator('#mapNameInput');
  await name.click();
  await ed.page.keyboard.press('Control+a');
  await ed.page.keyboard.type('\u00c9'.repeat(20));
  assert.equal(await name.inputValue(), '\u00c9'.repeat(15));
  await ed.page.keyboard.press('Tab');
  await ed.page.keyboard.press('Control+s');
  const saved = (await ed.lastSetConfig()).noteMaps[0];
  assert.equal(saved.name, '\u00c9'.repeat(15));
  assert.equal(saved.entries[0].label, 'Snare rimshot with ghos');
  await ed.close();
});

test('an imported map with a longer name or labels than the configuration stores is shortened with a message', async () => {
  const ed = await h.open({ config: defaults });
  await ed.tab('maps');
  await ed.fire('padchorus-map-imported', { json: JSON.stringify({ name: 'N'.repeat(40), entries: [{ note: 36, label: 'L'.repeat(30) }, { note: 38, label: 'Snare' }] }) });
  const map = await ed.state(() => Shell.state.noteMaps[0]);
  assert.equal(map.name, 'N'.repeat(31));
  assert.deepEqual(map.entries.map((e) => e.label), ['L'.repeat(23), 'Snare']);
  assert.equal(await ed.page.locator('#pageNotice').innerText(),
    'The imported map was shortened: the name to 31 bytes and 1 label to 23 bytes.');
  await ed.close();
});
