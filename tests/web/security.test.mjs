import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness } from './harness.mjs';

let h;
before(async () => { h = await startHarness(); });
after(() => h.stop());

const TAG = '<img src=x onerror="window.__ran=(window.__ran||0)+1">';
const QUOTED = '"><img src=x onerror=window.__ran=1>\'';

function hostileConfig() {
  const map = { name: 'Map ' + TAG, role: 'both', entries: [{ note: 36, label: TAG }, { note: 38, label: QUOTED }] };
  const pads = [{ name: TAG, note: 36, action: 'POSITION', position: 1 }, { name: QUOTED, note: 38, action: 'UP' }];
  return {
    chordInputDevice: TAG,
    looperInputDevice: QUOTED,
    noteMaps: [map],
    controllers: [
      { name: TAG, actionCategory: 'PADCHORUS', inputMapName: map.name, inputDevice: TAG, outputDevice: QUOTED, pads },
      { name: QUOTED, actionCategory: 'NOTE_REMAP', inputMapName: map.name, outputMapName: map.name,
        connections: [{ inNote: 36, outNote: 38 }], pads },
      { name: 'Conv', actionCategory: 'NOTE_CC_CONVERT', inputMapName: map.name, noteToCCRules: [{ inNote: 36 }] },
      { name: 'Shapes', actionCategory: 'CHORD_CTRL', pads },
      { name: '', actionCategory: 'CC_ROUTER', ccRoutes: [{ inCC: 1, outChannelMask: 3 }] },
    ],
  };
}

test('names holding markup show as text everywhere and run nothing', async () => {
  const devices = { inputs: [{ name: TAG, online: true }], outputs: [{ name: QUOTED, online: false }] };
  const ed = await h.open({ config: hostileConfig(), devices });
  for (let i = 0; i < 5; i++) await ed.openCard(i);
  await ed.fire('padchorus-map-imported', { json: JSON.stringify({ name: TAG, role: 'input', entries: [{ note: 1, label: QUOTED }] }) });
  await ed.fire('padchorus-presets', { presets: JSON.stringify([{ name: TAG, savedAt: 0, description: QUOTED }]) });
  for (const tab of ['routing', 'dashboard', 'maps', 'presets', 'looper', 'trace', 'about', 'transformers']) {
    await ed.tab(tab);
    if (tab === 'trace') {
      await ed.fire('padchorus-midi-trace', { type: 'Note On', channel: 1, number: 36, value: 100, device: TAG, time: 5 });
    }
  }
  await ed.page.waitForTimeout(300);
  assert.equal(await ed.page.evaluate(() => window.__ran), undefined, 'no injected handler ran');
  assert.equal(await ed.page.locator('img[src="x"]').count(), 0, 'no injected element');
  assert.deepEqual(await ed.cardNames(), [TAG, QUOTED, 'Conv', 'Shapes', 'Controller']);
  const names = await ed.page.$$eval('#transformerList [data-field="name"]', (els) => els.map((e) => e.value));
  assert.ok(names.includes(TAG) && names.includes(QUOTED));
  assert.match(await ed.card(0).locator('.tcard-sub').textContent(), /Map <img src=x onerror=/);
  const options = await ed.page.$$eval('#transformerList option', (els) => els.map((e) => e.textContent));
  assert.ok(options.includes('Map ' + TAG));
  assert.ok(options.includes(TAG + ' (36)'));
  assert.deepEqual(ed.pageErrors, []);
  await ed.close();
});

test('escHtml replaces the five markup characters', async () => {
  const ed = await h.open();
  assert.equal(await ed.page.evaluate(() => Shell.escHtml('<a href="x">Tom & Jerry\'s</a>')),
    '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;');
  assert.equal(await ed.page.evaluate(() => Shell.escHtml(undefined) + Shell.escHtml(null) + Shell.escHtml(42)), '42');
  await ed.close();
});
