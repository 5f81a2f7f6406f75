import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, readFixture } from './harness.mjs';

let h;
let defaultConfig;
before(async () => {
  h = await startHarness();
  defaultConfig = await readFixture('default-config.json');
});
after(() => h.stop());

function controller(fields) {
  return Object.assign({ name: 'C', inputChannel: 10, outputChannel: 3, actionCategory: 'PADCHORUS', pads: [] }, fields);
}

function pad(name, note, action, extra) {
  return Object.assign({ name, note, action: action || 'POSITION', position: 0, alternate: 0 }, extra);
}

function withControllers(controllers) {
  return Object.assign({}, { controllers });
}

const padRow = (card, i) => card.locator(`tbody tr[data-pad="${i}"]`);

describe('adding, duplicating, removing and reordering', () => {
  test('Add appends a named transformer, opens it and marks the page dirty', async () => {
    const ed = await h.open({ config: defaultConfig });
    await ed.page.click('#addTransformerBtn');
    assert.deepEqual(await ed.cardNames(), ['Strumming Keyboard', 'Generic eDrums', 'Transformer 3']);
    await ed.page.waitForSelector('#transformerList .tcard.open >> nth=0');
    assert.equal(await ed.card(2).evaluate((el) => el.classList.contains('open')), true);
    assert.equal(await ed.saveBarVisible(), true);
    const added = await ed.state(() => state.transformers[2]);
    assert.equal(added.inputChannel, 10);
    assert.equal(added.outputChannel, 3);
    assert.equal(added.actionCategory, 'PADCHORUS');
    assert.equal('enabled' in added, false);
    await ed.close();
  });

  test('an eleventh transformer is refused with a notice, by Add and by Duplicate', async () => {
    const ten = Array.from({ length: 10 }, (_, i) => controller({ name: 'T' + i }));
    const ed = await h.open({ config: withControllers(ten) });
    await ed.page.click('#addTransformerBtn');
    assert.equal(await ed.page.locator('#pageNotice').innerText(), 'At most 10 transformers fit; remove one to make room.');
    await ed.page.evaluate(() => hideNotice());
    await ed.card(0).locator('[data-act="duplicate"]').click();
    assert.equal(await ed.page.locator('#pageNotice').isVisible(), true);
    assert.deepEqual(ed.alerts, []);
    assert.equal((await ed.cardNames()).length, 10);
    assert.equal(await ed.saveBarVisible(), false);
    await ed.close();
  });

  test('Duplicate inserts "Copy of" the source right after it, as an independent copy', async () => {
    const ed = await h.open({ config: defaultConfig });
    await ed.card(0).locator('[data-act="duplicate"]').click();
    assert.deepEqual(await ed.cardNames(), ['Strumming Keyboard', 'Copy of Strumming Keyboard', 'Generic eDrums']);
    const [a, b] = await ed.state(() => [state.transformers[0], state.transformers[1]]);
    assert.notEqual(a.id, b.id);
    assert.deepEqual(b.pads, a.pads);
    await ed.state(() => { state.transformers[1].pads[0].name = 'changed'; });
    assert.equal(await ed.state(() => state.transformers[0].pads[0].name), 'C4');
    assert.equal(await ed.saveBarVisible(), true);
    await ed.close();
  });

  test('Remove asks with the name and removes only on Confirm', async () => {
    const ed = await h.open({ config: defaultConfig });
    await ed.card(1).locator('[data-act="remove"]').click();
    assert.equal(await ed.confirmText(), 'Remove "Generic eDrums"? Discard brings it back until you save.');
    await ed.cancel();
    assert.equal((await ed.cardNames()).length, 2);
    assert.equal(await ed.saveBarVisible(), false);
    await ed.card(1).locator('[data-act="remove"]').click();
    await ed.confirm();
    assert.deepEqual(await ed.cardNames(), ['Strumming Keyboard']);
    assert.equal(await ed.saveBarVisible(), true);
    await ed.page.fill('#transformerList .tcard-name >> nth=0', '');
    await ed.card(0).locator('[data-act="remove"]').click();
    assert.equal(await ed.confirmText(), 'Remove this transformer? Discard brings it back until you save.');
    await ed.close();
  });

  test('dragging a card by its handle drops it before or after the target', async () => {
    const three = ['A', 'B', 'C'].map((name) => controller({ name }));
    const ed = await h.open({ config: withControllers(three) });
    const box = await ed.card(2).boundingBox();
    await ed.card(0).locator('.drag-handle').dragTo(ed.card(2), { targetPosition: { x: 40, y: box.height - 5 } });
    assert.deepEqual(await ed.cardNames(), ['B', 'C', 'A']);
    assert.equal(await ed.saveBarVisible(), true);
    await ed.card(2).locator('.drag-handle').dragTo(ed.card(0), { targetPosition: { x: 40, y: 5 } });
    assert.deepEqual(await ed.cardNames(), ['A', 'B', 'C']);
    assert.equal(await ed.page.locator('.tcard.drop-before, .tcard.drop-after').count(), 0);
    assert.deepEqual(await ed.page.$$eval('.tcard-pos', (els) => els.map((e) => e.textContent)), ['1', '2', '3']);
    await ed.close();
  });

  test('the header opens and closes the card, and open cards stay open across re-renders', async () => {
    const ed = await h.open({ config: defaultConfig });
    const card = ed.card(1);
    await card.locator('.tcard-sub').click();
    assert.equal(await card.locator('.tcard-body').isVisible(), true);
    await card.locator('.tcard-name').click();
    assert.equal(await card.locator('.tcard-body').isVisible(), true);
    await ed.page.evaluate(() => renderTransformers());
    assert.equal(await ed.card(1).locator('.tcard-body').isVisible(), true);
    await ed.card(1).locator('.chevron').click();
    assert.equal(await ed.card(1).locator('.tcard-body').isVisible(), false);
    await ed.close();
  });
});

