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

// The drum kit's card (controller 1, three pads) with the page's clock under the test's hand.
async function openKit() {
  const ed = await h.open({ config: defaults, clock: true });
  const card = await ed.openCard(1);
  const marks = () => card.locator('[data-dot]').evaluateAll((dots) => dots.map((d) =>
    (d.classList.contains('hit') ? 'H' : '-') + (d.classList.contains('active') ? 'A' : '-')));
  return { ed, marks };
}

const hit = (padIndex) => ({ controllerId: 1, padIndex });

test('every pad hit lights its dot, whatever the time since the last one', async () => {
  const { ed, marks } = await openKit();
  const gaps = [0, 10, 40, 149, 151, 300, 16, 16, 1000];
  for (let i = 0; i < 27; i++) {
    const pad = (i * 2) % 3;
    await ed.page.clock.runFor(gaps[i % gaps.length]);
    await ed.fire('padchorus-pad-activity', hit(pad));
    const shown = await marks();
    assert.equal(shown[pad], 'HA', `hit ${i} on pad ${pad} shows`);
    assert.equal(shown.filter((m) => m.startsWith('H')).length, 1, 'one pad of the card holds the hit mark');
  }
  await ed.page.clock.runFor(160);
  assert.ok((await marks()).every((m) => m.endsWith('-')), 'every flash has ended');
  assert.equal(await ed.state(() => PadFlash.padFlash.timer), null, 'no timer runs while no dot is lit');
  assert.deepEqual(ed.pageErrors, []);
  await ed.close();
});

test('hits delivered together flash every pad they name and mark the last one', async () => {
  const { ed, marks } = await openKit();
  await ed.page.evaluate((hits) => { for (const one of hits) window.__bridge.fire('padchorus-pad-activity', one); },
    [hit(0), hit(2), hit(0), hit(2), hit(1)]);
  assert.deepEqual(await marks(), ['-A', 'HA', '-A']);
  await ed.page.clock.runFor(100);
  await ed.fire('padchorus-pad-activity', hit(2));
  await ed.page.clock.runFor(60);
  assert.deepEqual(await marks(), ['--', '--', 'HA'], 'a pad hit again flashes for its own full time');
  await ed.page.clock.runFor(100);
  assert.deepEqual(await marks(), ['--', '--', 'H-']);
  await ed.close();
});

test('a hit on a pad or card the page does not show changes nothing and breaks nothing', async () => {
  const { ed, marks } = await openKit();
  await ed.fire('padchorus-pad-activity', hit(1));
  for (const stray of [{ controllerId: 5, padIndex: 0 }, { controllerId: 1, padIndex: 9 }, { controllerId: 1, padIndex: '1' }, {}]) {
    await ed.fire('padchorus-pad-activity', stray);
  }
  assert.deepEqual(await marks(), ['--', 'HA', '--']);
  assert.deepEqual(ed.pageErrors, []);
  await ed.close();
});
