// Screenshots of every panel in every theme, with the default and the rich
// setup, everything open that a musician would open:
//   node screenshots-all.mjs [outDir]
import path from 'node:path';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { startHarness, readFixture } from './harness.mjs';
import { RICH_DEVICES, openPanelContents, richConfig } from './rich-setup.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = path.resolve(process.argv[2] || path.join(here, 'screenshots'));
const TABS = ['transformers', 'routing', 'dashboard', 'maps', 'presets', 'looper', 'trace', 'about'];

await mkdir(outDir, { recursive: true });
const h = await startHarness();
try {
  for (const setup of ['default', 'rich']) {
    for (const theme of ['dark', 'light', 'hc']) {
      for (const tab of TABS) {
        const options = setup === 'rich'
          ? { theme, config: await richConfig(), devices: RICH_DEVICES }
          : { theme, config: await readFixture('default-config.json') };
        const ed = await h.open({ ...options, viewport: { width: 1300, height: 900 } });
        await ed.tab(tab);
        await openPanelContents(ed, tab);
        await ed.page.screenshot({ path: path.join(outDir, `${tab}-${theme}-${setup}.png`) });
        await ed.close();
      }
    }
  }
} finally {
  await h.stop();
}
console.log('screenshots written to ' + outDir);
