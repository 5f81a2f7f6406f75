// axe-core inside the page, in every theme, on every panel, with the default
// and a rich configuration: nothing a screen-reader or low-vision user trips
// over (violations of impact "serious" or "critical").
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { startHarness, readFixture } from './harness.mjs';
import { RICH_DEVICES, openPanelContents, richConfig } from './rich-setup.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const THEMES = ['dark', 'light', 'hc'];
const TABS = ['transformers', 'routing', 'dashboard', 'maps', 'presets', 'looper', 'trace', 'about'];

let h;
before(async () => { h = await startHarness(); });
after(() => h.stop());

async function seriousViolations(page) {
  await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.help}\n` + v.nodes.slice(0, 6)
        .map((n) => `    ${n.target.join(' ')}  ${n.failureSummary.split('\n').slice(1, 2).join('').trim()}`).join('\n'));
  });
}

const SETUPS = [
  { name: 'default', open: async (theme) => h.open({ theme, config: await readFixture('default-config.json') }) },
  { name: 'rich', open: async (theme) => h.open({ theme, config: await richConfig(), devices: RICH_DEVICES }) },
];

for (const setup of SETUPS) {
  for (const theme of THEMES) {
    test(`every panel passes the accessibility check in the ${theme} theme with the ${setup.name} configuration`, async () => {
      const found = [];
      for (const tab of TABS) {
        const ed = await setup.open(theme);
        await ed.tab(tab);
        await openPanelContents(ed, tab, { every: true });
        for (const v of await seriousViolations(ed.page)) found.push(`[${tab}] ${v}`);
        assert.deepEqual(ed.pageErrors, []);
        await ed.close();
      }
      assert.deepEqual(found, [], found.join('\n'));
    });
  }
}
