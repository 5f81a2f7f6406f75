// The remote editor against clients that do not hold the token or do not behave: every
// refusal, every disconnect, and the engine playing on through all of it, with nothing
// written to the configuration.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import net from 'node:net';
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

test('without the right token in the address every path but the icon and the bridge are refused', async () => {
  const { port, token } = program;
  const wrong = '0'.repeat(32);
  const cases = [
    ['no token, page', () => get(port, '/'), 401],
    ['no token, config.html', () => get(port, '/config.html'), 401],
    ['no token, unknown path', () => get(port, '/config.json'), 401],
    ['no token, bridge', () => handshake(port, '/bridge'), 401],
    ['wrong token, page', () => get(port, '/?token=' + wrong), 403],
    ['wrong token, bridge', () => handshake(port, '/bridge?token=' + wrong), 403],
    ['token cut short', () => get(port, '/?token=' + token.slice(0, 31)), 403],
    ['token in the path', () => get(port, '/' + token), 401],
    ['token in the path before the page', () => get(port, `/${token}/config.html`), 401],
    ['token in another query field', () => get(port, '/?t=' + token), 401],
    ['token as a bearer header', () => get(port, '/', { Authorization: 'Bearer ' + token }), 401],
    ['token in the cookie earlier versions set', () => get(port, '/', { Cookie: `padchorus-token-${port}=${token}` }), 401],
    ['token in a cookie of another name', () => get(port, '/', { Cookie: 'token=' + token }), 401],
    ['bridge with the token only in a cookie', () => handshake(port, '/bridge', { Cookie: `padchorus-token-${port}=${token}` }), 401],
  ];
  for (const [what, request, status] of cases) {
    const answer = await request();
    assert.equal(answer.status, status, what);
    assert.doesNotMatch(answer.body, /__PADCHORUS__|<html|aboutIcon/i, what);
  }
  const icon = await get(port, '/icon.png');
  assert.equal(icon.status, 200, 'the icon, which ships with the program, needs no token');
  assert.match(icon.headers['content-type'], /^image\/png/);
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
  assert.equal(page.headers['set-cookie'], undefined, 'no cookie: browsers send it to every port of the host');
  assert.match(page.body, /v0\.187\.0/);
  assert.doesNotMatch(page.body, /__PADCHORUS_VERSION__/);
  for (const target of ['/../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/..%2f..%2fetc%2fpasswd', '/CONFIG.HTML',
    '/config.html/', '/index.html', '/config.json', '/remote-editor-token', '/presets/', '//etc/passwd', '/bridge']) {
    assert.equal((await get(port, `${target}?token=${token}`)).status, 404, target);
  }
  const post = await rawRequest(port, `POST /config.html?token=${token} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Length: 2\r\n\r\n{}`);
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

test('a message nested deeper than the page ever sends closes that bridge with a close code and is not acted on', async () => {
  const { port, token } = program;
  const steady = await openBridge(port, token);
  const depth = 71000;
  const nested = '['.repeat(depth) + ']'.repeat(depth);
  const deep = await openBridge(port, token);
  deep.sendText(`{"request":"getConfig","payload":{"a":${nested}}}`);
  await waitFor(() => deep.closed, 'the server to close the bridge after the deep message', 5000);
  assert.equal(deep.closeCode, 1009, 'closed as a message too big to take');
  assert.deepEqual(deep.events.map((e) => e.name), [], 'the deep request was not answered');
  deep.close();
  // As deep, but inside the configuration text a save carries: the configuration reader refuses it.
  steady.request('setConfig', { json: `{"a":${nested}}` });
  await waitFor(() => steady.events.some((e) => e.name === 'padchorus-save-result'), 'the answer to the deep save');
  assert.equal(steady.events.find((e) => e.name === 'padchorus-save-result').payload.ok, false);
  steady.events.length = 0;
  steady.request('getConfig');
  await waitFor(() => steady.events.some((e) => e.name === 'padchorus-config'), 'the other browser still answered');
  steady.close();
  await assertStillPlays();
});

test('the Host header must name this machine, so a page whose name points here cannot use the editor', async () => {
  const { port, token } = program;
  const cases = [
    ['a foreign name, page', () => get(port, '/?token=' + token, { Host: 'evil.example' }), 421],
    ['a foreign name with the port, page', () => get(port, '/?token=' + token, { Host: `evil.example:${port}` }), 421],
    ['a foreign name, bridge', () => handshake(port, '/bridge?token=' + token, { Host: `evil.example:${port}`, Origin: `http://evil.example:${port}` }), 421],
    ['a foreign name, icon', () => get(port, '/icon.png', { Host: 'evil.example' }), 421],
    ['no Host at all', () => get(port, '/?token=' + token, { Host: null }), 421],
    ['an address of another machine', () => get(port, '/?token=' + token, { Host: `192.0.2.7:${port}` }), 421],
    ['localhost', () => get(port, '/?token=' + token, { Host: `localhost:${port}` }), 200],
    ['localhost through a tunnel on another port', () => get(port, '/?token=' + token, { Host: 'localhost:9000' }), 200],
    ['the listened address', () => get(port, '/?token=' + token), 200],
  ];
  for (const [what, request, status] of cases) {
    const answer = await request();
    assert.equal(answer.status, status, what);
    if (status !== 200) assert.doesNotMatch(answer.body, /__PADCHORUS__|<html/i, what);
  }
});

test('no answer may be shown in another site\'s frame, and Connection: close is honoured', async () => {
  const { port, token } = program;
  for (const [what, answer] of [
    ['the page', await get(port, '/?token=' + token)],
    ['the icon', await get(port, '/icon.png')],
    ['a refusal', await get(port, '/')],
    ['an unknown path', await get(port, '/nothing?token=' + token)],
  ]) {
    assert.equal(answer.headers['x-frame-options'], 'DENY', what);
    assert.equal(answer.headers['content-security-policy'], "frame-ancestors 'none'", what);
  }
  const socket = net.connect(port, '127.0.0.1');
  let received = '';
  socket.on('data', (chunk) => { received += chunk.toString('latin1'); });
  const ended = new Promise((resolve) => socket.on('close', resolve));
  socket.write(`GET /icon.png HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
  await Promise.race([ended, new Promise((_, reject) => setTimeout(() => reject(new Error('the connection stayed open')), 5000))]);
  assert.match(received, /^HTTP\/1\.1 200/);
  assert.match(received, /\r\nConnection: close\r\n/i);
});

test('a browser that pings without reading the answers is dropped before it costs much memory', async () => {
  const { port, token } = program;
  const client = await openBridge(port, token, { answerPings: false });
  client.socket.pause();
  const rssBefore = await program.rss();
  const ping = frame(0x9, Buffer.alloc(125, 0x70));
  const pings = Buffer.concat(Array(512).fill(ping));
  const end = Date.now() + 30000;
  while (!client.closed && Date.now() < end) {
    if (!client.socket.write(pings)) await new Promise((resolve) => { client.socket.once('drain', resolve); client.socket.once('close', resolve); setTimeout(resolve, 200); });
  }
  assert.ok(client.closed, 'the pinging client was disconnected');
  const grownMiB = ((await program.rss()) - rssBefore) / 1048576;
  assert.ok(grownMiB < 64, `the program grew ${grownMiB.toFixed(1)} MiB`);
  client.close();
  await assertStillPlays();
});

test('token guesses spread over many addresses share one budget, and the browser already let in keeps working', async () => {
  const { port, token } = program;
  assert.equal((await get(port, '/?token=' + token)).status, 200, 'this address is let in');
  const wrong = 'f'.repeat(32);
  const answers = [];
  for (let batch = 0; batch < 6; batch++) {
    const requests = [];
    for (let i = 0; i < 50; i++) requests.push(get(port, '/?token=' + wrong, {}, { from: `127.0.${10 + batch}.${i + 1}` }));
    answers.push(...await Promise.all(requests));
  }
  const statuses = answers.map((a) => a.status);
  assert.ok(statuses.filter((s) => s === 403).length <= 150, 'at most the burst and what refilled meanwhile were checked: ' + statuses.join());
  assert.ok(statuses.filter((s) => s === 429).length >= 100, 'the rest were refused unchecked');
  assert.equal((await get(port, '/?token=' + token)).status, 200, 'the address already let in still is');
  await waitFor(async () => (await get(port, '/?token=' + token, {}, { from: '127.0.99.2' })).status === 200,
    'a new address let in once the budget has refilled', 15000, 500);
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

test('nothing reached the configuration, and each kind of refusal was logged with the address at most once a minute', async () => {
  assert.equal(await readFile(program.configFile, 'utf8').catch(() => null), configBefore);
  assert.deepEqual(await readdir(program.presetsFolder).catch(() => []), []);
  const lines = program.stderr.map((line, at) => ({ line, at: program.stderrTimes[at] }))
    .filter(({ line }) => /remote editor (refused|disconnected)/.test(line));
  for (const kind of ['no access token', 'a wrong access token', 'sent a malformed message',
    'sent a message nested deeper', 'a Host header that does not name this machine']) {
    assert.ok(lines.some(({ line }) => line.includes(kind) && /(refused|disconnected) 127\.0\.0\.1: /.test(line)),
      `"${kind}" logged with the address:\n${program.stderr.join('\n')}`);
  }
  const lastAt = new Map();
  for (const { line, at } of lines) {
    if (lastAt.has(line)) assert.ok(at - lastAt.get(line) >= 60000, 'repeated within a minute: ' + line);
    lastAt.set(line, at);
  }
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