describe('switching a transformer on and off', () => {
  test('the switch is an edit like any other: it waits for Save, and Undo takes it back', async () => {
    const ed = await h.open({ config: defaultConfig });
    await ed.clearSent();
    await ed.card(1).locator('.switch').click();
    assert.deepEqual(await ed.sentNames(), []);
    assert.equal(await ed.card(1).evaluate((el) => el.classList.contains('off')), true);
    assert.equal(await ed.card(1).locator('.switch').getAttribute('title'), 'Enable transformer');
    assert.equal(await ed.saveBarVisible(), true);
    assert.equal(await ed.page.locator('#undoBtn').innerText(), '\u21B6 Undo (1)');
    await ed.page.keyboard.press('Control+z');
    assert.equal(await ed.card(1).evaluate((el) => el.classList.contains('off')), false);
    assert.equal(await ed.saveBarVisible(), false);
    await ed.page.keyboard.press('Control+Shift+z');
    await ed.page.keyboard.press('Control+s');
    assert.deepEqual((await ed.lastSetConfig()).controllers.map((c) => c.enabled), [true, false]);
    await ed.close();
  });

  test('a transformer added since the last save switches with the next save', async () => {
    const ed = await h.open({ config: defaultConfig });
    await ed.page.click('#addTransformerBtn');
    await ed.clearSent();
    await ed.card(2).locator('.switch').click();
    assert.deepEqual(await ed.sentNames(), []);
    await ed.page.click('#saveBtn');
    assert.deepEqual((await ed.lastSetConfig()).controllers.map((c) => c.enabled), [true, true, false]);
    await ed.close();
  });
});

