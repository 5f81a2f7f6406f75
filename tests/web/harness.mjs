// Drives the editor page in Debian's Chromium with a test double of the
// native bridge. See README.md for the API.
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(here, '../../web');
// The page as the program serves it: assembled by the build (target padchorus_web_page).
export const PAGE_FILE = path.join(process.env.PADCHORUS_BUILD_DIR || path.resolve(here, '../../build'), 'web/config.html');

export const VERSION = '0.0.0-test';

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Stands in for the native side's window.__PADCHORUS__.backend: records every
// request and lets the test deliver page events.
function installBackendDouble() {
  const listeners = {};
  const sent = [];
  window.__bridge = {
    sent,
    fire(name, payload) {
      for (const fn of listeners[name] || []) fn(payload);
    },
    listenerCount(name) { return (listeners[name] || []).length; },
  };
  window.__PADCHORUS__ = {
    backend: {
      emitEvent(name, payload) {
        sent.push({ name, payload: payload === undefined ? null : JSON.parse(JSON.stringify(payload)) });
      },
      addEventListener(name, fn) {
        (listeners[name] = listeners[name] || []).push(fn);
        return [name, fn];
      },
      removeEventListener(token) {
        const list = listeners[token[0]] || [];
        const at = list.indexOf(token[1]);
        if (at >= 0) list.splice(at, 1);
      },
    },
  };
}

// Serves the page the way the program does: "/" and "/config.html" with the
// version filled in, "/icon.png", nothing else.
async function startServer() {
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    try {
      if (url.pathname === '/' || url.pathname === '/config.html') {
        const html = (await readFile(PAGE_FILE, 'utf8'))
          .split('__PADCHORUS_VERSION__').join(VERSION);
        res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
        res.end(html);
      } else if (url.pathname === '/icon.png') {
        const png = await readFile(path.join(webDir, 'icon.png'));
        res.writeHead(200, { 'content-type': 'image/png' });
        res.end(png);
      } else {
        res.writeHead(404);
        res.end();
      }
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

export async function readFixture(name) {
  return JSON.parse(await readFile(path.join(here, 'fixtures', name), 'utf8'));
}

/* For a test file: one server and one Chromium for all its tests, started before the first and
   stopped after the last, and the default configuration document read once. */
export function useHarness() {
  let harness = null;
  const session = {
    defaultConfig: null,
    open: (options) => harness.open(options),
  };
  before(async () => {
    harness = await startHarness();
    session.defaultConfig = await readFixture('default-config.json');
  });
  after(() => harness.stop());
  return session;
}

export async function startHarness() {
  const server = await startServer();
  const baseUrl = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
  });
  return {
    baseUrl,
    browser,
    open: (options) => openEditor(browser, baseUrl, options),
    async stop() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

async function openEditor(browser, baseUrl, options = {}) {
  const context = await browser.newContext({ viewport: options.viewport || { width: 1200, height: 900 } });
  const page = await context.newPage();
  const alerts = [];
  const pageErrors = [];
  page.on('dialog', async (dialog) => {
    alerts.push(dialog.message());
    await dialog.accept();
  });
  page.on('pageerror', (err) => pageErrors.push(err));
  if (options.clock) {
    // Frozen: page timers fire only when the test advances the clock.
    await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
    await page.clock.pauseAt(new Date('2026-01-01T00:00:01Z'));
  }
  await page.addInitScript(installBackendDouble);
  if (options.theme) {
    await page.addInitScript((theme) => window.localStorage.setItem('pc-theme', theme), options.theme);
  }
  await page.goto(baseUrl + '/config.html');
  const editor = makeEditor(context, page, alerts, pageErrors);
  if (options.config) await editor.loadConfig(options.config);
  if (options.devices) await editor.fire('padchorus-devices', { devices: JSON.stringify(options.devices) });
  return editor;
}

function makeEditor(context, page, alerts, pageErrors) {
  const editor = {
    page,
    alerts,
    pageErrors,
    sent: () => page.evaluate(() => window.__bridge.sent.slice()),
    async sentNames() { return (await editor.sent()).map((r) => r.name); },
    async sentNamed(name) { return (await editor.sent()).filter((r) => r.name === name); },
    clearSent: () => page.evaluate(() => { window.__bridge.sent.length = 0; }),
    fire: (name, payload) => page.evaluate(([n, p]) => window.__bridge.fire(n, p), [name, payload]),
    loadConfig: (doc) => editor.fire('padchorus-config', { config: JSON.stringify(doc) }),
    async lastSetConfig() {
      const saves = await editor.sentNamed('setConfig');
      return saves.length ? JSON.parse(saves[saves.length - 1].payload.json) : null;
    },
    buildConfig: () => page.evaluate(() => Mapping.buildConfigJson()),
    state: (expr, arg) => page.evaluate(expr, arg),
    saveBarVisible: () => page.locator('#saveBar').isVisible(),
    confirmText: async () => ((await page.locator('#confirmOverlay').isVisible())
      ? page.locator('#confirmMsg').textContent() : null),
    confirm: () => page.click('#confirmOk'),
    cancel: () => page.click('#confirmCancel'),
    tab: (name) => page.click(`.tab[data-tab="${name}"]`),
    card: (index) => page.locator('#transformerList .tcard').nth(index),
    async openCard(index) {
      const card = editor.card(index);
      if (!(await card.evaluate((el) => el.classList.contains('open')))) await card.locator('.tcard-pos').click();
      return card;
    },
    cardNames: () => page.$$eval('#transformerList .tcard-name', (inputs) => inputs.map((i) => i.value)),
    close: () => context.close(),
  };
  return editor;
}
