// Figures for the remote editor over loopback, run by hand inside a JACK server:
//   scripts/with-jack node tests/remote/measure.mjs
// the bridge round trip (getConfig until the page's handler has the answer), trace delivery
// to one and to three bridge clients while a JACK client sends 1,000 messages per second,
// and the program's memory per connected browser.
import { readFile } from 'node:fs/promises';
import { startProgram, startProbe, launchBrowser, openEditor, waitFor } from './program.mjs';
import { openBridge } from './wire.mjs';

const TRACE_SECONDS = 5;
const TRACE_RATE = 1000;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p))];
}

async function cpuSeconds(pid) {
  const fields = (await readFile(`/proc/${pid}/stat`, 'utf8')).split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// In the page: the request, the program's answer and the page's own handlers for it (for
// getConfig the page rebuilds every panel) up to a handler registered after them.
async function roundTrip(page, count, request, answer) {
  return page.evaluate(async ([n, name, event]) => {
    const backend = window.__PADCHORUS__.backend;
    const times = [];
    for (let i = 0; i < n; i++) {
      const start = performance.now();
      await new Promise((resolve) => {
        const token = backend.addEventListener(event, () => {
          backend.removeEventListener(token);
          resolve();
        });
        backend.emitEvent(name, {});
      });
      times.push(performance.now() - start);
    }
    return times;
  }, [count, request, answer]);
}

// The transport alone: a WebSocket client without a page.
async function rawRoundTrip(program, count) {
  const bridge = await openBridge(program.port, program.token);
  const times = [];
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    bridge.events.length = 0;
    bridge.request('getConfig');
    await waitFor(() => bridge.events.length > 0, 'the answer', 5000, 0);
    times.push(performance.now() - start);
  }
  bridge.close();
  return times;
}

function describe(times) {
  return `${times.length} times: median ${percentile(times, 0.5).toFixed(2)} ms, p90 ${percentile(times, 0.9).toFixed(2)} ms, ` +
    `p99 ${percentile(times, 0.99).toFixed(2)} ms, max ${Math.max(...times).toFixed(2)} ms`;
}

// Trace delivery by the program, to WebSocket clients that only count: what a page does
// with each event (the trace panel draws a row) is the browser's cost, not the transport's.
async function traceDelivery(program, probe, clientCount) {
  const clients = [];
  for (let i = 0; i < clientCount; i++) {
    const client = await openBridge(program.port, program.token);
    client.request('midiTraceEnable');
    clients.push(client);
  }
  // The trace is on once a message sent now comes back to every client.
  await waitFor(() => {
    probe.send([0xbf, 1, 1]);
    return clients.every((c) => c.events.some((e) => e.name === 'padchorus-midi-trace'));
  }, 'the trace in every client');
  await new Promise((resolve) => setTimeout(resolve, 200));
  for (const client of clients) client.events.length = 0;
  const cpuBefore = await cpuSeconds(program.child.pid);
  const started = performance.now();
  const sent = TRACE_SECONDS * TRACE_RATE;
  probe.flood(sent / 2, TRACE_RATE);
  const traced = (c) => c.events.filter((e) => e.name === 'padchorus-midi-trace' && e.payload.channel === 16);
  await waitFor(() => clients.every((c) => traced(c).length >= sent), 'every trace event', (TRACE_SECONDS + 10) * 1000)
    .catch(() => null);
  const seconds = (performance.now() - started) / 1000;
  const cpu = (await cpuSeconds(program.child.pid)) - cpuBefore;
  const results = clients.map((client) => {
    const events = traced(client);
    // Arrival against the program's own trace clock; the smallest difference is the
    // fastest delivery, so the rest show how far behind each event arrived.
    const offsets = events.map((e) => e.at - e.payload.time);
    const fastest = Math.min(...offsets);
    const lag = offsets.map((o) => o - fastest);
    return { received: events.length, sent, lagP50: percentile(lag, 0.5), lagP99: percentile(lag, 0.99), lagMax: Math.max(...lag) };
  });
  for (const client of clients) client.close();
  return { results, cpuPercent: (cpu / seconds) * 100 };
}

const program = await startProgram();
const probe = await startProbe();
const browser = await launchBrowser();
try {
  console.log(`bridge round trip getConfig -> answer, raw WebSocket client: ${describe(await rawRoundTrip(program, 300))}`);
  const first = await openEditor(browser, program);
  await roundTrip(first.page, 5, 'listPresets', 'padchorus-presets');
  console.log(`bridge round trip listPresets -> handled in the page: ${describe(await roundTrip(first.page, 200, 'listPresets', 'padchorus-presets'))}`);
  console.log(`bridge round trip getConfig -> handled in the page (all panels rebuilt): ${describe(await roundTrip(first.page, 20, 'getConfig', 'padchorus-config'))}`);

  for (const count of [1, 3]) {
    const { results, cpuPercent } = await traceDelivery(program, probe, count);
    results.forEach((r, i) => console.log(`trace at ${TRACE_RATE}/s to ${count} client(s), client ${i + 1}: ` +
      `${r.received}/${r.sent} delivered, lag behind the fastest p50 ${r.lagP50.toFixed(1)} ms, p99 ${r.lagP99.toFixed(1)} ms, max ${r.lagMax.toFixed(1)} ms`));
    console.log(`  program CPU during the trace: ${cpuPercent.toFixed(1)} %`);
  }

  await first.close();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const baseline = await program.rss();
  const editors = [];
  for (let i = 0; i < 5; i++) editors.push(await openEditor(browser, program));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const loaded = await program.rss();
  console.log(`memory: ${(baseline / 1048576).toFixed(1)} MiB with no browser, ${(loaded / 1048576).toFixed(1)} MiB with 5, ` +
    `${((loaded - baseline) / 5 / 1024).toFixed(0)} KiB per connected browser`);
  for (const editor of editors) await editor.close();
} finally {
  await browser.close();
  await probe.stop();
  await program.stop();
}
