// What the configuration window costs while MIDI flows, run by scripts/window-cost-bench inside
// its X server and JACK server: the real program with its window, the Trace panel opened with
// a click, window_cost_player playing at 22 and at 1,000 messages a second for a set time each,
// first with the window shown and then with it closed (hidden), in the same run. For each
// phase: CPU of the program's main process and of its page renderer, as a share of one core;
// the cycles the JACK server reports PadChorus "not finished"; with the window shown, how long
// the page takes to answer a click; and the load average, since the machine may be shared.
//
// The page is reached through the web engine's remote debugging port (raw DevTools protocol:
// the clicks are real input events through the program's own input path).
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/web/package.json'));
const { ws: WebSocket } = require('playwright-core/lib/utilsBundle');

const BUILD = process.env.PADCHORUS_BUILD_DIR || path.resolve(here, '../build');
const PROGRAM = process.env.WINDOW_COST_PROGRAM || path.join(BUILD, 'app/padchorus');
const PLAYER = path.join(BUILD, 'bench/window_cost_player');
const JACK_LOG = process.env.WINDOW_COST_JACK_LOG;
const SECONDS = Number(process.env.WINDOW_COST_SECONDS || 60);
const RATES = (process.env.WINDOW_COST_RATES || '22 1000').split(/\s+/).filter(Boolean).map(Number);
const CLICK_EVERY_MS = 3000;
const CLICK_LIMIT_MS = 10000;
const COMMAND_TIMEOUT_MS = 60000;
const TICKS_PER_SECOND = 100;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(check, message, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => null);
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out: ' + message);
    await sleep(100);
  }
}

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// ---- processes and their CPU ----
async function stat(pid) {
  const text = await readFile(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
}

async function commandLine(pid) {
  return (await readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0');
}

// Every process under the program, by the web engine's process type ("renderer", "gpu-process",
// "zygote"...), with its CPU ticks so far.
async function processTree(rootPid) {
  const all = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      all.set(Number(name), await stat(name));
    } catch {
      /* ended meanwhile */
    }
  }
  const tree = new Map([[rootPid, { type: 'main', ticks: all.get(rootPid)?.ticks ?? 0 }]]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, info] of all) {
      if (tree.has(pid) || !tree.has(info.ppid)) continue;
      let type = 'other';
      try {
        const typeArgument = (await commandLine(pid)).find((a) => a.startsWith('--type='));
        if (typeArgument) type = typeArgument.slice(7);
      } catch {
        /* ended meanwhile */
      }
      // Renderers are forked from the zygote and keep its command line.
      if (type === 'zygote' && tree.get(info.ppid).type === 'zygote') type = 'renderer';
      tree.set(pid, { type, ticks: info.ticks });
      grew = true;
    }
  }
  return tree;
}

// Share of one core per process type between two snapshots; a process that started meanwhile
// counts from zero.
function cpuShares(before, after, seconds) {
  const shares = {};
  for (const [pid, info] of after) {
    const start = before.get(pid)?.ticks ?? 0;
    shares[info.type] = (shares[info.type] || 0) + (info.ticks - start) / TICKS_PER_SECOND / seconds;
  }
  return shares;
}

// ---- JACK server's account ----
async function notFinished() {
  const log = await readFile(JACK_LOG, 'utf8');
  let padchorus = 0;
  let all = 0;
  for (const line of log.split('\n')) {
    if (!line.includes('was not finished')) continue;
    all++;
    if (/client = PadChorus was not finished/.test(line)) padchorus++;
  }
  return { padchorus, all };
}

// ---- the page over the DevTools protocol ----
async function connectPage(port) {
  const target = await waitFor(async () => {
    const response = await fetch(`http://127.0.0.1:${port}/json/list`);
    const targets = await response.json();
    return targets.find((t) => t.type === 'page' && t.webSocketDebuggerUrl && !t.url.startsWith('about:'));
  }, 'the page in the remote debugging list');
  const socket = new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false });
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  let nextId = 1;
  const waiting = new Map();
  socket.on('message', (data) => {
    const message = JSON.parse(String(data));
    const entry = waiting.get(message.id);
    if (!entry) return;
    waiting.delete(message.id);
    if (message.error) entry.reject(new Error(message.error.message));
    else entry.resolve(message.result);
  });
  // A page swamped by events may not answer for a long time; a command gets up to a minute.
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = nextId++;
    const timer = setTimeout(() => {
      waiting.delete(id);
      reject(new Error(method + ' got no answer'));
    }, COMMAND_TIMEOUT_MS);
    waiting.set(id, {
      resolve: (value) => { clearTimeout(timer); resolve(value); },
      reject: (error) => { clearTimeout(timer); reject(error); },
    });
    socket.send(JSON.stringify({ id, method, params }));
  });
  const evaluate = async (expression) => {
    const result = await send('Runtime.evaluate', { expression, returnByValue: true });
    return result.result.value;
  };
  const click = async (x, y) => {
    await send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  };
  const centreOf = async (selector) => evaluate(`(() => {
    const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  })()`);
  return { socket, evaluate, click, centreOf, close: () => socket.close() };
}

// A click on the trace filter button until the page shows the panel's new state: the input
// goes through the program's main process to the renderer and the answer comes back the same
// way, as a musician's click does.
// A click the page has not answered within CLICK_LIMIT_MS counts as that long.
async function timeClick(page) {
  const start = performance.now();
  try {
    const { x, y } = await page.centreOf('#traceFilterBtn');
    const wasHidden = await page.evaluate(`document.getElementById('traceFilterPanel').hidden`);
    const clicked = performance.now();
    await page.click(x, y);
    await waitFor(async () => (await page.evaluate(`document.getElementById('traceFilterPanel').hidden`)) !== wasHidden,
      'the filter panel to answer the click', CLICK_LIMIT_MS);
    return performance.now() - clicked;
  } catch {
    return Math.max(CLICK_LIMIT_MS, performance.now() - start);
  }
}

