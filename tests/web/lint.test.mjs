import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lintPage } from './lint.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

test('the compatibility lint rejects CSS and script features newer than Chromium 102', async () => {
  const messages = (await lintPage(path.join(here, 'fixtures/post-102.html'))).map((p) => `${p.line} ${p.message}`);
  for (const expected of [/^3 CSS: :has\(\)/, /^4 CSS: nested rule/, /^5 CSS: @container/, /^6 CSS: color-mix/,
    /^11 JS: change-array-by-copy/, /^12 JS: groupBy/, /^13 JS: Promise\.withResolvers/]) {
    assert.ok(messages.some((m) => expected.test(m)), `${expected} in ${messages.join(' | ')}`);
  }
});

test('the lint rejects a global outside a module and lets modules, data tables and start-up calls through', async () => {
  const lines = (await lintPage(path.join(here, 'fixtures/stray-globals.html')))
    .filter((p) => p.message.startsWith('page/modules-only')).map((p) => p.line);
  assert.deepEqual(lines, [8, 9, 10]);
});
