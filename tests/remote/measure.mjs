// Figures for the remote editor over loopback, run by hand inside a JACK server:
//   scripts/with-jack node tests/remote/measure.mjs
// the bridge round trip (getConfig until the page's handler has the answer), trace delivery
// to one and to three browsers while a JACK client sends 1,000 messages per second, and the
// program's memory per connected browser.
import { readFile } from 'node:fs/promises';
import { startProgram, startProbe, launchBrowser, openEditor, waitFor } from './program.mjs';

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

async function roundTrip(page, count) {
  return page.evaluate(async (n) => {
    const backend = window.__JUCE__.backend;
    const times = [];
    for (let i = 0; i < n; i++) {
      const start = performance.now();
      await new Promise((resolve) => {
        const token = backend.addEventListener('padchorus-config', () => {
          backend.removeEventListener(token);
          resolve();
        });
        backend.emitEvent('getConfig', {});
      });
      times.push(performance.now() - start);
    }
    return times;
  }, count);
}

async function traceDelivery(program, probe, editors) {
  for (const { page } of editors) {
    await page.evaluate(() => {
      window.__trace = [];
      window.__JUCE__.backend.addEventListener('padchorus-midi-trace', (p) => {
        if (p.channel === 16) window.__trace.push([performance.now(), p.time]);
      });
    });
    await page.click('.tab[data-tab="trace"]');
  }
  // The trace is on once a message sent now comes back in every browser.
  await waitFor(async () => {
    probe.send([0xbf, 1, 1]);
    const counts = await Promise.all(editors.map(({ page }) => page.evaluate(() => window.__trace.length)));
    return counts.every((c) => c > 0);
  }, 'the trace in every browser');
  for (const { page } of editors) await page.evaluate(() => { window.__trace.length = 0; });
  const cpuBefore = await cpuSeconds(program.child.pid);
  const sent = TRACE_SECONDS * TRACE_RATE;
  probe.flood(sent / 2, TRACE_RATE);
  await new Promise((resolve) => setTimeout(resolve, TRACE_SECONDS * 1000 + 1500));
  const cpu = (await cpuSeconds(program.child.pid)) - cpuBefore;
  const results = [];
  for (const { page } of editors) {
    const trace = await page.evaluate(() => window.__trace);
    // Arrival against the program's own trace clock; the smallest difference is the
    // fastest delivery, so the rest show how far behind each event arrived.
    const offsets = trace.map(([arrival, time]) => arrival - time);
    const fastest = Math.min(...offsets);
    const lag = offsets.map((o) => o - fastest);
    results.push({ received: trace.length, sent, lagP50: percentile(lag, 0.5), lagP99: percentile(lag, 0.99), lagMax: Math.max(...lag) });
    await page.click('.tab[data-tab="transformers"]');
  }
  return { results, cpuPercent: (cpu / (TRACE_SECONDS + 1.5)) * 100 };
}

const program = await startProgram();
const probe = await startProbe();
const browser = await launchBrowser();
try {
  const first = await openEditor(browser, program);
  await roundTrip(first.page, 20);
  const times = await roundTrip(first.page, 300);
  console.log(`bridge round trip getConfig -> handled, ${times.length} times: median ${percentile(times, 0.5).toFixed(2)} ms, ` +
    `p90 ${percentile(times, 0.9).toFixed(2)} ms, p99 ${percentile(times, 0.99).toFixed(2)} ms, max ${Math.max(...times).toFixed(2)} ms`);

  for (const browsers of [1, 3]) {
    const editors = [first];
    while (editors.length < browsers) editors.push(await openEditor(browser, program));
    const { results, cpuPercent } = await traceDelivery(program, probe, editors);
    results.forEach((r, i) => console.log(`trace at ${TRACE_RATE}/s to ${browsers} browser(s), browser ${i + 1}: ` +
      `${r.received}/${r.sent} delivered, lag behind the fastest p50 ${r.lagP50.toFixed(1)} ms, p99 ${r.lagP99.toFixed(1)} ms, max ${r.lagMax.toFixed(1)} ms`));
    console.log(`  program CPU during the trace: ${cpuPercent.toFixed(1)} %`);
    for (const editor of editors.slice(1)) await editor.close();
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
