// The engine's tables have fixed sizes (32 pads, 128 connections, 48 and 8
// rules, 16 maps of 128 entries, 8 looper triggers and 8 double taps). The
// page stops at each size where the musician meets it and says what was left
// out, instead of saving more than the program keeps.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness } from './harness.mjs';

let h;
before(async () => { h = await startHarness(); });
after(() => h.stop());

const controller = (fields) => ({ name: 'Kit', inputChannel: 10, outputChannel: 3, actionCategory: 'PADCHORUS', pads: [], ...fields });
const entries = (count, from = 0) => Array.from({ length: count }, (_, i) => ({ note: (from + i) % 128, label: 'E' + (from + i) }));
const userMap = (name, count) => ({ name, role: 'both', entries: entries(count) });
const notice = (ed) => ed.page.locator('#pageNotice');

async function chooseInputMap(ed, name) {
  const card = await ed.openCard(0);
  await card.locator('[data-act="input-map"]').selectOption(name);
  return card;
}

describe('pads, connections and rules', () => {
  test('a 47-entry map on a 32-pad transformer adds 32 pads and names the ones not added', async () => {
    const ed = await h.open({ config: { controllers: [controller({})] } });
    const card = await chooseInputMap(ed, 'GM Drums');
    assert.equal(await card.locator('tbody tr[data-pad]').count(), 32);
    assert.equal(await notice(ed).isVisible(), true);
    const text = await notice(ed).innerText();
    assert.match(text, /^A transformer holds at most 32 pads; not added: High Agogo \(67\), /);
    assert.match(text, /Open Triangle \(81\)\.$/);
    await ed.page.keyboard.press('Control+s');
    assert.equal((await ed.lastSetConfig()).controllers[0].pads.length, 32);
    await ed.close();
  });

  test('a full transformer refuses Add pad and L + Add with a message', async () => {
    const pads = entries(32).map((e) => ({ name: e.label, note: e.note, action: 'PLAY_ALL' }));
    const ed = await h.open({ config: { controllers: [controller({ pads })] } });
    const card = await ed.openCard(0);
    await card.locator('[data-role="add-name"]').fill('Extra');
    await card.locator('[data-role="add-note"]').fill('100');
    await card.locator('[data-act="add-pad"]').click();
    assert.equal(await notice(ed).innerText(), 'A transformer holds at most 32 pads; no pad was added.');
    await card.locator('[data-act="add-learn"]').click();
    assert.equal((await ed.sentNamed('midiLearnStart')).length, 0, 'no learn starts for a pad that has no room');
    assert.equal(await card.locator('tbody tr[data-pad]').count(), 32);
    await ed.close();
  });

  test('Refresh fills the free pads from the map and names the map notes left out', async () => {
    const pads = entries(30, 100).map((e) => ({ name: e.label, note: e.note, action: 'PLAY_ALL' }));
    const ed = await h.open({ config: { controllers: [controller({ pads, inputMapName: 'GM Drums' })] } });
    const card = await ed.openCard(0);
    await card.locator('[data-act="refresh"]').click();
    assert.match(await card.locator('[data-act="refresh"]').innerText(), /2 added/);
    assert.match(await notice(ed).innerText(), /^A transformer holds at most 32 pads; not added: Side Stick \(37\), /);
    const saved = async () => { await ed.page.keyboard.press('Control+s'); return (await ed.lastSetConfig()).controllers[0].pads; };
    const doc = await saved();
    assert.equal(doc.length, 32);
    assert.deepEqual(doc.slice(0, 2).map((p) => p.note), [35, 36], 'the new pads come first, in map order');
    assert.deepEqual(doc.slice(2).map((p) => p.note), pads.map((p) => p.note), 'every pad the musician had is kept');
    await ed.close();
  });

  test('a Note Remap takes a whole 47-entry map: it plays from connections, of which it holds 128', async () => {
    const ed = await h.open({ config: { controllers: [controller({ actionCategory: 'NOTE_REMAP' })] } });
    const card = await chooseInputMap(ed, 'GM Drums');
    assert.equal(await card.locator('tbody tr[data-pad]').count(), 47);
    assert.equal(await notice(ed).isVisible(), false);
    await ed.close();
  });

  test('a 60-entry map on a Note/CC Convert gives 48 Note\u2192CC rules and names the rest', async () => {
    const ed = await h.open({ config: { controllers: [controller({ actionCategory: 'NOTE_CC_CONVERT' })], noteMaps: [userMap('Big', 60)] } });
    await chooseInputMap(ed, 'Big');
    assert.match(await notice(ed).innerText(), /^A Note\/CC Convert holds at most 48 Note\u2192CC rules; not added: E48 \(48\), .* E59 \(59\)\.$/);
    await ed.page.keyboard.press('Control+s');
    assert.equal((await ed.lastSetConfig()).controllers[0].noteToCCRules.length, 48);
    await ed.close();
  });
});

