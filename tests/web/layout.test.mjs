// Layouts a real rig produces: long device and map names, a small window in
// high contrast.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.mjs';

const session = useHarness();

const KEYSTATION = 'Keystation 49 MK3:Keystation 49 MK3 MIDI 1 24:0';

test('with a long chord device name the Chord Entry hints keep room for whole words', async () => {
  const devices = { inputs: [{ name: 'PadChorus', online: true }, { name: KEYSTATION, online: true }], outputs: [{ name: 'PadChorus', online: true }] };
  const ed = await session.open({ config: { ...session.defaultConfig, chordInputDevice: KEYSTATION }, devices, viewport: { width: 1300, height: 900 } });
  await ed.page.locator('#chordEntryCard .ce-head').click();
  const narrowest = await ed.page.evaluate(() => Math.min(...Array.from(document.querySelectorAll('#chordEntryCard .ce-hint'))
    .filter((el) => el.getClientRects().length).map((el) => el.getBoundingClientRect().width)));
  assert.ok(narrowest >= 120, 'the narrowest hint is ' + narrowest + ' px wide');
  await ed.close();
});

test('long map names are cut in the list with the whole name on hover', async () => {
  const name = 'Roland TD-50X Kit 12 Jazz';
  const ed = await session.open({ config: { ...session.defaultConfig, noteMaps: [{ name, role: 'input', entries: [{ note: 36, label: 'Kick' }] }] } });
  await ed.tab('maps');
  const line = ed.page.locator('#mapList .map-line', { hasText: 'TD-50X' });
  assert.equal(await line.getAttribute('title'), name);
  await ed.close();
});

test('at 1024 x 700 in high contrast the tab bar and the pad table fit without scrolling sideways', async () => {
  const ed = await session.open({ config: session.defaultConfig, theme: 'hc', viewport: { width: 1024, height: 700 } });
  await ed.openCard(0);
  const sizes = await ed.page.evaluate(() => {
    const bar = document.getElementById('tabBar');
    const wrap = document.querySelector('#transformerList .tcard.open .table-wrap');
    return { bar: [bar.scrollWidth, bar.clientWidth], table: [wrap.scrollWidth, wrap.clientWidth] };
  });
  assert.ok(sizes.bar[0] <= sizes.bar[1], 'tab bar ' + sizes.bar.join(' > '));
  assert.ok(sizes.table[0] <= sizes.table[1], 'pad table ' + sizes.table.join(' > '));
  await ed.close();
});
