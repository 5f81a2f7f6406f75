// The editor page in a real browser, served by the real headless program over the network
// transport, with real MIDI through a private JACK server: what a musician does from a tablet.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir, writeFile, mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { startProgram, startProbe, launchBrowser, openEditor, hitPad, waitFor } from './program.mjs';

let program;
let probe;
let browser;
before(async () => {
  program = await startProgram();
  probe = await startProbe();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await probe?.stop();
  await program?.stop();
});

async function openDrumCard(page) {
  await page.click('.tab[data-tab="transformers"]');
  const card = page.locator('#transformerList .tcard').nth(1);
  if (!(await card.evaluate((el) => el.classList.contains('open')))) await card.locator('.tcard-pos').click();
  return card;
}

async function setDrumOutputChannel(page, channel) {
  const card = await openDrumCard(page);
  await card.locator('select[data-field="outputChannel"]').selectOption(String(channel));
  await page.click('#saveBtn');
}

test('the printed address opens the editor with the version, and a saved edit reaches config.json and the engine', async () => {
  assert.match(program.status, /remote editor http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/);
  const editor = await openEditor(browser, program);
  assert.match(await editor.page.locator('.version').innerText(), /^v0\.187\.0$/);
  assert.equal(await editor.page.locator('#aboutIcon').evaluate((img) => img.complete && img.naturalWidth > 0), true,
    'the icon loads');

  assert.equal((await hitPad(probe)).channel, 3);
  await setDrumOutputChannel(editor.page, 5);
  await waitFor(async () => (await program.readConfig().catch(() => null))?.controllers?.[1]?.outputChannel === 5,
    'config.json with the drum kit on channel 5');
  assert.equal((await hitPad(probe)).channel, 5);
  assert.deepEqual(editor.errors, []);
  await editor.close();
});

test('the token stays out of cookies and the address bar, and a reload keeps the editor', async () => {
  const editor = await openEditor(browser, program);
  const { page, context } = editor;
  assert.equal(new URL(page.url()).searchParams.has('token'), false, 'the address bar shows no token');
  assert.equal(new URL(page.url()).pathname, '/');
  assert.deepEqual(await context.cookies(), [], 'no cookie for any port of this host');
  await page.reload();
  await page.waitForFunction(() => typeof Shell !== 'undefined' && Shell.state.configReceived === true);
  assert.equal(new URL(page.url()).searchParams.has('token'), false, 'still none after the reload');
  assert.deepEqual(await context.cookies(), []);
  assert.equal((await hitPad(probe)).channel > 0, true);
  await page.locator('.version').waitFor();
  assert.deepEqual(editor.errors, []);

  const fresh = await browser.newContext();
  const bookmark = await fresh.newPage();
  const answer = await bookmark.goto(page.url());
  assert.equal(answer.status(), 401, 'the address without its token, opened in a new tab, is refused');
  await fresh.close();
  await editor.close();
});

