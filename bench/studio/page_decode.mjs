// Decoding every page of the largest corpus file in the browser page (its
// WebAssembly build, in headless Chromium) as a ratio to the native codec,
// both through the C interface, measured in the same run: ROUNDS passes
// each, the least time of a pass, five times over, native and page in
// turn. Not a test; run it by hand after a native build:
//   node bench/studio/page_decode.mjs [PAGE.html] [NATIVE_DECODE]
// The page's policy forbids eval, which reaching the codec from the
// outside needs, so the context bypasses it (bypassCSP).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const pageFile = path.resolve(process.argv[2] || path.join(root, 'dist/native/sti-studio.html'));
const native = path.resolve(process.argv[3] || path.join(root, 'build/native/bench/studio_native_decode'));
const ROUNDS = 20;

function largestCorpusFile() {
  let best = null;
  for (const dir of ['corpus', 'corpus-large'].map((d) => path.join(root, '..', 'shared', d))) {
    if (!fs.existsSync(dir)) continue;
    for (const name of fs.readdirSync(dir)) {
      if (!/\.sti$/i.test(name)) continue;
      const size = fs.statSync(path.join(dir, name)).size;
      if (!best || size > best.size) best = { file: path.join(dir, name), size };
    }
  }
  return best && best.file;
}

// In the page: the codec thread's script (createStiCapi), every page
// decoded ROUNDS times with the C interface's own entries.
async function decodeInPage(tab, bytes, rounds) {
  return tab.evaluate(async ({ data, rounds }) => {
    if (!window.createStiCapi) (0, eval)(document.getElementById('codec-worker-source').textContent);
    const m = await window.createStiCapi();
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const input = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, input);
    const slots = m._malloc(64);
    if (!m._sti_capi_file_open(input, bytes.length, 0, slots, slots + 8)) throw new Error('open failed');
    const file = m.HEAPU32[slots >> 2];
    m._sti_capi_file_info(file, slots + 16, 0);
    const count = m.HEAPU32[(slots + 16 + 16) >> 2];
    const sizes = [];
    for (let i = 0; i < count; i++) {
      m._sti_capi_file_page(file, i, slots + 16, 0);
      sizes.push(m.HEAPU16[(slots + 16) >> 1] * m.HEAPU16[(slots + 18) >> 1]);
    }
    const out = m._malloc(65536 * 16);
    let best = Infinity;
    for (let round = 0; round < rounds; round++) {
      const start = performance.now();
      for (let i = 0; i < count; i++) if (sizes[i]) m._sti_capi_file_decode_page(file, i, out, 65536 * 16, 0, 0);
      best = Math.min(best, performance.now() - start);
    }
    return best / 1000;
  }, { data: bytes.toString('base64'), rounds });
}

const file = largestCorpusFile();
if (!file) {
  console.log('skipped: no corpus file');
  process.exit(0);
}
const bytes = fs.readFileSync(file);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
try {
  const context = await browser.newContext({ bypassCSP: true });
  const tab = await context.newPage();
  await tab.goto(`file://${pageFile}`);
  const ratios = [];
  let facts;
  for (let run = 0; run < 5; run++) {
    facts = JSON.parse(execFileSync(native, [file, String(ROUNDS)]).toString());
    const page = await decodeInPage(tab, bytes, ROUNDS);
    ratios.push(page / facts.seconds);
    console.log(`run ${run + 1}: native ${(facts.seconds * 1e3).toFixed(3)} ms, page ${(page * 1e3).toFixed(3)} ms, ratio ${(page / facts.seconds).toFixed(2)}`);
  }
  ratios.sort((a, b) => a - b);
  console.log(`${path.basename(file)}: ${facts.pages} pages, ${facts.pixels} pixels a pass; ` +
    `the page's decoding takes ${ratios[2].toFixed(2)} times the native codec's (median of 5; ${ratios[0].toFixed(2)} to ${ratios[4].toFixed(2)})`);
} finally {
  await browser.close();
}
