// The remote editor against clients that do not hold the token or do not behave: every
// refusal, every disconnect, and the engine playing on through all of it, with nothing
// written to the configuration.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import { startProgram, startProbe, hitPad, waitFor, runProgram } from './program.mjs';
import { get, handshake, rawRequest, openBridge, frame } from './wire.mjs';

let program;
let probe;
let configBefore;
let usualLatencyMs;
before(async () => {
  program = await startProgram();
  probe = await startProbe();
  configBefore = await readFile(program.configFile, 'utf8').catch(() => null);
  const latencies = [];
  for (let i = 0; i < 5; i++) latencies.push((await hitPad(probe)).latencyMs);
  usualLatencyMs = Math.max(...latencies);
});
after(async () => {
  await probe?.stop();
  await program?.stop();
});

// Generous: a pad hit is answered within a JACK period or two (5.3 ms each).
function assertUsualTime(latencyMs, what) {
  assert.ok(latencyMs <= Math.max(3 * 5.4, usualLatencyMs * 2), `${what} took ${latencyMs} ms (usually ${usualLatencyMs} ms)`);
}

async function assertStillPlays() {
  assertUsualTime((await hitPad(probe)).latencyMs, 'a pad hit');
}

test('without the right token in the address or its cookie every path and the bridge are refused', async () => {
  const { port, token } = program;
  const wrong = '0'.repeat(32);
  const cases = [
    ['no token, page', () => get(port, '/'), 401],
    ['no token, config.html', () => get(port, '/config.html'), 401],
    ['no token, icon', () => get(port, '/icon.png'), 401],
    ['no token, unknown path', () => get(port, '/config.json'), 401],
    ['no token, bridge', () => handshake(port, '/bridge'), 401],
    ['wrong token, page', () => get(port, '/?token=' + wrong), 403],
    ['wrong token, bridge', () => handshake(port, '/bridge?token=' + wrong), 403],
    ['wrong cookie', () => get(port, '/icon.png', { Cookie: `padchorus-token-${port}=${wrong}` }), 403],
    ['token cut short', () => get(port, '/?token=' + token.slice(0, 31)), 403],
    ['token in the path', () => get(port, '/' + token), 401],
    ['token in the path before the page', () => get(port, `/${token}/config.html`), 401],
    ['token in another query field', () => get(port, '/?t=' + token), 401],
    ['token as a bearer header', () => get(port, '/', { Authorization: 'Bearer ' + token }), 401],
    ['token in a cookie of another name', () => get(port, '/', { Cookie: 'token=' + token }), 401],
    ['token in the cookie of another port', () => get(port, '/', { Cookie: `padchorus-token-${port + 1}=${token}` }), 401],
  ];
  for (const [what, request, status] of cases) {
    const answer = await request();
    assert.equal(answer.status, status, what);
    assert.doesNotMatch(answer.body, /__JUCE__|<html/i, what);
  }
  await assertStillPlays();
});

test('the bridge opens only for a page of its own address, even with the token', async () => {
  const { port, token } = program;
  const cases = [
    ['another site', 'http://evil.example', 403],
    ['the same host on another port', `http://127.0.0.1:${port + 1}`, 403],
    ['no origin at all', null, 403],
    ['its own page', `http://127.0.0.1:${port}`, 101],
  ];
  for (const [what, origin, status] of cases) {
    const answer = await handshake(port, '/bridge?token=' + token, origin === null ? { Origin: '' } : { Origin: origin });
    assert.equal(answer.status, status, what);
  }
  assert.equal((await handshake(port, '/elsewhere?token=' + token)).status, 404, 'a WebSocket on another path');
});

test('only the page and its icon are served: traversal, other files and other methods are not', async () => {
  const { port, token } = program;
  const page = await get(port, '/?token=' + token);
  assert.equal(page.status, 200);
  assert.match(page.headers['content-type'], /^text\/html; charset=utf-8$/);
  assert.equal(page.headers['referrer-policy'], 'no-referrer');
  assert.equal(page.headers['cache-control'], 'no-store');
  assert.equal(page.headers['set-cookie'], `padchorus-token-${port}=${token}; Path=/; HttpOnly; SameSite=Strict`);
  assert.match(page.body, /v0\.187\.0/);
  assert.doesNotMatch(page.body, /__PADCHORUS_VERSION__/);
  const cookie = { Cookie: `padchorus-token-${port}=${token}` };
  assert.equal((await get(port, '/icon.png', cookie)).status, 200);
  for (const target of ['/../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/..%2f..%2fetc%2fpasswd', '/CONFIG.HTML',
    '/config.html/', '/index.html', '/config.json', '/remote-editor-token', '/presets/', '//etc/passwd', '/bridge']) {
    assert.equal((await get(port, target, cookie)).status, 404, target);
  }
  const post = await rawRequest(port, `POST /config.html HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nCookie: ${cookie.Cookie}\r\nContent-Length: 2\r\n\r\n{}`);
  assert.equal(post.status, 404, 'a POST is not a way to change anything');
  const huge = await rawRequest(port, `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Filler: ${'a'.repeat(200000)}\r\n\r\n`);
  assert.notEqual(huge.status, 200, 'a request larger than the limit is cut off');
  await assertStillPlays();
});

