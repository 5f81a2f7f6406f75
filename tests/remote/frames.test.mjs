// The bridge's WebSocket framing against the real program: every frame a client sends must be
// masked, whatever its length form, however it is split on the way and wherever it sits in a
// fragmented message; an unmasked one closes that connection with close code 1002 before
// anything in it is acted on. Chromium's own frames, large ones included, keep working.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openEditor, waitFor } from './program.mjs';
import { openBridge, frame, trickle } from './wire.mjs';

let program;
let browser;
before(async () => {
  program = await startProgram();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await program?.stop();
});

const TEXT = 0x1;
const CONTINUATION = 0x0;
const PING = 0x9;

// A getConfig request padded with spaces to the size asked for; JSON allows them.
function getConfigOf(bytes) {
  const request = '{"request":"getConfig","payload":{}}';
  return request + ' '.repeat(Math.max(0, bytes - request.length));
}

function configAnswers(client) {
  return client.events.filter((e) => e.name === 'padchorus-config').length;
}

// Sends, then waits until the client has one more configuration than before.
async function expectAnswer(client, what, send, timeoutMs = 10000) {
  const before = configAnswers(client);
  await send();
  await waitFor(() => configAnswers(client) > before, what, timeoutMs);
}

test('masked frames are taken in every length form, split into small pieces, and fragmented around pings', async () => {
  const { port, token } = program;
  const client = await openBridge(port, token);
  const sizes = [
    ['a 7-bit length', 100],
    ['a 16-bit length', 126],
    ['the largest 16-bit length', 65535],
    ['a 64-bit length', 65536],
    ['three MiB, more than the system buffers at once', 3 * 1024 * 1024],
  ];
  for (const [what, size] of sizes) {
    await expectAnswer(client, what, () => client.sendRaw(frame(TEXT, getConfigOf(size))), 20000);
  }
  const text = Buffer.from(getConfigOf(300));
  const fragmented = Buffer.concat([
    frame(TEXT, text.subarray(0, 7), { fin: false }),
    frame(PING, 'are you there'),
    frame(CONTINUATION, text.subarray(7, 200), { fin: false }),
    frame(PING, ''),
    frame(CONTINUATION, text.subarray(200)),
  ]);
  const pongsBefore = client.pongs;
  await expectAnswer(client, 'the fragmented message, sent a few bytes at a time', () => trickle(client.socket, fragmented));
  await waitFor(() => client.pongs >= pongsBefore + 2, 'a pong for each ping between the pieces');
  assert.equal(client.closed, false);
  client.close();
});

test('an unmasked frame closes the connection with 1002 and is not acted on, wherever it comes', async () => {
  const { port, token } = program;
  const steady = await openBridge(port, token);
  const large = Buffer.from(getConfigOf(70000));
  // Each: what the client sends first and has answered (the reader must stay in step across
  // it), then the bytes with the unmasked frame.
  const cases = [
    ['a short unmasked request', [], [frame(TEXT, getConfigOf(50), { masked: false })]],
    ['an unmasked request with a 64-bit length', [], [frame(TEXT, large, { masked: false })]],
    ['an unmasked request after a large masked one', [frame(TEXT, large)], [frame(TEXT, getConfigOf(50), { masked: false })]],
    ['an unmasked ping between the pieces of a message', [],
      [frame(TEXT, large.subarray(0, 10), { fin: false }), frame(PING, 'x', { masked: false }), frame(CONTINUATION, large.subarray(10))]],
  ];
  for (const [what, first, refused] of cases) {
    const client = await openBridge(port, token);
    for (const bytes of first) await expectAnswer(client, 'the masked request before ' + what, () => trickle(client.socket, bytes, 4096));
    const answered = configAnswers(client);
    client.sendRaw(Buffer.concat(refused));
    await waitFor(() => client.closed, 'the server to close the bridge after ' + what, 5000);
    assert.equal(client.closeCode, 1002, what);
    assert.equal(configAnswers(client), answered, what + ': not acted on');
    client.close();
  }
  assert.ok(program.stderr.some((line) => /disconnected 127\.0\.0\.1: it sent a WebSocket frame that was not masked/.test(line)),
    program.stderr.join('\n'));
  await expectAnswer(steady, 'the other browser still answered', () => steady.request('getConfig'));
  steady.close();
});

test('a frame that claims more than 4 MiB closes the connection with 1009 from its header alone', async () => {
  const { port, token } = program;
  const client = await openBridge(port, token);
  const header = Buffer.from([0x81, 0xff, 0, 0, 0, 0, 0, 0x50, 0, 0, 1, 2, 3, 4]);
  client.sendRaw(header);
  await waitFor(() => client.closed, 'the server to close the bridge', 5000);
  assert.equal(client.closeCode, 1009);
  client.close();
});

test('a browser that leaves without a close frame frees its place at once', async () => {
  const { port, token } = program;
  const browsers = [];
  for (let i = 0; i < 16; i++) browsers.push(await openBridge(port, token));
  await assert.rejects(openBridge(port, token), /handshake refused: HTTP\/1\.1 503/, 'a 17th is turned away before its handshake');
  browsers.pop().close();
  // Well within the 7 s after which a silent browser could be replaced anyway.
  const seventeenth = await waitFor(() => openBridge(port, token).catch(() => null), 'a place for the 17th', 5000, 200);
  for (const client of [...browsers, seventeenth]) client.close();
});

test('Chromium\'s own frames keep working, a message of 2 MiB included', async () => {
  const editor = await openEditor(browser, program);
  await editor.page.evaluate(() => {
    Shell.state.configReceived = false;
    window.__PADCHORUS__.backend.emitEvent('getConfig', { padding: 'x'.repeat(2 * 1024 * 1024) });
  });
  await editor.page.waitForFunction(() => Shell.state.configReceived === true, null, { timeout: 20000 });
  assert.deepEqual(editor.errors, []);
  await editor.close();
});
