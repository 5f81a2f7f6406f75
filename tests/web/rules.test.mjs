import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness } from './harness.mjs';

let h;
before(async () => { h = await startHarness(); });
after(() => h.stop());

function controller(fields) {
  return Object.assign({ name: 'R', inputChannel: 10, outputChannel: 3, pads: [] }, fields);
}

async function openWith(fields) {
  const ed = await h.open({ config: { controllers: [controller(fields)] } });
  await ed.openCard(0);
  return ed;
}

const body = (ed) => ed.card(0).locator('.tcard-body');

// The rule list is rebuilt just after a click (on a zero-delay timer), not during it, so a
// count taken at once may still see the old list: wait up to 5 s for the expected count.
async function settledCount(locator, expected = 0) {
  for (let waited = 0; waited < 5000; waited += 20) {
    const count = await locator.count();
    if (count === expected) return count;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return locator.count();
}
const route = (ed, i) => ed.card(0).locator(`[data-rule-box="${i}"]`);

describe('CC Router', () => {
  test('a new rule starts as CC 64 to 64 on any channel with no output channel, and says it is inactive', async () => {
    const ed = await openWith({ actionCategory: 'CC_ROUTER' });
    assert.match(await body(ed).innerText(), /No rules yet\./);
    assert.match(await body(ed).innerText(), /Listens on all MIDI channels\. Use the MIDI In dropdown in each rule to filter by channel \(or leave it on Any\)\./);
    await body(ed).locator('[data-act="route-add"]').click();
    assert.deepEqual(await ed.state(() => Shell.state.transformers[0].ccRoutes), [{ inChannel: 0, inCC: 64, outCC: 64, toggle: false, outChannelMask: 0 }]);
    assert.match(await route(ed, 0).innerText(), /No output channels selected \u2014 rule inactive\./);
    assert.match(await route(ed, 0).innerText(), /Sustain/);
    assert.equal(await ed.saveBarVisible(), true);
    assert.deepEqual((await ed.buildConfig()).controllers[0].ccRoutes, [{ inChannel: 0, inCC: 64, outCC: 64, toggle: false, outChannelMask: 0 }]);
    await ed.close();
  });

  test('the channel boxes form the output mask, and every field reaches the document', async () => {
    const ed = await openWith({ actionCategory: 'CC_ROUTER', ccRoutes: [{ inCC: 1 }] });
    const box = route(ed, 0);
    assert.equal(await box.locator('[data-field="outCC"]').inputValue(), '1', 'CC Out shows CC In when unset');
    await box.locator('[data-act="route-mask"][data-ch="1"]').check();
    await route(ed, 0).locator('[data-act="route-mask"][data-ch="16"]').check();
    await route(ed, 0).locator('[data-act="route-mask"][data-ch="3"]').check();
    await route(ed, 0).locator('[data-act="route-mask"][data-ch="1"]').uncheck();
    await route(ed, 0).locator('[data-field="inChannel"]').selectOption('4');
    await route(ed, 0).locator('[data-field="outCC"]').fill('11');
    await route(ed, 0).locator('[data-field="outCC"]').press('Tab');
    await route(ed, 0).locator('[data-act="route-toggle"]').check();
    assert.deepEqual((await ed.buildConfig()).controllers[0].ccRoutes,
      [{ inChannel: 4, inCC: 1, outCC: 11, toggle: true, outChannelMask: 0x8004 }]);
    assert.equal(await route(ed, 0).locator('.warn-hint').count(), 0);
    assert.match(await route(ed, 0).innerText(), /Expression/);
    await route(ed, 0).locator('[data-act="route-remove"]').click();
    assert.deepEqual(await ed.state(() => Shell.state.transformers[0].ccRoutes), []);
    await ed.close();
  });

  test('Tab out of an edited rule field moves on to the next field although the rules are rebuilt', async () => {
    const ed = await openWith({ actionCategory: 'CC_ROUTER', ccRoutes: [{ inCC: 1, outCC: 1 }] });
    const inCC = route(ed, 0).locator('[data-field="inCC"]');
    await inCC.fill('7');
    await inCC.press('Tab');
    await ed.page.waitForFunction(() => document.querySelector('[data-rule-box="0"] .cc-name').textContent === 'Volume');
    assert.equal(await ed.page.evaluate(() => document.activeElement.dataset.field), 'outCC');
    await ed.page.keyboard.type('10');
    assert.equal(await ed.state(() => Shell.state.transformers[0].ccRoutes[0].outCC), 10, 'typing replaces the value of the field moved to');
    await ed.close();
  });

  test('"+ Add Rule" disappears at the eighth rule', async () => {
    const ed = await openWith({ actionCategory: 'CC_ROUTER' });
    for (let i = 0; i < 8; i++) await body(ed).locator('[data-act="route-add"]').click();
    assert.equal(await ed.state(() => Shell.state.transformers[0].ccRoutes.length), 8);
    assert.equal(await settledCount(body(ed).locator('[data-act="route-add"]')), 0);
    await ed.close();
  });

  test('a CC Router card has only the type selector above its rules', async () => {
    const ed = await openWith({ actionCategory: 'CC_ROUTER' });
    assert.equal(await body(ed).locator('[data-field="inputChannel"], [data-field="outputChannel"], [data-act="input-map"]').count(), 0);
    await ed.close();
  });
});

describe('Note/CC Convert', () => {
  test('a note-to-CC rule whose value is cleared sends the velocity (255)', async () => {
    const ed = await openWith({ actionCategory: 'NOTE_CC_CONVERT', noteToCCRules: [{ inNote: 36, outCC: 20, outValue: 90 }] });
    const value = body(ed).locator('[data-act="n2c-value"]');
    assert.equal(await value.inputValue(), '90');
    await value.fill('');
    await value.press('Tab');
    assert.deepEqual((await ed.buildConfig()).controllers[0].noteToCCRules, [{ inNote: 36, outCC: 20, outValue: 255 }]);
    const shown = body(ed).locator('[data-act="n2c-value"]');
    assert.equal(await shown.inputValue(), '');
    assert.equal(await shown.getAttribute('placeholder'), 'vel');
    await ed.close();
  });

  test('rules are added with their defaults, an empty CC giving CC 1 and an invalid note giving 0', async () => {
    const ed = await openWith({ actionCategory: 'NOTE_CC_CONVERT' });
    await body(ed).locator('[data-role="add-rule-note"]').fill('38');
    await body(ed).locator('[data-act="n2c-add"]').click();
    await body(ed).locator('[data-act="n2c-add"]').click();
    await body(ed).locator('[data-act="c2n-add"]').click();
    await body(ed).locator('[data-role="add-rule-cc"]').fill('74');
    await body(ed).locator('[data-act="c2n-add"]').click();
    const out = (await ed.buildConfig()).controllers[0];
    assert.deepEqual(out.noteToCCRules, [{ inNote: 38, outCC: 1, outValue: 255 }, { inNote: 0, outCC: 1, outValue: 255 }]);
    assert.deepEqual(out.ccToNoteRules, [{ inCC: 1, volumeCC: 0, durationMs: 80 }, { inCC: 74, volumeCC: 0, durationMs: 80 }]);
    await ed.close();
  });

  test('the add controls disappear at 48 note rules and at 8 CC rules', async () => {
    const n2c = Array.from({ length: 47 }, (_, i) => ({ inNote: i, outCC: 1, outValue: 255 }));
    const c2n = Array.from({ length: 7 }, (_, i) => ({ inCC: i + 1 }));
    const ed = await openWith({ actionCategory: 'NOTE_CC_CONVERT', noteToCCRules: n2c, ccToNoteRules: c2n });
    await body(ed).locator('[data-act="n2c-add"]').click();
    await body(ed).locator('[data-act="c2n-add"]').click();
    assert.equal(await settledCount(body(ed).locator('[data-act="n2c-add"], [data-act="c2n-add"]')), 0);
    assert.deepEqual(await ed.state(() => [Shell.state.transformers[0].noteToCCRules.length, Shell.state.transformers[0].ccToNoteRules.length]), [48, 8]);
    await ed.close();
  });

  test('with an input map chosen, a rule note can only be one of the map notes', async () => {
    const ed = await openWith({ actionCategory: 'NOTE_CC_CONVERT' });
    await body(ed).locator('[data-act="input-map"]').selectOption('Roland TD');
    assert.equal(await ed.state(() => Shell.state.transformers[0].noteToCCRules.length), 22);
    const note = body(ed).locator('[data-act="n2c-int"][data-field="inNote"]').first();
    assert.equal(await note.evaluate((el) => el.tagName), 'SELECT');
    assert.equal(await note.locator('option').count(), 22);
    assert.equal(await note.locator('option:checked').textContent(), 'Kick (36)');
    await note.selectOption('53');
    assert.equal(await ed.state(() => Shell.state.transformers[0].noteToCCRules[0].inNote), 53);
    assert.equal(await body(ed).locator('select[data-role="add-rule-note"] option').count(), 22);
    await body(ed).locator('[data-act="input-map"]').selectOption('GM Drums');
    assert.equal(await ed.confirmText(), 'Changing the input map will replace all Note\u2192CC rules. Continue?');
    await ed.confirm();
    assert.equal(await ed.state(() => Shell.state.transformers[0].noteToCCRules.length), 47);
    await ed.close();
  });

  test('note rule dots flash for the matching rule index', async () => {
    const ed = await openWith({ actionCategory: 'NOTE_CC_CONVERT', noteToCCRules: [{ inNote: 1 }, { inNote: 2 }] });
    await ed.fire('padchorus-pad-activity', { controllerId: 0, padIndex: 1 });
    assert.match(await body(ed).locator('[data-dot="1"]').getAttribute('class'), /\bhit\b/);
    await ed.close();
  });
});

describe('Chord Controller', () => {
  test('a pad added without a name is named Pad and gets the Major shape; a bad note adds nothing', async () => {
    const ed = await openWith({ actionCategory: 'CHORD_CTRL' });
    assert.match(await body(ed).innerText(), /No pads assigned\. Load an input map or add pads manually\./);
    assert.match(await body(ed).innerText(), /Sends no MIDI output\. Pad hits directly select the active chord shape\./);
    await body(ed).locator('[data-role="add-note"]').fill('200');
    await body(ed).locator('[data-act="shape-add"]').click();
    await body(ed).locator('[data-role="add-note"]').fill('');
    await body(ed).locator('[data-act="shape-add"]').click();
    assert.equal(await ed.state(() => Shell.state.transformers[0].pads.length), 0);
    assert.deepEqual(ed.alerts, []);
    await body(ed).locator('[data-role="add-note"]').fill('48');
    await body(ed).locator('[data-act="shape-add"]').click();
    assert.deepEqual(await ed.state(() => Shell.state.transformers[0].pads), [{ name: 'Pad', note: 48, action: 'CHORD_MAJOR', position: 0,
      alternate: 0, octave: '0', octaveProbability: 0, minVelocity: 0, approachThreshold: 0 }]);
    const shape = body(ed).locator('tr[data-pad="0"] [data-field="action"]');
    assert.equal(await shape.locator('option:checked').textContent(), 'Major (+4 +7)');
    await shape.selectOption('CHORD_ITER4_DOWN');
    assert.equal((await ed.buildConfig()).controllers[0].pads[0].action, 'CHORD_ITER4_DOWN');
    assert.equal(await ed.card(0).locator('.tcard-sub').textContent(), 'Ch 10 \u00B7 1 pad');
    await ed.close();
  });

  test('Refresh keeps the shapes of existing pads and gives new pads the plain-entry shape', async () => {
    const ed = await openWith({ actionCategory: 'CHORD_CTRL', inputMapName: 'Keyboard',
      pads: [{ name: 'C (any octave)', note: 0, action: 'CHORD_MINOR' }] });
    await body(ed).locator('[data-act="refresh"]').click();
    const pads = await ed.state(() => Shell.state.transformers[0].pads.map((p) => [p.note, p.action]));
    assert.equal(pads.length, 12);
    assert.deepEqual(pads[0], [0, 'CHORD_MINOR']);
    assert.ok(pads.slice(1).every(([, action]) => action === 'CHORD_BYPASS'));
    await ed.close();
  });

  test('the shape table shows Pad for an unnamed pad and has no output channel', async () => {
    const ed = await openWith({ actionCategory: 'CHORD_CTRL', pads: [{ name: '', note: 50, action: 'CHORD_SUS4' }] });
    assert.equal(await body(ed).locator('tr[data-pad="0"] [data-field="name"]').inputValue(), 'Pad');
    assert.equal(await body(ed).locator('[data-field="outputChannel"]').count(), 0);
    assert.equal(await body(ed).locator('[data-field="inputChannel"]').count(), 1);
    await ed.close();
  });
});
