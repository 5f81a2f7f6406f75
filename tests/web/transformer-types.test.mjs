// A transformer's type and its input map, and what changing them does to its pads and rules.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.mjs';
import { controller, pad, withControllers } from './transformer-setup.mjs';

const h = useHarness();

describe('type and input map', () => {
  test('leaving a CC Router with rules asks first; Cancel keeps type and rules', async () => {
    const routes = [{ inChannel: 0, inCC: 64, outCC: 64, toggle: false, outChannelMask: 1 }, { inChannel: 2, inCC: 1, outCC: 1, toggle: false, outChannelMask: 2 }];
    const ed = await h.open({ config: withControllers([controller({ actionCategory: 'CC_ROUTER', ccRoutes: routes })]) });
    const card = await ed.openCard(0);
    await card.locator('[data-act="type"]').selectOption('PADCHORUS');
    assert.equal(await ed.confirmText(), 'Switching type will clear your CC routing rules. Continue?');
    await ed.cancel();
    assert.equal(await ed.state(() => Shell.state.transformers[0].actionCategory), 'CC_ROUTER');
    assert.equal(await ed.state(() => Shell.state.transformers[0].ccRoutes.length), 2);
    assert.equal(await ed.card(0).locator('[data-act="type"]').inputValue(), 'CC_ROUTER');
    assert.equal(await ed.saveBarVisible(), false);
    await ed.card(0).locator('[data-act="type"]').selectOption('PADCHORUS');
    await ed.confirm();
    const t = await ed.state(() => Shell.state.transformers[0]);
    assert.equal(t.actionCategory, 'PADCHORUS');
    assert.deepEqual(t.ccRoutes, []);
    assert.equal(t.outputMapName, 'PadChorus Actions');
    assert.equal(await ed.saveBarVisible(), true);
    await ed.close();
  });

  test('leaving a Note/CC Convert with rules asks its own question', async () => {
    const ed = await h.open({ config: withControllers([controller({ actionCategory: 'NOTE_CC_CONVERT', ccToNoteRules: [{ inCC: 3 }] })]) });
    const card = await ed.openCard(0);
    await card.locator('[data-act="type"]').selectOption('CC_STRUM');
    assert.equal(await ed.confirmText(), 'Switching type will clear your Note/CC conversion rules. Continue?');
    await ed.close();
  });

  test('each new type resets what it needs', async () => {
    const start = controller({ inputChannel: 7, inputMapName: 'GM Drums', outputMapName: 'X', ccNumber: 9, ccNoteDurationMs: 5,
      strumVolumeCC: 3, noteRangeMin: 10, noteRangeMax: 20, pads: [pad('A', 36)] });
    const cases = [
      ['CC_ROUTER', { inputChannel: 1, inputMapName: '', outputMapName: '', pads: [] }],
      ['CC_STRUM', { inputChannel: 7, ccNumber: 1, ccNoteDurationMs: 80, strumVolumeCC: 0, pads: [] }],
      ['CHORD_MIRROR', { noteRangeMin: 0, noteRangeMax: 127, ccNumber: 9 }],
      ['NOTE_CC_CONVERT', { noteToCCRules: [], ccToNoteRules: [], outputMapName: '' }],
    ];
    for (const [type, expected] of cases) {
      const ed = await h.open({ config: withControllers([start]) });
      const card = await ed.openCard(0);
      await card.locator('[data-act="type"]').selectOption(type);
      assert.equal(await ed.confirmText(), null, 'no question without rules');
      const t = await ed.state(() => Shell.state.transformers[0]);
      for (const [k, v] of Object.entries(expected)) assert.deepEqual(t[k], v, `${type} ${k}`);
      await ed.close();
    }
  });

  test('choosing an input map on a transformer with pads asks, then replaces the pads from the map', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    const card = await ed.openCard(1);
    await card.locator('[data-act="input-map"]').selectOption('BopPad');
    assert.equal(await ed.confirmText(), 'Changing the input map will reset all pad actions. Continue?');
    await ed.cancel();
    assert.equal(await ed.card(1).locator('[data-act="input-map"]').inputValue(), '');
    assert.equal(await ed.state(() => Shell.state.transformers[1].pads.length), 3);
    await ed.card(1).locator('[data-act="input-map"]').selectOption('BopPad');
    await ed.confirm();
    const t = await ed.state(() => Shell.state.transformers[1]);
    assert.equal(t.inputMapName, 'BopPad');
    assert.equal(t.controller, 'boppad');
    assert.equal(t.zoneCC, 20);
    assert.deepEqual(t.zoneThresh, [1, 32, 95, 127]);
    assert.equal(t.mappingMode, 'DRUM_MAP');
    assert.equal(t.pads.length, 16);
    assert.deepEqual(t.pads[0], { name: 'Q1 Ring 1 (inner)', note: 30, action: 'POSITION', alternate: 0, octave: '0',
      octaveProbability: 0, remapNote: null, remapMinVelocity: 0, minVelocity: 0, approachThreshold: 0 });
    assert.equal(t.pads[15].name, 'Q4 Ring 4 (outer)');
    const body = ed.card(1).locator('.tcard-body');
    assert.match(await body.innerText(), /See the BopPad FAQ on the PadChorus website for help configuring your BopPad\./);
    assert.equal(await body.locator('a').getAttribute('target'), '_blank');
    assert.equal(await body.locator('[data-act="pad-remove"]').count(), 0, 'BopPad pads cannot be removed');
    assert.equal(await body.locator('[data-act="add-pad"]').count(), 0, 'no add row for BopPad');
    assert.match(await ed.card(1).locator('.tcard-sub').textContent(), /Ch 10 \u2192 Ch 3 \u00B7 BopPad \u00B7 16\/16 mapped/);
    await ed.close();
  });

  test('the Keyboard map makes a repeating keyboard transformer, and other maps a custom drum one', async () => {
    const ed = await h.open({ config: withControllers([controller({}), controller({ actionCategory: 'CHORD_CTRL' })]) });
    await (await ed.openCard(0)).locator('[data-act="input-map"]').selectOption('Keyboard');
    let t = await ed.state(() => Shell.state.transformers[0]);
    assert.deepEqual([t.controller, t.mappingMode, t.repeatOctaves, t.pads.length], ['keyboard', 'KEYBOARD_MAP', true, 12]);
    assert.equal(await ed.card(0).locator('[data-act="repeat-octaves"]').isChecked(), true);
    await ed.card(0).locator('[data-act="input-map"]').selectOption('Roland TD');
    await ed.confirm();
    t = await ed.state(() => Shell.state.transformers[0]);
    assert.deepEqual([t.controller, t.mappingMode, t.repeatOctaves, t.pads.length], ['custom', 'DRUM_MAP', false, 22]);
    await (await ed.openCard(1)).locator('[data-act="input-map"]').selectOption('GM Drums');
    const shapes = await ed.state(() => Shell.state.transformers[1].pads.map((p) => p.action));
    assert.equal(shapes.length, 32, "a Chord Controller holds 32 pads like any transformer");
    assert.ok(shapes.every((a) => a === 'CHORD_BYPASS'));
    await ed.close();
  });

  test('Refresh on pads that match the map shows "Up to date" and changes nothing', async () => {
    const ed = await h.open({ config: withControllers([controller({ inputMapName: 'Keyboard', mappingMode: 'KEYBOARD_MAP' })]), clock: true });
    const card = await ed.openCard(0);
    await card.locator('[data-act="input-map"]').selectOption('Keyboard');
    await ed.page.click('#saveBtn');
    const refresh = ed.card(0).locator('[data-act="refresh"]');
    await refresh.click();
    assert.equal(await refresh.textContent(), '\u2713 Up to date');
    assert.equal(await refresh.isDisabled(), true);
    assert.equal(await ed.saveBarVisible(), false);
    await ed.page.clock.runFor(2600);
    assert.equal(await refresh.textContent(), '\u21BB Refresh');
    assert.equal(await refresh.isDisabled(), false);
    await ed.close();
  });

  test('Refresh adds missing map notes, renames changed labels and keeps extra pads after the map', async () => {
    const pads = [pad('Extra', 100, 'UP'), pad('Old name', 2, 'PLAY_ALL'), pad('C (any octave)', 0, 'DOWN')];
    const ed = await h.open({ config: withControllers([controller({ inputMapName: 'Keyboard', pads })]), clock: true });
    const card = await ed.openCard(0);
    const refresh = card.locator('[data-act="refresh"]');
    await refresh.click();
    assert.equal(await refresh.textContent(), '\u21BB 10 added, 1 renamed');
    assert.equal(await ed.saveBarVisible(), true);
    const t = await ed.state(() => Shell.state.transformers[0].pads.map((p) => [p.name, p.note, p.action]));
    assert.equal(t.length, 13);
    assert.deepEqual(t[0], ['C (any octave)', 0, 'DOWN']);
    assert.deepEqual(t[1], ['D (any octave)', 2, 'PLAY_ALL']);
    assert.deepEqual(t[2], ['E (any octave)', 4, '']);
    assert.deepEqual(t[12], ['Extra', 100, 'UP']);
    await ed.page.clock.runFor(1600);
    assert.equal(await ed.card(0).locator('tbody tr').count(), 13);
    await ed.close();
  });
});
