// Screenshots of the Transformers panel in every theme, with a realistic
// configuration and several card types open: node screenshots.mjs [outDir]
import path from 'node:path';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { startHarness, readFixture } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = path.resolve(process.argv[2] || path.join(here, 'screenshots'));
const OPEN_CARDS = [0, 1, 2, 3, 4, 5, 6];

await mkdir(outDir, { recursive: true });
const h = await startHarness();
try {
  const config = await readFixture('showcase-config.json');
  for (const theme of ['dark', 'light', 'hc']) {
    const ed = await h.open({ theme, config, viewport: { width: 1280, height: 900 } });
    for (const i of OPEN_CARDS) await ed.card(i).locator('.tcard-pos').click();
    await ed.card(0).locator('details.advanced summary').click();
    await ed.fire('padchorus-pad-activity', { controllerId: 0, padIndex: 2 });
    await ed.page.locator('#transformerList .tcard').nth(0).locator('[data-act="name"]').focus();
    await ed.page.locator('#transformerList .tcard').nth(0).locator('[data-act="name"]').blur();
    await ed.page.screenshot({ path: path.join(outDir, `transformers-${theme}.png`), fullPage: false });
    for (const i of OPEN_CARDS) await ed.card(i).screenshot({ path: path.join(outDir, `card-${i}-${theme}.png`) });
    await ed.page.setViewportSize({ width: 1280, height: 4000 });
    await ed.page.evaluate(() => { document.body.style.height = 'auto'; document.body.style.overflow = 'visible'; });
    await ed.page.screenshot({ path: path.join(outDir, `transformers-${theme}-full.png`), fullPage: true });
    await ed.close();
  }
} finally {
  await h.stop();
}
console.log('screenshots written to ' + outDir);