describe('note maps', () => {
  test('a seventeenth map is refused by New map, Copy and Import, with a message', async () => {
    const maps = Array.from({ length: 16 }, (_, i) => userMap('M' + i, 1));
    const ed = await h.open({ config: { noteMaps: maps } });
    await ed.tab('maps');
    await ed.page.click('#newMapBtn');
    assert.equal(await notice(ed).innerText(), 'At most 16 note maps can be saved; delete one to make room.');
    await ed.page.click('#copyMapBtn');
    await ed.fire('padchorus-map-imported', { json: JSON.stringify(userMap('Imported', 3)) });
    assert.equal(await ed.page.locator('#mapList .map-line').count(), 5 + 16);
    await ed.close();
  });

  test('a map of 128 entries refuses another row, and an imported file of 130 keeps 128 and names the rest', async () => {
    const ed = await h.open({ config: { noteMaps: [userMap('Full', 128)] } });
    await ed.tab('maps');
    await ed.page.locator('#mapList .map-line', { hasText: 'Full' }).click();
    await ed.page.click('#mapAddRow');
    assert.equal(await notice(ed).innerText(), 'A note map holds at most 128 entries; no row was added.');
    assert.equal(await ed.page.locator('#mapEditor .map-row').count(), 128);
    await ed.fire('padchorus-map-imported', { json: JSON.stringify({ name: 'Wide', role: 'input', entries: entries(130) }) });
    assert.equal(await ed.page.locator('#mapEditor .map-row').count(), 128);
    assert.equal(await notice(ed).innerText(), 'A note map holds at most 128 entries; not imported: E128 (0), E129 (1).');
    await ed.close();
  });
});

describe('looper', () => {
  const pedal = (number) => ({ isCC: true, channel: 1, number, action: 'STOP' });

  test('a ninth trigger is refused with a message', async () => {
    const controls = Array.from({ length: 8 }, (_, i) => pedal(60 + i));
    const ed = await h.open({ config: { looperEnabled: true, looperControls: controls } });
    await ed.tab('looper');
    await ed.page.click('#looperAddBtn');
    assert.equal(await notice(ed).innerText(), 'The looper holds at most 8 triggers; no trigger was added.');
    assert.equal(await ed.page.locator('#looperRows tr[data-idx]').count(), 8);
    await ed.close();
  });

  test('a ninth double tap is refused with a message and its selector goes back to none', async () => {
    const controls = Array.from({ length: 8 }, (_, i) => pedal(60 + i));
    const taps = Array.from({ length: 8 }, (_, i) => ({ ...pedal(80 + i), action: 'CLEAR' }));
    const ed = await h.open({ config: { looperEnabled: true, looperControls: controls, looperDoubleTaps: taps } });
    await ed.tab('looper');
    const tap = ed.page.locator('#looperRows tr[data-idx="0"] .lp-dtap');
    await tap.selectOption('UNDO');
    assert.equal(await notice(ed).innerText(), 'The looper holds at most 8 double taps; this one was not set.');
    assert.equal(await tap.inputValue(), 'NONE');
    assert.equal(await ed.saveBarVisible(), false);
    await ed.close();
  });
});
