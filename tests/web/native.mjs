// Runs the program's own configuration reader and writer (tests/web/native) for the page
// tests, so that a page save is checked against what the program really reads.
import { execFile } from 'node:child_process';
import { mkdtemp, writeFile, rm } from 'node:fs/promises';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import os from 'node:os';
import path from 'node:path';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
export const buildDir = process.env.PADCHORUS_BUILD_DIR || path.resolve(here, '../../build');
export const ROUNDTRIP_TOOL = path.join(buildDir, 'tests/web/native/page_config_roundtrip');

async function withFiles(texts, fn) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'pc-roundtrip-'));
  try {
    const paths = [];
    for (const [i, text] of texts.entries()) {
      const file = path.join(dir, `doc${i}.json`);
      await writeFile(file, text);
      paths.push(file);
    }
    return await fn(paths);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// The text the program hands the page for a document it read over its defaults.
export function nativeWritten(doc) {
  return withFiles([JSON.stringify(doc)], async ([file]) => {
    const { stdout } = await run(ROUNDTRIP_TOOL, ['written', file], { maxBuffer: 1 << 22 });
    return stdout.trim();
  });
}

// The fields on which reading payloadText over the configuration read from docText
// disagrees with that configuration ("controllers[1].inputChannel: expected 0, got 10").
export function nativeDifferences(docText, payloadText) {
  return withFiles([docText, payloadText], async ([docFile, payloadFile]) => {
    try {
      await run(ROUNDTRIP_TOOL, ['compare', docFile, payloadFile], { maxBuffer: 1 << 22 });
      return [];
    } catch (err) {
      if (err.code === 1) return err.stdout.trim().split('\n');
      throw err;
    }
  });
}
