// The transformer list: adding, duplicating, removing, reordering and switching transformers.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.mjs';
import { controller, withControllers } from './transformer-setup.mjs';

const h = useHarness();

describe('adding, duplicating, removing and reordering', () => {
  test('Add appends a named transformer, opens it and marks the page dirty', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.page.click('#addTransformerBtn');
    assert.deepEqual(await ed.cardNames(), ['Strumming Keyboard', 'Generic eDrums', 'Transformer 3']);
    await ed.page.waitForSelector('#transformerList .tcard.open >> nth=0');
    assert.equal(await ed.card(2).evaluate((el) => el.classList.contains('open')), true);
    assert.equal(await ed.saveBarVisible(), true);
    const added = await ed.state(() => Shell.state.transformers[2]);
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
    await ed.page.evaluate(() => Shell.hideNotice());
    await ed.card(0).locator('[data-act="duplicate"]').click();
    assert.equal(await ed.page.locator('#pageNotice').isVisible(), true);
    assert.deepEqual(ed.alerts, []);
    assert.equal((await ed.cardNames()).length, 10);
    assert.equal(await ed.saveBarVisible(), false);
    await ed.close();
  });

  test('Duplicate inserts "Copy of" the source right after it, as an independent copy', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.card(0).locator('[data-act="duplicate"]').click();
    assert.deepEqual(await ed.cardNames(), ['Strumming Keyboard', 'Copy of Strumming Keyboard', 'Generic eDrums']);
    const [a, b] = await ed.state(() => [Shell.state.transformers[0], Shell.state.transformers[1]]);
    assert.notEqual(a.id, b.id);
    assert.deepEqual(b.pads, a.pads);
    await ed.state(() => { Shell.state.transformers[1].pads[0].name = 'changed'; });
    assert.equal(await ed.state(() => Shell.state.transformers[0].pads[0].name), 'C4');
    assert.equal(await ed.saveBarVisible(), true);
    await ed.close();
  });

  test('Remove asks with the name and removes only on Confirm', async () => {
    const ed = await h.open({ config: h.defaultConfig });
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
    const ed = await h.open({ config: h.defaultConfig });
    const card = ed.card(1);
    await card.locator('.tcard-sub').click();
    assert.equal(await card.locator('.tcard-body').isVisible(), true);
    await card.locator('.tcard-name').click();
    assert.equal(await card.locator('.tcard-body').isVisible(), true);
    await ed.page.evaluate(() => TransformerList.renderTransformers());
    assert.equal(await ed.card(1).locator('.tcard-body').isVisible(), true);
    await ed.card(1).locator('.chevron').click();
    assert.equal(await ed.card(1).locator('.tcard-body').isVisible(), false);
    await ed.close();
  });
});

describe('switching a transformer on and off', () => {
  test('the switch is an edit like any other: it waits for Save, and Undo takes it back', async () => {
    const ed = await h.open({ config: h.defaultConfig });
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
    const ed = await h.open({ config: h.defaultConfig });
    await ed.page.click('#addTransformerBtn');
    await ed.clearSent();
    await ed.card(2).locator('.switch').click();
    assert.deepEqual(await ed.sentNames(), []);
    await ed.page.click('#saveBtn');
    assert.deepEqual((await ed.lastSetConfig()).controllers.map((c) => c.enabled), [true, true, false]);
    await ed.close();
  });
});