test('a page of another site cannot show the editor in a frame', async () => {
  const server = http.createServer((request, response) => {
    response.setHeader('Content-Type', 'text/html');
    response.end(`<!doctype html><iframe id="editor" src="${program.url}"></iframe>`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    const editorAnswer = page.waitForResponse((response) => response.url().startsWith(program.origin + '/'));
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    assert.equal((await editorAnswer).status(), 200, 'the program answered the framed request');
    await waitFor(() => page.frames().length === 2, 'the frame');
    const frame = page.frames()[1];
    await waitFor(() => frame.url().startsWith('chrome-error:'), 'the browser to block the frame: ' + frame.url(), 5000);
    const loaded = await frame.evaluate(() => typeof Shell !== 'undefined').catch(() => false);
    assert.equal(loaded, false, 'the browser did not run the editor inside the frame');
  } finally {
    await context.close();
    server.close();
  }
});

test('a pad hit from a JACK client flashes the pad in the browser', async () => {
  const editor = await openEditor(browser, program);
  const card = await openDrumCard(editor.page);
  await card.locator('[data-dot]').first().waitFor();
  assert.equal(await card.locator('[data-dot].hit').count(), 0);
  await hitPad(probe);
  await card.locator('[data-dot].hit').first().waitFor({ timeout: 5000 });
  await editor.close();
});

test('two browsers both hear of a device change and both list the new device', async () => {
  const editors = [await openEditor(browser, program), await openEditor(browser, program)];
  for (const { page } of editors) {
    await page.evaluate(() => {
      window.__changes = 0;
      window.__PADCHORUS__.backend.addEventListener('padchorus-device-change', () => { window.__changes += 1; });
      window.__PADCHORUS__.backend.addEventListener('padchorus-devices', (p) => { window.__devices = p.devices; });
    });
  }
  const drums = await startProbe('RemoteDrumModule');
  try {
    for (const { page } of editors) {
      await page.waitForFunction(() => window.__changes > 0 && String(window.__devices).includes('RemoteDrumModule'),
        null, { timeout: 10000 });
    }
  } finally {
    await drums.stop();
  }
  for (const editor of editors) await editor.close();
});

test('a preset saved in the browser is stored beside the configuration and loads back into the engine', async () => {
  const editor = await openEditor(browser, program);
  const { page } = editor;
  await setDrumOutputChannel(page, 6);
  await page.click('.tab[data-tab="presets"]');
  await page.click('#presetFooter [data-act="new"]');
  await page.fill('#presetNameInput', 'Gig');
  await page.click('#presetFooter [data-act="form-ok"]');
  await page.locator('#presetList .pr-name', { hasText: 'Gig' }).waitFor();
  assert.deepEqual(await readdir(program.presetsFolder), ['Gig.json']);

  await setDrumOutputChannel(page, 7);
  await waitFor(async () => (await program.readConfig().catch(() => null))?.controllers?.[1]?.outputChannel === 7,
    'channel 7 saved');
  assert.equal((await hitPad(probe)).channel, 7);

  await page.click('.tab[data-tab="presets"]');
  await page.locator('#presetList .pr-item', { hasText: 'Gig' }).locator('[data-act="load"]').click();
  await page.waitForFunction(() => Shell.state.transformers[1].outputChannel === 6);
  assert.equal((await hitPad(probe)).channel, 6);
  await editor.close();
});

test('export downloads the document under its proposed name, and import through the file picker applies one', async () => {
  const editor = await openEditor(browser, program);
  const { page } = editor;
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#exportBtn')]);
  assert.equal(download.suggestedFilename(), 'padchorus-config.json');
  const exported = JSON.parse(await readFile(await download.path(), 'utf8'));
  assert.deepEqual(exported, await page.evaluate(() => Mapping.buildConfigJson()), 'the document the page holds');

  exported.controllers[1].outputChannel = 9;
  exported.controllers[1].name = 'Imported Kit';
  const folder = await mkdtemp(path.join(tmpdir(), 'padchorus-import-'));
  const file = path.join(folder, 'rig.json');
  await writeFile(file, JSON.stringify(exported, null, 2));
  // The page holds its file buttons for a moment after an export, as it does in the window.
  await page.waitForFunction(() => !Shell.state.fileDialogOpen);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#importBtn')]);
  await chooser.setFiles(file);
  await waitFor(async () => (await program.readConfig().catch(() => null))?.controllers?.[1]?.name === 'Imported Kit',
    'the imported document in config.json');
  await page.waitForFunction(() => Shell.state.transformers[1].name === 'Imported Kit');
  assert.equal((await hitPad(probe)).channel, 9);
  await editor.close();
});

test('a note map export downloads under its own name and an imported map comes back to the page unchanged', async () => {
  const editor = await openEditor(browser, program);
  const { page } = editor;
  const imported = page.evaluate(() => new Promise((resolve) => {
    window.__PADCHORUS__.backend.addEventListener('padchorus-map-imported', (p) => resolve(p.json));
  }));
  const folder = await mkdtemp(path.join(tmpdir(), 'padchorus-map-'));
  const file = path.join(folder, 'kit-map.json');
  const text = '{"name":"Kit","role":"drums","entries":[{"note":36,"label":"Kick"}]}';
  await writeFile(file, text);
  await page.click('.tab[data-tab="maps"]');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#importMapBtn')]);
  await chooser.setFiles(file);
  assert.equal(await imported, text);

  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(() => window.__PADCHORUS__.backend.emitEvent('exportMap', { json: '{"name":"Kit"}', filename: '' })),
  ]);
  assert.equal(download.suggestedFilename(), 'padchorus-map.json');
  assert.equal(await readFile(await download.path(), 'utf8'), '{"name":"Kit"}');
  await editor.close();
});
