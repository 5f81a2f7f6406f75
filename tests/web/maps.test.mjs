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

const kit = (name, entries) => ({ name, role: 'input', entries });
const KIT = kit('Kit', [{ note: 36, label: 'Kick' }, { note: 38, label: 'Snare' }, { note: 42, label: 'Hat' }]);

async function openMaps(noteMaps = [], extra = {}) {
  const ed = await h.open({ config: { ...defaults, noteMaps, ...extra } });
  await ed.tab('maps');
  return ed;
}

const mapNames = (ed) => ed.page.locator('#mapList .map-name').allInnerTexts();
const selectedName = (ed) => ed.page.evaluate(() => Shell.state.selectedMapName);
const userMaps = async (ed) => (await ed.buildConfig()).noteMaps;
const selectMap = (ed, name) => ed.page.locator('#mapList .map-line', { hasText: name }).first().click();

test('the panel lists built-in maps then user maps and selects GM Drums first', async () => {
  const ed = await openMaps([KIT]);
  assert.deepEqual(await mapNames(ed), ['GM Drums', 'Ableton Core Drumrack', 'BopPad', 'Roland TD', 'Keyboard', 'Kit']);
  assert.equal(await selectedName(ed), 'GM Drums');
  assert.equal(await ed.page.locator('#mapEditor .map-role-badge').innerText(), 'BOTH');
  assert.equal(await ed.page.locator('#mapEditor input').count(), 0);
  const firstRow = await ed.page.locator('#mapEditor tbody tr').first().innerText();
  assert.match(firstRow, /Acoustic Bass Drum\s+35 B1/);
  assert.equal(await ed.page.locator('#mapEditor tbody tr').count(), 47);
  await ed.close();
});

test('new maps are numbered by the count of user maps, even after a delete', async () => {
  const ed = await openMaps();
  for (let i = 0; i < 3; i++) await ed.page.click('#newMapBtn');
  assert.deepEqual((await userMaps(ed)).map((m) => [m.name, m.role, m.entries.length]),
    [['New Map 1', 'output', 0], ['New Map 2', 'output', 0], ['New Map 3', 'output', 0]]);
  await selectMap(ed, 'New Map 2');
  await ed.page.click('#mapDelete');
  assert.equal(await ed.confirmText(), 'Delete map "New Map 2"?');
  await ed.confirm();
  assert.equal(await selectedName(ed), 'GM Drums');
  await ed.page.click('#newMapBtn');
  assert.deepEqual((await userMaps(ed)).map((m) => m.name), ['New Map 1', 'New Map 3', 'New Map 3']);
  assert.equal(await selectedName(ed), 'New Map 3');
  assert.ok(await ed.saveBarVisible());
  await ed.close();
});

test('copying GM Drums gives an editable user map with its 47 entries and role both', async () => {
  const ed = await openMaps();
  await ed.page.click('#copyMapBtn');
  const [copy] = await userMaps(ed);
  assert.equal(copy.name, 'GM Drums (copy)');
  assert.equal(copy.role, 'both');
  assert.equal(copy.entries.length, 47);
  assert.deepEqual(copy.entries[0], { note: 35, label: 'Acoustic Bass Drum' });
  assert.deepEqual(copy.entries[46], { note: 81, label: 'Open Triangle' });
  assert.equal(await ed.page.locator('#mapNameInput').inputValue(), 'GM Drums (copy)');
  await ed.page.locator('#mapEditor .map-label').first().fill('Deep Kick');
  assert.equal((await userMaps(ed))[0].entries[0].label, 'Deep Kick');
  assert.equal(await ed.state(() => NoteMaps.BUILTIN_MAPS[0].entries[0].label), 'Acoustic Bass Drum');
  await ed.close();
});

