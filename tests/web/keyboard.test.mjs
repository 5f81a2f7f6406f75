// The page driven from the keyboard alone: cards open and close, lists
// reorder, and the focus is always visible.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, readFixture } from './harness.mjs';

let h;
before(async () => { h = await startHarness(); });
after(() => h.stop());

async function tabUntil(page, selector, limit = 60) {
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((sel) => document.activeElement.matches(sel), selector)) return;
  }
  throw new Error('Tab never reached ' + selector);
}

test('a card opens with Enter and closes with Space on its chevron, reached with Tab', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  await tabUntil(ed.page, '.tcard[data-t] .chevron');
  const chevron = ed.card(0).locator('.chevron');
  await ed.page.keyboard.press('Enter');
  assert.equal(await ed.card(0).evaluate((el) => el.classList.contains('open')), true);
  assert.equal(await chevron.getAttribute('aria-expanded'), 'true');
  await ed.page.keyboard.press('Space');
  assert.equal(await ed.card(0).evaluate((el) => el.classList.contains('open')), false);
  assert.equal(await chevron.getAttribute('aria-expanded'), 'false');
  await ed.close();
});

test('arrow keys on a card handle move the transformer and keep the focus on it', async () => {
  const ed = await h.open({ config: await readFixture('default-config.json') });
  await ed.card(1).locator('.drag-handle').focus();
  await ed.page.keyboard.press('ArrowUp');
  assert.deepEqual(await ed.cardNames(), ['Generic eDrums', 'Strumming Keyboard']);
  assert.equal(await ed.page.evaluate(() => document.activeElement.closest('.tcard').querySelector('.tcard-name').value), 'Generic eDrums');
  await ed.page.keyboard.press('ArrowUp');
  assert.deepEqual(await ed.cardNames(), ['Generic eDrums', 'Strumming Keyboard'], 'the first card stays first');
  await ed.page.keyboard.press('ArrowDown');
  assert.deepEqual(await ed.cardNames(), ['Strumming Keyboard', 'Generic eDrums']);
  assert.equal(await ed.saveBarVisible(), true);
  await ed.close();
});

test('arrow keys on a map row handle move the entry within the map', async () => {
  const doc = await readFixture('default-config.json');
  doc.noteMaps = [{ name: 'Kit', role: 'input', entries: [{ note: 36, label: 'Kick' }, { note: 38, label: 'Snare' }, { note: 42, label: 'Hat' }] }];
  const ed = await h.open({ config: doc });
  await ed.tab('maps');
  await ed.page.click('.map-line:has-text("Kit")');
  await ed.page.locator('.map-row[data-idx="0"] .map-handle').focus();
  await ed.page.keyboard.press('ArrowDown');
  await ed.page.keyboard.press('ArrowDown');
  const labels = await ed.state(() => Shell.state.noteMaps[0].entries.map((e) => e.label));
  assert.deepEqual(labels, ['Snare', 'Hat', 'Kick']);
  assert.equal(await ed.page.evaluate(() => document.activeElement.closest('.map-row').dataset.idx), '2');
  await ed.close();
});

for (const theme of ['dark', 'light', 'hc']) {
  test(`the keyboard focus shows as a ring in the ${theme} theme`, async () => {
    const ed = await h.open({ theme, config: await readFixture('default-config.json') });
    await tabUntil(ed.page, '#importBtn');
    const ring = await ed.page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return { style: style.outlineStyle, width: parseFloat(style.outlineWidth), color: style.outlineColor };
    });
    assert.equal(ring.style, 'solid');
    assert.ok(ring.width >= 2);
    const focusColour = await ed.page.evaluate(() => {
      const probe = document.createElement('div');
      probe.style.color = 'var(--focus)';
      document.body.appendChild(probe);
      return getComputedStyle(probe).color;
    });
    assert.equal(ring.color, focusColour);
    await ed.close();
  });
}
