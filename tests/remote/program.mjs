// The real program for the remote editor's tests: `padchorus --headless --remote-editor` on
// the JACK server that scripts/with-jack started, with its configuration in a temporary
// folder, a JACK client that plays into it and listens to it, and Debian's Chromium.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtemp, mkdir, readFile, rm } from 'node:fs/promises';
import { createInterface } from 'node:readline';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from '../web/node_modules/playwright-core/index.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const BUILD = process.env.PADCHORUS_BUILD_DIR || path.resolve(here, '../../build');
const PROGRAM = path.join(BUILD, 'app/padchorus');
const PROBE = path.join(BUILD, 'tests/remote/remote_midi_probe');

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Resolves when check() is true, polling; rejects after the time limit with the message.
export async function waitFor(check, message, timeoutMs = 10000, pollMs = 20) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out: ' + message);
    await new Promise((resolve) => (pollMs > 0 ? setTimeout(resolve, pollMs) : setImmediate(resolve)));
  }
}

function lines(stream, onLine) {
  createInterface({ input: stream }).on('line', onLine);
}

// Starts the program; resolves once it has printed its status line, with the address taken
// from it (none when the remote editor did not start).
// fileLimit starts it with that limit on open files, soft and hard, as `ulimit -n` would.
export async function startProgram({ configDocument, remoteEditor = '127.0.0.1:0', fileLimit } = {}) {
  if (!process.env.JACK_DEFAULT_SERVER) throw new Error('run through scripts/with-jack');
  const home = await mkdtemp(path.join(tmpdir(), 'padchorus-remote-'));
  const configHome = path.join(home, 'config');
  const folder = path.join(configHome, 'PadChorus');
  await mkdir(folder, { recursive: true });
  if (configDocument) {
    const { writeFile } = await import('node:fs/promises');
    await writeFile(path.join(folder, 'config.json'), JSON.stringify(configDocument, null, 2));
  }
  const args = ['--headless', '--remote-editor=' + remoteEditor];
  const [command, commandArgs] = fileLimit ? ['prlimit', [`--nofile=${fileLimit}:${fileLimit}`, PROGRAM, ...args]] : [PROGRAM, args];
  const child = spawn(command, commandArgs, {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: configHome, PADCHORUS_MIDI_API: 'jack' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const stderr = [];
  const stderrTimes = [];
  lines(child.stderr, (line) => {
    stderr.push(line);
    stderrTimes.push(Date.now());
  });
  const status = await new Promise((resolve, reject) => {
    lines(child.stdout, (line) => resolve(line));
    child.on('exit', (code) => reject(new Error('padchorus ended with ' + code + ': ' + stderr.join('\n'))));
  });
  const match = /remote editor (http:\/\/\S+)/.exec(status);
  const url = new URL(match ? match[1] : 'http://0.0.0.0:0/');
  return {
    child,
    status,
    stderr,
    stderrTimes,
    url: url.href,
    origin: url.origin,
    host: url.host,
    port: Number(url.port),
    token: url.searchParams.get('token'),
    hasRemoteEditor: Boolean(match),
    folder,
    configFile: path.join(folder, 'config.json'),
    presetsFolder: path.join(folder, 'presets'),
    readConfig: async () => JSON.parse(await readFile(path.join(folder, 'config.json'), 'utf8')),
    rss: async () => {
      const text = await readFile(`/proc/${child.pid}/status`, 'utf8');
      return Number(/VmRSS:\s+(\d+)/.exec(text)[1]) * 1024;
    },
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
      await rm(home, { recursive: true, force: true });
    },
  };
}

// The program run with these arguments until it ends: { status, stdout, stderr }.
export function runProgram(args) {
  const result = spawnSync(PROGRAM, args, { encoding: 'utf8', timeout: 10000 });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// A JACK client connected to the program's ports: play() sends, received() lists what came back.
export async function startProbe(name = 'PadChorusRemoteProbe') {
  const child = spawn(PROBE, [name], { stdio: ['pipe', 'pipe', 'inherit'] });
  const received = [];
  await new Promise((resolve, reject) => {
    lines(child.stdout, (line) => {
      if (line === 'ready') resolve();
      else if (line.startsWith('recv ')) {
        const words = line.slice(5).split(' ');
        const frames = Number(words.pop());
        received.push({ frames, bytes: words.map((b) => parseInt(b, 16)) });
      }
    });
    child.on('exit', (code) => reject(new Error('the MIDI probe ended with ' + code)));
  });
  return {
    received,
    send: (bytes) => child.stdin.write('send ' + bytes.map((b) => b.toString(16)).join(' ') + '\n'),
    flood: (pairs, rate) => child.stdin.write(`flood ${pairs} ${rate}\n`),
    stop() {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.stdin.end();
      child.kill('SIGTERM');
      return ended;
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

// Opens the printed address in a fresh browser profile and waits until the page has its
// configuration from the program.
export async function openEditor(browser, program, { address = program.url, timeoutMs = 30000 } = {}) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(address);
  await page.waitForFunction(() => typeof Shell !== 'undefined' && Shell.state.configReceived === true, null, { timeout: timeoutMs });
  return { context, page, errors, close: () => context.close() };
}

// The JACK server's sample rate (scripts/with-jack).
const FRAMES_PER_MS = 48;

// Holds C major on the chord channel, hits the closed hi-hat on the drum channel and
// resolves with the first note-on the program sends back on any channel after the hit, and
// how long the program took, measured in JACK frames by the probe.
export async function hitPad(probe, { note = 42 } = {}) {
  for (const chordNote of [60, 64, 67]) probe.send([0x90, chordNote, 100]);
  const from = probe.received.length;
  probe.send([0x99, note, 100]);
  const answer = await waitFor(() => probe.received.slice(from).find((m) => (m.bytes[0] & 0xf0) === 0x90 && m.bytes[2] > 0), 'a chord tone for the pad hit', 5000);
  probe.send([0x89, note, 0]);
  return { channel: (answer.bytes[0] & 0x0f) + 1, note: answer.bytes[1], latencyMs: answer.frames / FRAMES_PER_MS };
}
