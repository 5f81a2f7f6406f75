// Pads on the transformer cards: editing, adding, learning, playing and their activity dots.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.mjs';
import { controller, pad, withControllers, padRow } from './transformer-setup.mjs';

const h = useHarness();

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
    assert.equal(await ed.state(() => Shell.state.transformers[0].pads[0].minVelocity), 0);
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
    await ed.page.evaluate(() => TransformerList.renderTransformers());
    row = padRow(ed.card(0), 0);
    assert.equal(await row.locator('td').nth(3).locator('select').textContent(), '\u2014 n/a \u2014');
    assert.equal(await row.locator('td').nth(3).locator('select').isDisabled(), true);
    await row.locator('[data-act="pad-action"]').selectOption('');
    assert.equal(await ed.state(() => Shell.state.transformers[0].pads[0].alternate), 0);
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
    assert.deepEqual(await ed.state(() => Shell.state.transformers[0].pads), [{ name: 'Crash', note: 49, action: '', alternate: 0, octave: '0',
      octaveProbability: 0, remapNote: null, remapMinVelocity: 0, minVelocity: 0, approachThreshold: 0 }]);
    assert.equal(await ed.card(0).locator('.tcard-body').isVisible(), true);
    assert.equal(await padRow(ed.card(0), 0).locator('.note-name').textContent(), 'C#3');
    await padRow(ed.card(0), 0).locator('[data-act="pad-remove"]').click();
    assert.equal(await ed.state(() => Shell.state.transformers[0].pads.length), 0);
    await ed.close();
  });

  test('the note name follows the note number as it is typed, and a number out of range or an empty field changes nothing', async () => {
    const ed = await h.open({ config: h.defaultConfig });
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
    const ed = await h.open({ config: h.defaultConfig });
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
    await ed.page.evaluate(() => TransformerList.renderTransformers());
    assert.equal(await padRow(ed.card(1), 1).locator('[data-act="pad-learn"]').textContent(), 'Cancel', 'a re-render keeps the learn');
    await padRow(ed.card(1), 1).locator('[data-act="pad-learn"]').click();
    assert.equal((await ed.sentNames()).at(-1), 'midiLearnCancel');
    assert.equal(await padRow(ed.card(1), 1).locator('[data-act="pad-learn"]').textContent(), 'L');
    await ed.close();
  });

  test('a learned note sets the pad note, then ends the learn with midiLearnCancel', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    const card = await ed.openCard(1);
    await padRow(card, 2).locator('[data-act="pad-learn"]').click();
    await ed.clearSent();
    await ed.fire('padchorus-midi-learn', { note: 46 });
    assert.equal(await ed.state(() => Shell.state.transformers[1].pads[2].note), 46);
    assert.equal(await padRow(card, 2).locator('[data-act="pad-note"]').inputValue(), '46');
    assert.equal(await padRow(card, 2).locator('.note-name').textContent(), 'A#2');
    assert.deepEqual(await ed.sentNames(), ['midiLearnCancel']);
    assert.equal(await ed.saveBarVisible(), true);
    await ed.fire('padchorus-midi-learn', { note: 50 });
    assert.equal(await ed.state(() => Shell.state.transformers[1].pads[2].note), 46, 'no learn running');
    await ed.close();
  });

  test('L + Add appends a pad that plays nothing, named from the add row or after the learned note, without midiLearnCancel', async () => {
    const ed = await h.open({ config: h.defaultConfig });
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
    const added = await ed.state(() => Shell.state.transformers[1].pads.slice(3));
    assert.deepEqual(added, [
      { name: 'D#3', note: 51, action: '', alternate: 0, octave: '0', octaveProbability: 0, remapNote: null, remapMinVelocity: 0, minVelocity: 0, approachThreshold: 0 },
      { name: 'Ride', note: 53, action: '', alternate: 0, octave: '0', octaveProbability: 0, remapNote: null, remapMinVelocity: 0, minVelocity: 0, approachThreshold: 0 },
    ]);
    assert.equal(await ed.card(1).locator('[data-act="add-learn"]').textContent(), 'L + Add');
    await ed.close();
  });

  test('a pad added by L + Add shows "— None —" with no alternate, and is saved so that it plays nothing', async () => {
    const ed = await h.open({ config: h.defaultConfig });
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
    const ed = await h.open({ config: h.defaultConfig });
    await padRow(await ed.openCard(1), 0).locator('[data-act="pad-learn"]').click();
    await ed.card(1).locator('[data-act="remove"]').click();
    await ed.confirm();
    await ed.fire('padchorus-midi-learn', { note: 70 });
    assert.deepEqual(await ed.state(() => Shell.state.transformers.map((t) => t.pads.map((p) => p.note))), [[60, 62, 64, 65, 67, 69, 71, 61, 63, 66, 68, 70]]);
    assert.deepEqual(ed.pageErrors, []);
    await ed.close();
  });
});

describe('pad activity', () => {
  test('a hit flashes the pad dot, keeps a hit mark until another pad of the same card is hit', async () => {
    const ed = await h.open({ config: h.defaultConfig, clock: true });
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