describe('type and input map', () => {
  test('leaving a CC Router with rules asks first; Cancel keeps type and rules', async () => {
    const routes = [{ inChannel: 0, inCC: 64, outCC: 64, toggle: false, outChannelMask: 1 }, { inChannel: 2, inCC: 1, outCC: 1, toggle: false, outChannelMask: 2 }];
    const ed = await h.open({ config: withControllers([controller({ actionCategory: 'CC_ROUTER', ccRoutes: routes })]) });
    const card = await ed.openCard(0);
    await card.locator('[data-act="type"]').selectOption('PADCHORUS');
    assert.equal(await ed.confirmText(), 'Switching type will clear your CC routing rules. Continue?');
    await ed.cancel();
    assert.equal(await ed.state(() => state.transformers[0].actionCategory), 'CC_ROUTER');
    assert.equal(await ed.state(() => state.transformers[0].ccRoutes.length), 2);
    assert.equal(await ed.card(0).locator('[data-act="type"]').inputValue(), 'CC_ROUTER');
    assert.equal(await ed.saveBarVisible(), false);
    await ed.card(0).locator('[data-act="type"]').selectOption('PADCHORUS');
    await ed.confirm();
    const t = await ed.state(() => state.transformers[0]);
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
      const t = await ed.state(() => state.transformers[0]);
      for (const [k, v] of Object.entries(expected)) assert.deepEqual(t[k], v, `${type} ${k}`);
      await ed.close();
    }
  });

  test('choosing an input map on a transformer with pads asks, then replaces the pads from the map', async () => {
    const ed = await h.open({ config: defaultConfig });
    const card = await ed.openCard(1);
    await card.locator('[data-act="input-map"]').selectOption('BopPad');
    assert.equal(await ed.confirmText(), 'Changing the input map will reset all pad actions. Continue?');
    await ed.cancel();
    assert.equal(await ed.card(1).locator('[data-act="input-map"]').inputValue(), '');
    assert.equal(await ed.state(() => state.transformers[1].pads.length), 3);
    await ed.card(1).locator('[data-act="input-map"]').selectOption('BopPad');
    await ed.confirm();
    const t = await ed.state(() => state.transformers[1]);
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
    let t = await ed.state(() => state.transformers[0]);
    assert.deepEqual([t.controller, t.mappingMode, t.repeatOctaves, t.pads.length], ['keyboard', 'KEYBOARD_MAP', true, 12]);
    assert.equal(await ed.card(0).locator('[data-act="repeat-octaves"]').isChecked(), true);
    await ed.card(0).locator('[data-act="input-map"]').selectOption('Roland TD');
    await ed.confirm();
    t = await ed.state(() => state.transformers[0]);
    assert.deepEqual([t.controller, t.mappingMode, t.repeatOctaves, t.pads.length], ['custom', 'DRUM_MAP', false, 22]);
    await (await ed.openCard(1)).locator('[data-act="input-map"]').selectOption('GM Drums');
    const shapes = await ed.state(() => state.transformers[1].pads.map((p) => p.action));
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
    const t = await ed.state(() => state.transformers[0].pads.map((p) => [p.name, p.note, p.action]));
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

describe('pads', () => {
  test('an approach threshold at or below the minimum velocity shows "unreachable"', async () => {
    const ed = await h.open({ config: withControllers([controller({ pads: [pad('A', 36, 'BASS_ROOT', { minVelocity: 40 })] })]) });
    const row = padRow(await ed.openCard(0), 0);
    const approach = row.locator('[data-field="approachThreshold"]');
    const mark = row.locator('.unreachable');
    for (const [value, shown] of [['30', true], ['41', false], ['40', true], ['0', false]]) {
      await approach.fill(value);
      assert.equal(await mark.isVisible(), shown, `approach ${value}`);
    }
    await row.locator('[data-field="minVelocity"]').fill('0');
    await approach.fill('1');
    assert.equal(await mark.isVisible(), false);
    assert.equal(await ed.state(() => state.transformers[0].pads[0].minVelocity), 0);
    await ed.close();
  });

  test('the pad action list offers only what the engine plays, and a stored PASSTHROUGH pad shows None and is saved as it was', async () => {
    const ed = await h.open({ config: withControllers([controller({ pads: [pad('A', 36, 'PASSTHROUGH')] })]) });
    const select = padRow(await ed.openCard(0), 0).locator('[data-act="pad-action"]');
    const labels = await select.locator('option').allInnerTexts();
    assert.equal(labels.includes('Pass Through'), false);
    assert.equal(labels[0], '\u2014 None \u2014');
    assert.equal(await select.locator('option:checked').innerText(), '\u2014 None \u2014');
    await ed.page.keyboard.press('Control+s');
    assert.equal((await ed.lastSetConfig()).controllers[0].pads[0].action, 'PASSTHROUGH');
    await ed.close();
  });

  test('Velocity Strum shows "n/a" as its alternate after the next re-render, and clearing an action clears the alternate', async () => {
    const ed = await h.open({ config: withControllers([controller({ pads: [pad('A', 36, 'POSITION', { position: 1, alternate: 3 })] })]) });
    let row = padRow(await ed.openCard(0), 0);
    await row.locator('[data-act="pad-action"]').selectOption('VELOCITY_STRUM');
    await ed.page.evaluate(() => renderTransformers());
    row = padRow(ed.card(0), 0);
    assert.equal(await row.locator('td').nth(3).locator('select').textContent(), '\u2014 n/a \u2014');
    assert.equal(await row.locator('td').nth(3).locator('select').isDisabled(), true);
    await row.locator('[data-act="pad-action"]').selectOption('');
    assert.equal(await ed.state(() => state.transformers[0].pads[0].alternate), 0);
    assert.equal(await ed.card(0).locator('.tcard-sub').textContent(), 'Ch 10 \u2192 Ch 3 \u00B7 0/1 mapped');
    await ed.close();
  });

  test('Add pad requires a name and a note, and appends the pad with neutral settings', async () => {
    const ed = await h.open({ config: withControllers([controller({})]) });
    const card = await ed.openCard(0);
    const notice = ed.page.locator('#pageNotice');
    await card.locator('[data-act="add-pad"]').click();
    assert.equal(await notice.innerText(), 'Enter a pad name and a note number from 0 to 127, then press + Add.');
    await card.locator('[data-role="add-name"]').fill('Only name');
    await card.locator('[data-act="add-pad"]').click();
    assert.equal(await notice.innerText(), 'Enter a note number from 0 to 127 for the new pad.');
    await card.locator('[data-role="add-name"]').fill('');
    await card.locator('[data-role="add-note"]').fill('40');
    await card.locator('[data-act="add-pad"]').click();
    assert.equal(await notice.innerText(), 'Enter a name for the new pad.');
    assert.deepEqual(ed.alerts, []);
    await card.locator('[data-role="add-name"]').fill('  Crash  ');
    await card.locator('[data-role="add-note"]').fill('49');
    await card.locator('[data-act="add-pad"]').click();
    assert.deepEqual(await ed.state(() => state.transformers[0].pads), [{ name: 'Crash', note: 49, action: '', alternate: 0, octave: '0',
      octaveProbability: 0, remapNote: null, remapMinVelocity: 0, minVelocity: 0, approachThreshold: 0 }]);
    assert.equal(await ed.card(0).locator('.tcard-body').isVisible(), true);
    assert.equal(await padRow(ed.card(0), 0).locator('.note-name').textContent(), 'C#3');
    await padRow(ed.card(0), 0).locator('[data-act="pad-remove"]').click();
    assert.equal(await ed.state(() => state.transformers[0].pads.length), 0);
    await ed.close();
  });

  test('the note name follows the note number as it is typed, and a number out of range or an empty field changes nothing', async () => {
    const ed = await h.open({ config: defaultConfig });
    const row = padRow(await ed.openCard(1), 0);
    for (const [typed, name] of [['60', 'C4'], ['0', 'C-1'], ['127', 'G9'], ['128', 'G9'], ['', 'G9']]) {
      await row.locator('[data-act="pad-note"]').fill(typed);
      assert.equal(await row.locator('.note-name').textContent(), name, typed);
    }
    await ed.close();
  });

  test('P plays the pad at its current position in the list', async () => {
    const ed = await h.open({ config: withControllers(['A', 'B', 'C'].map((name) => controller({ name, pads: [pad('x', 1), pad('y', 2)] }))) });
    const box = await ed.card(0).boundingBox();
    await ed.card(2).locator('.drag-handle').dragTo(ed.card(0), { targetPosition: { x: 40, y: 5 } });
    assert.ok(box);
    await ed.clearSent();
    await padRow(await ed.openCard(2), 1).locator('[data-act="pad-play"]').click();
    assert.deepEqual(await ed.sent(), [{ name: 'padTest', payload: { controllerId: 2, padIndex: 1 } }]);
    await ed.close();
  });

  test('Note Remap rows pick their output from the chosen output map and count as mapped when set', async () => {
    const ed = await h.open({ config: withControllers([controller({ actionCategory: 'NOTE_REMAP', outputMapName: 'GM Drums',
      connections: [{ inNote: 36, outNote: 42 }], pads: [pad('Kick', 36), pad('Snare', 38)] })]) });
    const card = await ed.openCard(0);
    assert.equal(await ed.card(0).locator('.tcard-sub').textContent(), 'Ch 10 \u2192 Ch 3 \u00B7 GM Drums \u00B7 1/2 mapped');
    const output = padRow(card, 1).locator('[data-act="pad-remap"]');
    assert.equal(await padRow(card, 0).locator('[data-act="pad-remap"]').inputValue(), '42');
    assert.equal(await output.inputValue(), '');
    assert.equal(await output.locator('option').nth(1).textContent(), 'Acoustic Bass Drum (35)');
    await output.selectOption('38');
    assert.equal(await ed.card(0).locator('.tcard-sub').textContent(), 'Ch 10 \u2192 Ch 3 \u00B7 GM Drums \u00B7 2/2 mapped');
    assert.deepEqual((await ed.buildConfig()).controllers[0].connections,
      [{ inNote: 36, outNote: 42, minVelocity: 0 }, { inNote: 38, outNote: 38, minVelocity: 0 }]);
    await card.locator('[data-act="output-map"]').selectOption('');
    const plain = padRow(ed.card(0), 1).locator('[data-act="pad-remap"]');
    assert.equal(await plain.evaluate((el) => el.tagName), 'INPUT');
    await plain.fill('0');
    assert.deepEqual((await ed.buildConfig()).controllers[0].connections,
      [{ inNote: 36, outNote: 42, minVelocity: 0 }, { inNote: 38, outNote: 0, minVelocity: 0 }], 'note 0 is a note');
    await plain.fill('');
    assert.deepEqual((await ed.buildConfig()).controllers[0].connections, [{ inNote: 36, outNote: 42, minVelocity: 0 }]);
    await ed.close();
  });
});

describe('MIDI learn', () => {
  test('L on one pad and then L on another cancels the first and starts the second', async () => {
    const ed = await h.open({ config: defaultConfig });
    const card = await ed.openCard(1);
    await ed.clearSent();
    await padRow(card, 0).locator('[data-act="pad-learn"]').click();
    assert.equal(await padRow(card, 0).locator('[data-act="pad-learn"]').textContent(), 'Cancel');
    await padRow(card, 1).locator('[data-act="pad-learn"]').click();
    assert.deepEqual(await ed.sent(), [
      { name: 'midiLearnStart', payload: { controllerIndex: 1, padIndex: 0 } },
      { name: 'midiLearnCancel', payload: {} },
      { name: 'midiLearnStart', payload: { controllerIndex: 1, padIndex: 1 } },
    ]);
    assert.equal(await padRow(card, 0).locator('[data-act="pad-learn"]').textContent(), 'L');
    assert.equal(await padRow(card, 1).locator('[data-act="pad-learn"]').textContent(), 'Cancel');
    await ed.page.evaluate(() => renderTransformers());
    assert.equal(await padRow(ed.card(1), 1).locator('[data-act="pad-learn"]').textContent(), 'Cancel', 'a re-render keeps the learn');
    await padRow(ed.card(1), 1).locator('[data-act="pad-learn"]').click();
    assert.equal((await ed.sentNames()).at(-1), 'midiLearnCancel');
    assert.equal(await padRow(ed.card(1), 1).locator('[data-act="pad-learn"]').textContent(), 'L');
    await ed.close();
  });

  test('a learned note sets the pad note, then ends the learn with midiLearnCancel', async () => {
    const ed = await h.open({ config: defaultConfig });
    const card = await ed.openCard(1);
    await padRow(card, 2).locator('[data-act="pad-learn"]').click();
    await ed.clearSent();
    await ed.fire('padchorus-midi-learn', { note: 46 });
    assert.equal(await ed.state(() => state.transformers[1].pads[2].note), 46);
    assert.equal(await padRow(card, 2).locator('[data-act="pad-note"]').inputValue(), '46');
    assert.equal(await padRow(card, 2).locator('.note-name').textContent(), 'A#2');
    assert.deepEqual(await ed.sentNames(), ['midiLearnCancel']);
    assert.equal(await ed.saveBarVisible(), true);
    await ed.fire('padchorus-midi-learn', { note: 50 });
    assert.equal(await ed.state(() => state.transformers[1].pads[2].note), 46, 'no learn running');
    await ed.close();
  });

  test('L + Add appends a pad that plays nothing, named from the add row or after the learned note, without midiLearnCancel', async () => {
    const ed = await h.open({ config: defaultConfig });
    let card = await ed.openCard(1);
    await ed.clearSent();
    await card.locator('[data-act="add-learn"]').click();
    assert.deepEqual(await ed.sent(), [{ name: 'midiLearnStart', payload: { controllerIndex: 1, padIndex: -1 } }]);
    assert.equal(await card.locator('[data-act="add-learn"]').textContent(), 'Cancel');
    await ed.fire('padchorus-midi-learn', { note: 51 });
    card = ed.card(1);
    await card.locator('[data-role="add-name"]').fill('Ride');
    await card.locator('[data-act="add-learn"]').click();
    await ed.fire('padchorus-midi-learn', { note: 53 });
    assert.deepEqual(await ed.sentNames(), ['midiLearnStart', 'midiLearnStart']);
    const added = await ed.state(() => state.transformers[1].pads.slice(3));
    assert.deepEqual(added, [
      { name: 'D#3', note: 51, action: '', alternate: 0, octave: '0', octaveProbability: 0, remapNote: null, remapMinVelocity: 0, minVelocity: 0, approachThreshold: 0 },
      { name: 'Ride', note: 53, action: '', alternate: 0, octave: '0', octaveProbability: 0, remapNote: null, remapMinVelocity: 0, minVelocity: 0, approachThreshold: 0 },
    ]);
    assert.equal(await ed.card(1).locator('[data-act="add-learn"]').textContent(), 'L + Add');
    await ed.close();
  });

  test('a pad added by L + Add shows "— None —" with no alternate, and is saved so that it plays nothing', async () => {
    const ed = await h.open({ config: defaultConfig });
    await (await ed.openCard(1)).locator('[data-act="add-learn"]').click();
    await ed.fire('padchorus-midi-learn', { note: 51 });
    const row = padRow(ed.card(1), 3);
    const shown = (act) => row.locator(`[data-act="${act}"]`).evaluate((s) => s.options[s.selectedIndex].text);
    assert.equal(await shown('pad-action'), '\u2014 None \u2014');
    assert.equal(await row.locator('[data-field="alternate"]').evaluate((s) => s.options[s.selectedIndex].text), '\u2014 none \u2014');
    await ed.page.keyboard.press('Control+s');
    const saved = (await ed.lastSetConfig()).controllers[1].pads[3];
    assert.deepEqual([saved.action, saved.position, saved.alternate], ['POSITION', 0, 0], 'position 0 without an alternate plays nothing');
    await ed.close();
  });

  test('a learned note for a removed transformer changes nothing', async () => {
    const ed = await h.open({ config: defaultConfig });
    await padRow(await ed.openCard(1), 0).locator('[data-act="pad-learn"]').click();
    await ed.card(1).locator('[data-act="remove"]').click();
    await ed.confirm();
    await ed.fire('padchorus-midi-learn', { note: 70 });
    assert.deepEqual(await ed.state(() => state.transformers.map((t) => t.pads.map((p) => p.note))), [[60, 62, 64, 65, 67, 69, 71, 61, 63, 66, 68, 70]]);
    assert.deepEqual(ed.pageErrors, []);
    await ed.close();
  });
});

describe('pad activity', () => {
  test('a hit flashes the pad dot, keeps a hit mark until another pad of the same card is hit', async () => {
    const ed = await h.open({ config: defaultConfig, clock: true });
    const card = await ed.openCard(1);
    const dot = (i) => card.locator(`[data-dot="${i}"]`);
    const classes = async (i) => (await dot(i).getAttribute('class')).split(' ').filter((c) => c === 'hit' || c === 'active').sort();
    await ed.fire('padchorus-pad-activity', { controllerId: 1, padIndex: 2 });
    assert.deepEqual(await classes(2), ['active', 'hit']);
    await ed.page.clock.runFor(200);
    assert.deepEqual(await classes(2), ['hit']);
    await ed.fire('padchorus-pad-activity', { controllerId: 1, padIndex: 0 });
    assert.deepEqual(await classes(2), []);
    assert.deepEqual(await classes(0), ['active', 'hit']);
    await ed.fire('padchorus-pad-activity', { controllerId: 0, padIndex: 1 });
    assert.deepEqual(await classes(0), ['active', 'hit'], 'another card does not clear it');
    await ed.fire('padchorus-pad-activity', { controllerId: 5, padIndex: 0 });
    await ed.fire('padchorus-pad-activity', { controllerId: 1, padIndex: 9 });
    assert.deepEqual(ed.pageErrors, []);
    await ed.close();
  });
});

describe('fields', () => {
  test('editing a field stores it, marks the page dirty and refreshes the subtitle', async () => {
    const ed = await h.open({ config: defaultConfig });
    const card = await ed.openCard(1);
    await card.locator('[data-field="inputChannel"]').selectOption('5');
    assert.equal(await ed.state(() => state.transformers[1].inputChannel), 5);
    assert.equal(await card.locator('.tcard-sub').textContent(), 'Ch 5 \u2192 Ch 3 \u00B7 3/3 mapped');
    assert.equal(await ed.saveBarVisible(), true);
    await card.locator('details.advanced summary').click();
    await card.locator('[data-field="durationMode"]').selectOption('EXPRESSIVE');
    await card.locator('[data-field="aftertouchDest"]').selectOption('OUTPUT_CHANNEL');
    const channel = card.locator('[data-field="passthroughChannel"]');
    assert.equal(await channel.isDisabled(), true);
    await card.locator('[data-act="passthrough-toggle"]').check();
    assert.equal(await channel.isDisabled(), false);
    await channel.selectOption('12');
    const out = (await ed.buildConfig()).controllers[1];
    assert.deepEqual([out.durationMode, out.aftertouch, out.passthroughEnabled, out.passthroughChannel], ['EXPRESSIVE', 'OUTPUT_CHANNEL', true, 12]);
    await ed.close();
  });

  const PASSTHROUGH_CASES = [
    { what: 'a drum-map Strummer', fields: {}, offered: true },
    { what: 'a keyboard-map Strummer', fields: { mappingMode: 'KEYBOARD_MAP' }, offered: false },
    { what: 'a Note Remap', fields: { actionCategory: 'NOTE_REMAP' }, offered: false },
    { what: 'a keyboard-map Note Remap', fields: { actionCategory: 'NOTE_REMAP', mappingMode: 'KEYBOARD_MAP' }, offered: false },
  ];
  for (const c of PASSTHROUGH_CASES) {
    test(`Passthrough is ${c.offered ? '' : 'not '}offered on ${c.what}, and a stored passthrough is saved as it was`, async () => {
      const stored = { passthroughEnabled: true, passthroughChannel: 9 };
      const ed = await h.open({ config: withControllers([controller({ ...c.fields, ...stored, pads: [pad('A', 36, 'UP')] })]) });
      const card = await ed.openCard(0);
      await card.locator('details.advanced summary').click();
      assert.equal(await card.locator('[data-act="passthrough-toggle"]').count(), c.offered ? 1 : 0);
      assert.equal(/passthrough/.test(await card.locator('details.advanced summary').textContent()), c.offered);
      assert.equal(await card.locator('[data-act="repeat-octaves"]').count(), c.fields.mappingMode && !c.fields.actionCategory ? 1 : 0,
        'repeating across octaves is a choice only for a keyboard Strummer');
      await card.locator('[data-field="durationMode"]').selectOption('GATE');
      await ed.page.keyboard.press('Control+s');
      const saved = (await ed.lastSetConfig()).controllers[0];
      assert.deepEqual([saved.passthroughEnabled, saved.passthroughChannel], [true, 9]);
      await ed.close();
    });
  }

  test('the phrase timeout appears only with a phrase pad, starts at 800 and refuses a value below 100', async () => {
    const ed = await h.open({ config: withControllers([controller({ pads: [pad('A', 36, 'UP')] })]) });
    let card = await ed.openCard(0);
    await card.locator('details.advanced summary').click();
    assert.equal(await card.locator('[data-act="phrase-timeout"]').count(), 0);
    await padRow(card, 0).locator('[data-act="pad-action"]').selectOption('BASS_WALKING_PHRASE_CHROMATIC');
    card = ed.card(0);
    assert.equal(await card.locator('details.advanced').getAttribute('open'), '', 'the disclosure stays open');
    const timeout = card.locator('[data-act="phrase-timeout"]');
    assert.equal(await timeout.inputValue(), '800');
    await timeout.fill('1500');
    assert.equal(await ed.state(() => state.transformers[0].bassPhraseTimeoutMs), 1500);
    await timeout.press('Tab');
    await ed.card(0).locator('[data-act="phrase-timeout"]').fill('50');
    await ed.card(0).locator('[data-act="phrase-timeout"]').press('Tab');
    assert.equal(await ed.state(() => state.transformers[0].bassPhraseTimeoutMs), 1500);
    assert.equal(await ed.card(0).locator('[data-act="phrase-timeout"]').inputValue(), '1500');
    await ed.close();
  });

  test('BopPad zone decoding sets CC 20 when ticked, 0 when unticked, and a CC above 127 is refused', async () => {
    const ed = await h.open({ config: withControllers([controller({ inputMapName: 'BopPad', zoneCC: 20 })]) });
    const card = await ed.openCard(0);
    await card.locator('details.advanced summary').click();
    assert.match(await card.locator('details.advanced summary').textContent(), /\(aftertouch, duration, passthrough, zone decoding\)/);
    await card.locator('[data-act="zone-toggle"]').uncheck();
    assert.equal(await ed.state(() => state.transformers[0].zoneCC), 0);
    await ed.card(0).locator('[data-act="zone-toggle"]').check();
    assert.equal(await ed.state(() => state.transformers[0].zoneCC), 20);
    await ed.card(0).locator('[data-act="zone-cc"]').fill('300');
    await ed.card(0).locator('[data-act="zone-cc"]').press('Tab');
    assert.equal(await ed.state(() => state.transformers[0].zoneCC), 20);
    await ed.close();
  });

  test('CC Strum fields keep their values when cleared, marked until a number is typed', async () => {
    const ed = await h.open({ config: withControllers([controller({ actionCategory: 'CC_STRUM', ccNumber: 74, ccNoteDurationMs: 200, strumVolumeCC: 7 })]) });
    const card = await ed.openCard(0);
    for (const [fieldName, kept] of [['ccNumber', 74], ['ccNoteDurationMs', 200], ['strumVolumeCC', 7]]) {
      await card.locator(`[data-field="${fieldName}"]`).fill('');
      assert.equal(await ed.state((f) => state.transformers[0][f], fieldName), kept, fieldName);
      assert.equal(await card.locator(`[data-field="${fieldName}"]`).getAttribute('aria-invalid'), 'true', fieldName);
    }
    assert.match(await card.locator('.tcard-body').innerText(), /CC value 0\u2013127 maps low\u2192high through current chord\./);
    await ed.close();
  });

  test('the subtitle of a Chord Controller counts its pads and shows the channel it holds', async () => {
    const ed = await h.open({ config: withControllers([controller({ actionCategory: 'CHORD_CTRL', inputChannel: 0, pads: [pad('A', 1, 'CHORD_MAJOR')] })]) });
    assert.equal(await ed.card(0).locator('.tcard-sub').textContent(), 'Ch 0 \u00B7 1 pad');
    await ed.close();
  });
});
