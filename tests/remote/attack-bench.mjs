// Pad-to-tone time through JACK with and without an attack on the remote editor, run by hand
// inside a JACK server:
//   scripts/with-jack node tests/remote/attack-bench.mjs [HITS]
// The attack: a flood of refused connections from 50 loopback addresses (requests without a
// token, wrong tokens, foreign Host headers, connections that never send a request) kept up
// while the pad hits are timed. Prints both medians and their ratio.
import net from 'node:net';
import { startProgram, startProbe, hitPad } from './program.mjs';
import { get } from './wire.mjs';

const HITS = Number(process.argv[2] || 200);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function timeHits(probe) {
  const times = [];
  for (let i = 0; i < HITS; i++) times.push((await hitPad(probe)).latencyMs);
  return times;
}

// Keeps a flood going until stop() is called; resolves with how many requests were refused.
function startFlood(port) {
  let running = true;
  let refused = 0;
  const idle = [];
  const worker = async (address) => {
    const from = `127.0.${100 + address}.1`;
    const kinds = [
      () => get(port, '/', {}, { from }),
      () => get(port, '/?token=' + 'f'.repeat(32), {}, { from }),
      () => get(port, '/icon.png', { Host: 'evil.example' }, { from }),
    ];
    for (let i = 0; running; i++) {
      if (i % 8 === 0) {
        const socket = net.connect({ port, host: '127.0.0.1', localAddress: from });
        socket.on('error', () => {});
        idle.push(socket);
      }
      const answer = await kinds[i % kinds.length]();
      if (answer.status !== 200) refused++;
    }
  };
  const workers = Array.from({ length: 50 }, (_, address) => worker(address));
  return {
    async stop() {
      running = false;
      await Promise.all(workers);
      for (const socket of idle) socket.destroy();
      return refused;
    },
  };
}

const program = await startProgram();
const probe = await startProbe('PadChorusAttackBench');
try {
  for (let i = 0; i < 20; i++) await hitPad(probe);
  const quiet = await timeHits(probe);
  const flood = startFlood(program.port);
  const started = Date.now();
  const attacked = await timeHits(probe);
  const refused = await flood.stop();
  const seconds = (Date.now() - started) / 1000;
  const ratio = median(attacked) / median(quiet);
  console.log(`pad to tone, ${HITS} hits each: median ${median(quiet).toFixed(3)} ms quiet, ` +
    `${median(attacked).toFixed(3)} ms under attack (${refused} refused requests in ${seconds.toFixed(1)} s); ` +
    `ratio ${ratio.toFixed(3)}; max ${Math.max(...quiet).toFixed(3)} / ${Math.max(...attacked).toFixed(3)} ms`);
  if (program.child.exitCode !== null) throw new Error('the program ended during the attack');
} finally {
  await probe.stop();
  await program.stop();
}