// ---- the program ----
async function startProgram(debugPort) {
  const home = await mkdtemp(path.join(tmpdir(), 'padchorus-window-cost-'));
  const child = spawn(PROGRAM, [], {
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, 'config'),
      PADCHORUS_MIDI_API: 'jack',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
      // Chromium's sandbox refuses to run as root, as CI and these machines do.
      ...(process.getuid() === 0 ? { QTWEBENGINE_DISABLE_SANDBOX: '1' } : {}),
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const stderr = [];
  child.stderr.on('data', (chunk) => stderr.push(String(chunk)));
  child.on('exit', (code) => {
    if (!child.stopping) console.error('padchorus ended with ' + code + ':\n' + stderr.join(''));
  });
  return {
    child,
    async stop() {
      child.stopping = true;
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
      await rm(home, { recursive: true, force: true });
    },
  };
}

function play(rate, seconds) {
  return new Promise((resolve, reject) => {
    const child = spawn(PLAYER, ['--rate', String(rate), '--seconds', String(seconds)], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.on('exit', (code) => (code === 0 ? resolve(Number(/sent (\d+)/.exec(out)?.[1] || 0)) : reject(new Error('player ended with ' + code))));
  });
}

// The figures are taken when the player stops; clicks still waiting for the page finish after.
async function phase(program, rate, page) {
  const before = await processTree(program.child.pid);
  const lateBefore = await notFinished();
  const loadBefore = loadavg()[0];
  const started = performance.now();
  let done = false;
  const playing = play(rate, SECONDS).then(async (sent) => {
    done = true;
    const seconds = (performance.now() - started) / 1000;
    return { sent, seconds, after: await processTree(program.child.pid), late: await notFinished(), load: loadavg()[0] };
  });
  const clicks = [];
  while (page && !done) {
    await sleep(CLICK_EVERY_MS);
    if (!done) clicks.push(await timeClick(page));
  }
  const end = await playing;
  const shares = cpuShares(before, end.after, end.seconds);
  console.log(`${page ? 'shown' : 'hidden'} at ${rate}/s: done`);
  return {
    rate,
    sent: end.sent,
    seconds: end.seconds,
    main: shares.main || 0,
    renderer: shares.renderer || 0,
    gpu: shares['gpu-process'] || 0,
    late: end.late.padchorus - lateBefore.padchorus,
    lateAll: end.late.all - lateBefore.all,
    clicks,
    load: [loadBefore, end.load],
    traceRecords: page ? await page.evaluate('Trace.traceRecords().length').catch(() => 'no answer') : null,
  };
}

function percent(share) { return (share * 100).toFixed(1) + ' %'; }

function clickSummary(clicks) {
  if (clicks.length === 0) return '-';
  const sorted = [...clicks].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, max ${sorted[sorted.length - 1].toFixed(0)} ms (${clicks.length})`;
}

function report(shown, hidden) {
  console.log('\nwindow   rate/s  sent   main     renderer gpu      late(PadChorus/all)  click                         load 1-min');
  for (const [label, rows] of [['shown', shown], ['hidden', hidden]]) {
    for (const row of rows) {
      console.log(`${label.padEnd(8)} ${String(row.rate).padEnd(7)} ${String(row.sent).padEnd(6)} ${percent(row.main).padEnd(8)} ${percent(row.renderer).padEnd(8)} ` +
        `${percent(row.gpu).padEnd(8)} ${(row.late + '/' + row.lateAll).padEnd(20)} ${clickSummary(row.clicks).padEnd(29)} ${row.load.map((l) => l.toFixed(2)).join(' -> ')}`);
    }
  }
  for (const row of shown) {
    const hiddenRow = hidden.find((h) => h.rate === row.rate);
    if (!hiddenRow) continue;
    const ratio = hiddenRow.late === 0 ? (row.late === 0 ? 1 : Infinity) : row.late / hiddenRow.late;
    console.log(`late cycles at ${row.rate}/s, shown/hidden: ${row.late}/${hiddenRow.late} = ${Number.isFinite(ratio) ? ratio.toFixed(2) : 'inf'}` +
      `; trace records kept in the page: ${row.traceRecords}`);
  }
}

async function main() {
  const debugPort = await freePort();
  const program = await startProgram(debugPort);
  let page;
  try {
    page = await connectPage(debugPort);
    await waitFor(() => page.evaluate('typeof Shell !== "undefined" && Shell.state.configReceived === true'), 'the configuration in the page');
    const tab = await page.centreOf('.tab[data-tab="trace"]');
    await page.click(tab.x, tab.y);
    await waitFor(() => page.evaluate(`Shell.state.activeTab === 'trace'`), 'the Trace panel');
    await sleep(3000);
    const shown = [];
    for (const rate of RATES) shown.push(await phase(program, rate, page));
    page.close();
    page = null;
    await closeWindow();
    await waitFor(async () => {
      const response = await fetch(`http://127.0.0.1:${debugPort}/json/list`);
      return (await response.json()).every((t) => t.url.startsWith('about:'));
    }, 'the page to unload after the window closed');
    await sleep(3000);
    const hidden = [];
    for (const rate of RATES) hidden.push(await phase(program, rate, null));
    report(shown, hidden);
  } finally {
    if (page) page.close();
    await program.stop();
  }
}

// The window's close button, as the window system sends it (scripts/window-cost-bench).
function closeWindow() {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', [path.join(here, 'close-window.py'), 'PadChorus Config'], { stdio: 'inherit' });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error('close-window ended with ' + code))));
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