test('an oversized or malformed bridge message disconnects that browser alone', async () => {
  const { port, token } = program;
  const steady = await openBridge(port, token);
  const cases = [
    ['text that is not JSON', (c) => c.sendText('getConfig please')],
    ['a JSON array', (c) => c.sendText('["getConfig", {}]')],
    ['a request name that is not text', (c) => c.sendText('{"request": 7}')],
    ['a payload that is not an object', (c) => c.sendText('{"request": "setConfig", "payload": "{}"}')],
    ['a file of an unknown kind', (c) => c.sendText('{"file": "config.json", "text": "{}"}')],
    ['a binary message', (c) => c.sendRaw(frame(0x2, Buffer.from([1, 2, 3])))],
    ['text that is not UTF-8', (c) => c.sendRaw(frame(0x1, Buffer.from([0xc3, 0x28, 0xff])))],
    ['an unknown opcode', (c) => c.sendRaw(frame(0x3, 'x'))],
    ['a message of 5 MiB', (c) => c.sendText(JSON.stringify({ request: 'setConfig', payload: { json: 'x'.repeat(5 * 1024 * 1024) } }))],
    ['a frame that claims a terabyte', (c) => c.sendRaw(Buffer.from([0x81, 0xff, 0, 0, 1, 0, 0, 0, 0, 0, 1, 2, 3, 4]))],
    ['a flood of requests', (c) => { for (let i = 0; i < 2000; i++) c.request('listPresets'); }],
  ];
  for (const [what, misbehave] of cases) {
    const client = await openBridge(port, token);
    misbehave(client);
    await waitFor(() => client.closed, 'the server to close the bridge after ' + what, 5000);
    client.close();
  }
  steady.events.length = 0;
  steady.request('getConfig');
  await waitFor(() => steady.events.some((e) => e.name === 'padchorus-config'), 'the well-behaved browser still answered');
  assert.equal(steady.closed, false);
  steady.close();
  await assertStillPlays();
});

test('a flood of page requests is refused for a while, the engine plays on, and the editor comes back', async () => {
  const { port, token } = program;
  const flood = [];
  for (let i = 0; i < 400; i++) flood.push(get(port, i % 2 ? '/icon.png' : '/?token=' + token));
  const during = hitPad(probe);
  const answers = await Promise.all(flood);
  const statuses = new Set(answers.map((a) => a.status));
  assert.ok(answers.some((a) => a.status !== 200), 'some requests were refused: ' + [...statuses]);
  assertUsualTime((await during).latencyMs, 'the pad hit during the flood');
  await assertStillPlays();
  await waitFor(async () => (await get(port, '/?token=' + token)).status === 200, 'the page again after the flood', 10000);
});

test('nothing reached the configuration, and each refused client was logged once', async () => {
  assert.equal(await readFile(program.configFile, 'utf8').catch(() => null), configBefore);
  assert.deepEqual(await readdir(program.presetsFolder).catch(() => []), []);
  const refusals = program.stderr.filter((line) => /remote editor refused 127\.0\.0\.1/.test(line));
  assert.equal(refusals.length, 1, program.stderr.join('\n'));
});

test('an address that is not a port or IP:PORT stops the program before it starts anything', () => {
  for (const value of ['localhost:8080', '8080x', '65536', '']) {
    const result = runProgram(['--headless', '--remote-editor=' + value]);
    assert.equal(result.status, 2, value);
    assert.match(result.stderr, /is not a port or ADDRESS:PORT for --remote-editor/, value);
    assert.equal(result.stdout, '', value);
  }
});

test('a port that is taken is reported, and the second program plays on without a remote editor', async () => {
  const second = await startProgram({ remoteEditor: '127.0.0.1:' + program.port });
  try {
    assert.equal(second.hasRemoteEditor, false, second.status);
    await waitFor(() => second.stderr.some((line) => /the remote editor cannot listen on 127\.0\.0\.1 port \d+/.test(line)),
      'the reason on standard error');
    assert.equal(second.child.exitCode, null, 'the program runs on');
  } finally {
    await second.stop();
  }
  await assertStillPlays();
});
