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

test('the trace panel says how many MIDI messages were lost and where, once any were', async () => {
  const ed = await h.open({ config: defaults });
  await ed.tab('trace');
  const line = ed.page.locator('#traceLost');
  assert.equal(await line.isVisible(), false);
  await ed.fire('padchorus-midi-lost', { noteQueue: 0, inputQueue: 0, output: 0, total: 0 });
  assert.equal(await line.isVisible(), false);
  await ed.fire('padchorus-midi-lost', { noteQueue: 2, inputQueue: 40, output: 1, total: 43 });
  assert.equal(await line.innerText(),
    '43 MIDI messages lost since start (note queue 2, input queue 40, output 1): PadChorus could not keep up with a flood.');
  await ed.close();
});
