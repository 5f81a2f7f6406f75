// The fields of a transformer card, the subtitle that sums them up, and the values they refuse.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.mjs';
import { controller, pad, withControllers, padRow } from './transformer-setup.mjs';

const h = useHarness();

describe('fields', () => {
  test('editing a field stores it, marks the page dirty and refreshes the subtitle', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    const card = await ed.openCard(1);
    await card.locator('[data-field="inputChannel"]').selectOption('5');
    assert.equal(await ed.state(() => Shell.state.transformers[1].inputChannel), 5);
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
    assert.equal(await ed.state(() => Shell.state.transformers[0].bassPhraseTimeoutMs), 1500);
    await timeout.press('Tab');
    await ed.card(0).locator('[data-act="phrase-timeout"]').fill('50');
    await ed.card(0).locator('[data-act="phrase-timeout"]').press('Tab');
    assert.equal(await ed.state(() => Shell.state.transformers[0].bassPhraseTimeoutMs), 1500);
    assert.equal(await ed.card(0).locator('[data-act="phrase-timeout"]').inputValue(), '1500');
    await ed.close();
  });

  test('BopPad zone decoding sets CC 20 when ticked, 0 when unticked, and a CC above 127 is refused', async () => {
    const ed = await h.open({ config: withControllers([controller({ inputMapName: 'BopPad', zoneCC: 20 })]) });
    const card = await ed.openCard(0);
    await card.locator('details.advanced summary').click();
    assert.match(await card.locator('details.advanced summary').textContent(), /\(aftertouch, duration, passthrough, zone decoding\)/);
    await card.locator('[data-act="zone-toggle"]').uncheck();
    assert.equal(await ed.state(() => Shell.state.transformers[0].zoneCC), 0);
    await ed.card(0).locator('[data-act="zone-toggle"]').check();
    assert.equal(await ed.state(() => Shell.state.transformers[0].zoneCC), 20);
    await ed.card(0).locator('[data-act="zone-cc"]').fill('300');
    await ed.card(0).locator('[data-act="zone-cc"]').press('Tab');
    assert.equal(await ed.state(() => Shell.state.transformers[0].zoneCC), 20);
    await ed.close();
  });

  test('CC Strum fields keep their values when cleared, marked until a number is typed', async () => {
    const ed = await h.open({ config: withControllers([controller({ actionCategory: 'CC_STRUM', ccNumber: 74, ccNoteDurationMs: 200, strumVolumeCC: 7 })]) });
    const card = await ed.openCard(0);
    for (const [fieldName, kept] of [['ccNumber', 74], ['ccNoteDurationMs', 200], ['strumVolumeCC', 7]]) {
      await card.locator(`[data-field="${fieldName}"]`).fill('');
      assert.equal(await ed.state((f) => Shell.state.transformers[0][f], fieldName), kept, fieldName);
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