test('importing maps: name clash, entry conversion and the invalid-file notice', async () => {
  const ed = await openMaps([KIT]);
  await ed.clearSent();
  await ed.page.click('#importMapBtn');
  assert.deepEqual(await ed.sentNames(), ['importMap']);
  for (const bad of ['not json', '{"name":"","entries":[]}', '{"name":"X","entries":{}}', '[1,2]', 'null']) {
    await ed.fire('padchorus-map-imported', { json: bad });
  }
  assert.deepEqual(ed.alerts, []);
  assert.match(await ed.page.locator('#pageNotice').innerText(), /^Not imported: the file is not a note map/);
  assert.equal((await userMaps(ed)).length, 1);
  assert.equal(await ed.saveBarVisible(), false);

  const file = { name: 'GM Drums', role: 'input', entries: [{ note: '40', label: 'Rim' }, { note: 'x' }, { label: 7 }] };
  await ed.fire('padchorus-map-imported', { json: JSON.stringify(file) });
  await ed.fire('padchorus-map-imported', { json: JSON.stringify({ name: 'Kit', entries: [] }) });
  const maps = await userMaps(ed);
  assert.deepEqual(maps[1], {
    name: 'GM Drums (imported)', role: 'input',
    entries: [{ note: 40, label: 'Rim' }, { note: 0, label: '' }, { note: 0, label: '7' }],
  });
  assert.deepEqual([maps[2].name, maps[2].role], ['Kit (imported)', 'output']);
  assert.equal(await selectedName(ed), 'Kit (imported)');
  assert.ok(await ed.saveBarVisible());
  await ed.close();
});

test('exporting a map names the file from the map name and writes two-space JSON', async () => {
  const ed = await openMaps([kit('Kit #1 / live', [{ note: 36, label: 'Kick' }])]);
  await selectMap(ed, 'Kit #1 / live');
  await ed.clearSent();
  await ed.page.click('#exportMapBtn');
  const [request] = await ed.sentNamed('exportMap');
  assert.equal(request.payload.filename, 'Kit__1___live.json');
  assert.equal(request.payload.json, JSON.stringify({ name: 'Kit #1 / live', role: 'input', entries: [{ note: 36, label: 'Kick' }] }, null, 2));
  await selectMap(ed, 'BopPad');
  await ed.page.click('#exportMapBtn');
  const builtin = (await ed.sentNamed('exportMap'))[1].payload;
  assert.equal(builtin.filename, 'BopPad.json');
  assert.equal(JSON.parse(builtin.json).entries.length, 16);
  await ed.close();
});

test('renaming a map follows into every transformer that names it', async () => {
  const controllers = [
    { name: 'Left', actionCategory: 'PADCHORUS', inputMapName: 'Kit', pads: [] },
    { name: 'Right', actionCategory: 'NOTE_REMAP', inputMapName: 'Kit', outputMapName: 'Kit', pads: [] },
    { name: 'Other', actionCategory: 'PADCHORUS', inputMapName: 'BopPad', pads: [] },
  ];
  const ed = await openMaps([KIT], { controllers });
  await selectMap(ed, 'Kit');
  await ed.page.locator('#mapNameInput').fill('  Stage Kit ');
  await ed.page.locator('#mapNameInput').blur();
  const doc = await ed.buildConfig();
  assert.deepEqual(doc.controllers.map((c) => [c.inputMapName, c.outputMapName]),
    [['Stage Kit', 'PadChorus Actions'], ['Stage Kit', 'Stage Kit'], ['BopPad', 'PadChorus Actions']]);
  assert.equal(doc.noteMaps[0].name, 'Stage Kit');
  assert.equal(await selectedName(ed), 'Stage Kit');

  await ed.page.locator('#mapNameInput').fill('   ');
  await ed.page.locator('#mapNameInput').blur();
  assert.equal((await userMaps(ed))[0].name, 'Stage Kit');
  assert.equal(await ed.page.locator('#mapNameInput').inputValue(), 'Stage Kit');
  await ed.close();
});

