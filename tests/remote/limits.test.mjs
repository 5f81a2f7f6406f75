// The remote editor's limits that take time or many connections to reach: requests that
// never finish, browsers that fall silent, and connections from many addresses up to the
// descriptor limit (the program runs with `ulimit -n 1024`). Each test waits for what it
// expects with a bound well beyond the real timeouts: a request gets 10 s, a silent browser
// gives up its place to a newcomer after 7 s and is disconnected after 17 s.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { startProgram, startProbe, launchBrowser, openEditor, hitPad, waitFor } from './program.mjs';
import { get, openBridge } from './wire.mjs';

let program;
let probe;
let browser;
before(async () => {
  program = await startProgram({ fileLimit: 1024 });
  probe = await startProbe('PadChorusLimitsProbe');
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await probe?.stop();
  await program?.stop();
});

// Resolves with how long the server kept the connection open.
function heldOpenMs(port, { trickle }) {
  return new Promise((resolve) => {
    const start = Date.now();
    const socket = net.connect(port, '127.0.0.1');
    let timer = null;
    socket.on('connect', () => {
      if (!trickle) return;
      socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`);
      timer = setInterval(() => socket.write('X'), 1000);
    });
    const done = () => {
      clearInterval(timer);
      resolve(Date.now() - start);
    };
    socket.on('close', done);
    socket.on('error', () => {});
    socket.resume();
  });
}

describe('slow and silent clients', { concurrency: true }, () => {
  test('a request that is never finished is closed within 30 s, whether nothing or a byte a second comes', async () => {
    const [silent, trickling] = await Promise.all([
      heldOpenMs(program.port, { trickle: false }),
      heldOpenMs(program.port, { trickle: true }),
    ]);
    assert.ok(silent <= 30000, `a connection that sent nothing was held ${silent} ms`);
    assert.ok(trickling <= 30000, `a request sent a byte a second was held ${trickling} ms`);
    assert.ok(program.stderr.some((line) => /refused 127\.0\.0\.1: did not send a whole request within 10 s/.test(line)),
      program.stderr.join('\n'));
  });

  test('a 17th browser is served once a silent one has given up its place', async () => {
    const others = [];
    for (let i = 0; i < 16; i++) others.push(await openBridge(program.port, program.token));
    // Turned away before its WebSocket opens, the page keeps its first requests and retries
    // (with a pause growing to 5 s). The others fall silent only once it has been turned away,
    // so it is, however slowly the page loads; a silent one makes way after 7 s.
    const opening = openEditor(browser, program, { timeoutMs: 90000 });
    await waitFor(() => program.stderr.some((line) => /refused 127\.0\.0\.1: more browsers than the editor serves at once/.test(line)),
      'the 17th browser turned away', 60000, 100);
    for (const client of others) client.answerPings = false;
    const editor = await opening;
    await waitFor(() => others.some((client) => client.closed), 'a silent browser made way', 10000, 100);
    assert.ok(program.stderr.some((line) => /disconnected 127\.0\.0\.1: it stopped answering and another browser needed its place/.test(line)),
      program.stderr.join('\n'));
    await waitFor(() => others.every((client) => client.closed), 'every silent browser gone', 60000, 200);
    await editor.page.evaluate(() => {
      Shell.state.configReceived = false;
      window.__PADCHORUS__.backend.emitEvent('getConfig', {});
    });
    await editor.page.waitForFunction(() => Shell.state.configReceived === true);
    assert.deepEqual(editor.errors, []);
    await editor.close();
    for (const client of others) client.close();
  });
});

test('1,200 idle connections from 50 addresses do not lock out the page, and the engine plays on', async () => {
  const { port, token } = program;
  const before = (await hitPad(probe)).latencyMs;
  const flood = [];
  for (let address = 0; address < 50; address++) {
    for (let i = 0; i < 24; i++) {
      const socket = net.connect({ port, host: '127.0.0.1', localAddress: `127.0.${50 + address}.1` });
      socket.on('error', () => {});
      flood.push(socket);
    }
  }
  try {
    await waitFor(() => flood.every((socket) => !socket.connecting || socket.destroyed), 'the flood connected', 20000, 100);
    const page = await get(port, '/?token=' + token);
    assert.equal(page.status, 200, 'the page from a neighbour-free address');
    const editor = await openEditor(browser, program);
    const during = (await hitPad(probe)).latencyMs;
    assert.ok(during <= Math.max(3 * 5.4, before * 2), `a pad hit during the flood took ${during} ms (before: ${before} ms)`);
    await editor.close();
    assert.ok(program.stderr.some((line) => /refused 127\.0\.\d+\.1: (made way for a connection|more than \d+ connections in all)/.test(line)),
      program.stderr.join('\n'));
  } finally {
    for (const socket of flood) socket.destroy();
  }
  assert.equal(program.child.exitCode, null, 'the program is still running');
});
