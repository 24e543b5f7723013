// What the browser tests share: the converter run as a user runs it, the
// corpus copied under the game's upper-case names, the comparison of
// decoded outputs (compare_outputs.py), a server on 127.0.0.1 that records
// what it is asked, and a small check list that prints "N passed, N failed".
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const SKIP = 77;

export function options() {
  const args = process.argv.slice(2);
  const result = {};
  for (let i = 0; i < args.length; i += 2) result[args[i].replace(/^--/, '')] = args[i + 1];
  return result;
}

// What a Chromium test of the page starts from: its options, the page,
// sticonv, a fresh work folder named `label`, and the corpus copied into it
// under the game's names; exits as skipped when Chromium or the page is
// missing.
export function chromiumSetup(label) {
  const opts = options();
  const pageFile = path.resolve(opts.page);
  const browserPath = opts.chromium || '/usr/bin/chromium';
  if (!fs.existsSync(browserPath) || !fs.existsSync(pageFile)) {
    console.log(`skipped: ${fs.existsSync(browserPath) ? pageFile : browserPath} is missing`);
    process.exit(SKIP);
  }
  const work = freshDir(opts.work || os.tmpdir(), label);
  const corpusDir = freshDir(work, 'corpus');
  const names = copyCorpus(opts.corpus, corpusDir);
  return { opts, pageFile, browserPath, converter: path.resolve(opts.sticonv), work, corpusDir, names, checks: new Checks() };
}

export function freshDir(parent, name) {
  const dir = path.join(parent, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

export function sticonv(program, args, cwd) {
  const run = spawnSync(program, args, { cwd, encoding: 'utf8' });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// "j113_RADIO.STI" as the game ships it: "RADIO.STI".
export function gameName(corpusName) {
  return corpusName.replace(/^[a-z0-9]+_/, '').toUpperCase();
}

// Copies every corpus file into `dir` under its game name; gives the names.
export function copyCorpus(corpus, dir) {
  if (!corpus || !fs.existsSync(corpus)) return [];
  const names = [];
  for (const entry of fs.readdirSync(corpus).sort()) {
    if (!/\.sti$/i.test(entry)) continue;
    const name = gameName(entry);
    fs.copyFileSync(path.join(corpus, entry), path.join(dir, name));
    names.push(name);
  }
  return names;
}

// Decodes and compares [{kind, page, sticonv, what}]; gives the differences.
export function compareOutputs(cases) {
  if (cases.length === 0) return [];
  const out = execFileSync('/usr/bin/python3', [path.join(here, 'compare_outputs.py')], {
    input: JSON.stringify(cases),
    maxBuffer: 64 << 20,
  });
  return JSON.parse(out.toString());
}

export function unzip(zipPath, dir) {
  execFileSync('/usr/bin/python3', ['-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', zipPath, dir]);
}

// Serves `file` at /NAME on 127.0.0.1; every request asked is recorded.
export async function serve(file) {
  const asked = [];
  const name = path.basename(file);
  const server = http.createServer((request, response) => {
    asked.push(request.url);
    if (request.url === `/${name}`) {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(fs.readFileSync(file));
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/${name}`;
  return { url, asked, close: () => new Promise((resolve) => server.close(resolve)) };
}

// Named checks that each pass or fail; a failure does not stop the others.
export class Checks {
  constructor() {
    this.passed = 0;
    this.failed = 0;
  }

  async run(name, body) {
    const started = Date.now();
    try {
      await body();
      this.passed++;
      console.log(`ok ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
      this.failed++;
      console.log(`FAILED ${name}: ${error && error.stack ? error.stack : error}`);
    }
  }

  finish() {
    console.log(`${this.passed} passed, ${this.failed} failed`);
    process.exitCode = this.failed ? 1 : 0;
  }
}

export function expect(condition, message) {
  if (!condition) throw new Error(message);
}

export function expectNoDifferences(problems) {
  if (problems.length) throw new Error(`${problems.length} differences:\n  ${problems.slice(0, 30).join('\n  ')}`);
}
