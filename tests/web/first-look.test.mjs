import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useHarness } from './harness.mjs';

const h = useHarness();

// What a native drop-down list is drawn with: its colour scheme picks the popup's own colours.
const selectLook = (ed) => ed.page.evaluate(() => {
  const select = document.querySelector('#transformerList select');
  const option = getComputedStyle(select.options[0]);
  const body = getComputedStyle(document.body);
  return {
    scheme: getComputedStyle(select).colorScheme,
    optionBackground: option.backgroundColor,
    optionColour: option.color,
    bg2: body.getPropertyValue('--bg2').trim(),
    text: body.getPropertyValue('--text').trim(),
  };
});

function rgb(hex) {
  const value = parseInt(hex.slice(1), 16);
  return `rgb(${value >> 16}, ${(value >> 8) & 255}, ${value & 255})`;
}

describe('native drop-downs follow the theme', () => {
  for (const [theme, scheme, bg2, text] of [
    ['dark', 'dark', '#15171a', '#e8eaed'],
    ['light', 'light', '#f0f2f5', '#080a0e'],
    ['hc', 'dark', '#0d0d0d', '#ffffff'],
  ]) {
    test(`in the ${theme} theme the lists open in the ${scheme} scheme with the page's colours`, async () => {
      const ed = await h.open({ config: h.defaultConfig, theme });
      await ed.openCard(1);
      const look = await selectLook(ed);
      assert.equal(look.scheme, scheme);
      assert.equal(look.bg2, bg2);
      assert.equal(look.optionBackground, rgb(bg2));
      assert.equal(look.optionColour, rgb(text));
      await ed.close();
    });
  }
});

describe('explanations', () => {
  test('the pad table says where each action takes its note and what the octave counts from', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    const card = await ed.openCard(1);
    const hint = await card.locator('.pad-hint').innerText();
    for (const phrase of [/Chord Note 1 is the lowest held note/, /Bass: Root: the chord.s root, always in the bass register E2.D#3/,
      /Octave shifts from there: from the held notes for Chord Notes/, /from the bass register for Bass actions/,
      /Upstroke and Downstroke ignore it/, /L: learn the pad.s note/, /P: play the pad now/]) {
      assert.match(hint, phrase);
    }
    assert.equal(await card.locator('.pad-hint').isVisible(), true);
    await ed.close();
  });

  // A tooltip longer than a line runs past the window edge when its header sits near it.
  test('every pad table header tooltip is one short line', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    const card = await ed.openCard(1);
    const titles = await card.locator('.pad-table th[title]').evaluateAll((ths) => ths.map((th) => th.title));
    assert.equal(titles.length, 6);
    for (const title of titles) assert.ok(title.length <= 60, `"${title}" is ${title.length} characters`);
    await ed.close();
  });

  test('the routing table explains chord PT and passthru', async () => {
    const ed = await h.open({ config: h.defaultConfig });
    await ed.tab('routing');
    const legend = ed.page.locator('.rt-legend');
    assert.equal(await legend.isVisible(), true);
    assert.match(await legend.innerText(), /chord PT: chord passthrough, the chord you hold sent on unchanged/);
    assert.match(await legend.innerText(), /passthru: a transformer.s incoming notes/);
    const cell = ed.page.locator('#routingTable .rt-name', { hasText: 'chord PT' });
    assert.match(await cell.getAttribute('title'), /^Chord passthrough/);
    await ed.close();
  });
});

// A refused save puts its reason beside "Unsaved changes", which must not be squeezed.
describe('the save bar', () => {
  for (const [theme, width] of [['dark', 640], ['hc', 640], ['hc', 1300]]) {
    test(`keeps "Unsaved changes" on one line beside a refused save in the ${theme} theme at ${width} px`, async () => {
      const ed = await h.open({ config: h.defaultConfig, theme, viewport: { width, height: 700 } });
      await ed.page.fill('#transformerList .tcard-name >> nth=0', 'Edited');
      await ed.fire('padchorus-save-result',
        { ok: false, error: 'the configuration folder ~/.config/PadChorus cannot be written: Permission denied' });
      assert.equal(await ed.saveBarVisible(), true);
      assert.equal(await ed.page.locator('#saveStatus').isVisible(), true);
      const lines = await ed.page.locator('#saveBar .save-dot + span').evaluate((span) => {
        const range = document.createRange();
        range.selectNodeContents(span);
        return range.getClientRects().length;
      });
      assert.equal(lines, 1);
      await ed.close();
    });
  }
});