test('"+ Add row" starts a learn that fills the new row from any device', async () => {
  const ed = await openMaps([KIT]);
  await selectMap(ed, 'Kit');
  await ed.clearSent();
  await ed.page.click('#mapAddRow');
  const learn = ed.page.locator('#mapEditor .map-learn').nth(3);
  assert.equal(await learn.innerText(), 'Cancel');
  assert.deepEqual(await ed.sent(), [{ name: 'midiLearnStart', payload: { controllerIndex: -1, padIndex: -1 } }]);
  await ed.fire('padchorus-midi-learn', { note: 49 });
  assert.deepEqual((await userMaps(ed))[0].entries[3], { note: 49, label: '' });
  assert.equal(await ed.page.locator('#mapEditor .map-note').nth(3).inputValue(), '49');
  assert.equal(await ed.page.locator('#mapEditor .map-learn').nth(3).innerText(), 'Learn');
  assert.deepEqual((await ed.sentNames()).slice(1), ['midiLearnCancel']);
  await ed.close();
});

test('a learn button toggles, a second learn cancels the first, and a vanished map takes no note', async () => {
  const ed = await openMaps([KIT]);
  await selectMap(ed, 'Kit');
  await ed.clearSent();
  const learn = (i) => ed.page.locator('#mapEditor .map-learn').nth(i);
  await learn(0).click();
  await learn(0).click();
  await learn(1).click();
  await learn(2).click();
  assert.deepEqual(await ed.sentNames(), ['midiLearnStart', 'midiLearnCancel', 'midiLearnStart', 'midiLearnCancel', 'midiLearnStart']);
  assert.deepEqual(await Promise.all([0, 1, 2].map(async (i) => learn(i).innerText())), ['Learn', 'Learn', 'Cancel']);
  await ed.page.click('#mapDelete');
  await ed.confirm();
  await ed.fire('padchorus-midi-learn', { note: 70 });
  assert.deepEqual(await userMaps(ed), []);
  assert.equal(await ed.state(() => Shell.state.midiLearnSession), null);
  await ed.close();
});

test('entries sort by label and by note, move by dragging the row but not from a text field, and edit in place', async () => {
  const ed = await openMaps([kit('Kit', [{ note: 42, label: 'hat' }, { note: 36, label: 'Kick' }, { note: 38, label: '' }])]);
  await selectMap(ed, 'Kit');
  const order = async () => (await userMaps(ed))[0].entries.map((e) => e.note);
  await ed.page.click('#mapSortLabel');
  assert.deepEqual(await order(), [38, 42, 36]);
  await ed.page.click('#mapSortNote');
  assert.deepEqual(await order(), [36, 38, 42]);
  await ed.page.locator('#mapEditor .map-handle').nth(0).dragTo(ed.page.locator('#mapEditor .map-row').nth(2));
  await ed.page.locator('#mapEditor .map-label').nth(1).dragTo(ed.page.locator('#mapEditor .map-row').nth(0));
  assert.deepEqual(await order(), [38, 42, 36]);
  await ed.page.locator('#mapEditor .map-note').nth(1).fill('200');
  assert.equal((await userMaps(ed))[0].entries[1].note, 42, 'a note of 200 is refused');
  await ed.page.locator('#mapEditor .map-note').nth(1).fill('61');
  assert.equal(await ed.page.locator('#mapEditor .note-name').nth(1).innerText(), 'C#4');
  await ed.page.locator('#mapEditor .map-del-row').nth(0).click();
  assert.deepEqual(await order(), [61, 36]);
  await ed.close();
});

test('a role change is stored and map names with markup show as text', async () => {
  const ed = await openMaps([kit('<img src=x onerror="window.__pwned=1">', [{ note: 36, label: '<b>bold</b>' }])]);
  await ed.page.locator('#mapList .map-line').nth(5).click();
  assert.equal(await ed.page.locator('#mapList .map-line').nth(5).innerText(), '<img src=x onerror="window.__pwned=1">');
  assert.equal(await ed.page.locator('#mapEditor .map-label').inputValue(), '<b>bold</b>');
  await ed.page.locator('#mapRoleSelect').selectOption('output');
  assert.equal((await userMaps(ed))[0].role, 'output');
  assert.equal(await ed.state(() => window.__pwned), undefined);
  assert.deepEqual(ed.pageErrors, []);
  await ed.close();
});
