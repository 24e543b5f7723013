// The browser page in headless Chromium (Debian's, driven by playwright-core),
// from file:// and from a server on 127.0.0.1, through its own controls,
// against what sticonv gives for the same files.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumSetup, compareOutputs, expect, expectNoDifferences, freshDir, serve, sticonv, unzip } from './support.mjs';
import { download, loadPage, notice, openFiles, selectFile, shownFacts, waitForFiles } from './page_driver.mjs';

const { opts, pageFile, browserPath, converter, work, corpusDir, names, checks } = chromiumSetup('chromium');

// Every request a context makes; the page itself and its own blobs only are allowed.
function recordRequests(context, pageUrl) {
  const foreign = [];
  context.on('request', (request) => {
    const url = request.url();
    if (url !== pageUrl && !url.startsWith('blob:')) foreign.push(url);
  });
  return foreign;
}

async function checkFacts(page, dir, name) {
  await selectFile(page, name);
  const shown = await shownFacts(page);
  const text = sticonv(converter, ['info', name], dir);
  const json = sticonv(converter, ['info', name, '--json'], dir);
  expect(shown.text === text.stdout, `${name}: facts differ from sticonv info:\n${shown.text}\n---\n${text.stdout}`);
  expect(shown.json === json.stdout, `${name}: JSON facts differ from sticonv info --json`);
  const failure = text.stderr.replace(/^sticonv: /, '').trim();
  expect(shown.error.includes(failure), `${name}: the page says "${shown.error}", sticonv "${failure}"`);
}

// Every corpus file: facts, then its page PNG, sheet and GIF against sticonv's.
async function checkEachFile(page, label) {
  const out = freshDir(work, `${label}-each`);
  const cases = [];
  for (const name of names) {
    await checkFacts(page, corpusDir, name);
    const stem = name.replace(/\.sti$/i, '');
    const isRgb = JSON.parse(sticonv(converter, ['info', name, '--json'], corpusDir).stdout).kind.startsWith('16-bit');
    const exportDir = path.join(out, `${stem}-sticonv`);
    sticonv(converter, ['export', name, exportDir], corpusDir);
    const firstPng = fs.readdirSync(exportDir).find((f) => f.endsWith('.png'));
    await page.locator(`#thumbnails button[data-page="${Number(firstPng.slice(5, 10))}"]`).click();
    cases.push({ kind: 'png', what: `${name} page PNG`, page: await download(page, 'Export page as PNG', out), sticonv: path.join(exportDir, firstPng) });
    if (isRgb) continue;
    const sheet = path.join(out, `${stem}-sticonv-sheet.png`);
    expect(sticonv(converter, ['sheet', name, sheet], corpusDir).status === 0, `${name}: sticonv sheet failed`);
    cases.push({ kind: 'png', what: `${name} sheet`, page: await download(page, 'Export sheet', out), sticonv: sheet });
    const gif = path.join(out, `${stem}-sticonv.gif`);
    expect(sticonv(converter, ['gif', name, gif], corpusDir).status === 0, `${name}: sticonv gif failed`);
    cases.push({ kind: 'gif', what: `${name} GIF`, page: await download(page, 'Export GIF', out), sticonv: gif });
  }
  expectNoDifferences(compareOutputs(cases));
}

// All files at once: the zip holds export's folder of each, as sticonv's batch export.
async function checkZipOfAll(page, label) {
  const out = freshDir(work, `${label}-zip`);
  const zip = await download(page, 'Export as zip', out);
  const expected = path.join(out, 'sticonv');
  const run = sticonv(converter, ['export', ...names, expected], corpusDir);
  expect(run.status === 0, `sticonv export failed: ${run.stderr}`);
  expectNoDifferences(compareOutputs([{ kind: 'tree', what: 'zip of all files', page: zip, sticonv: expected }]));
}

async function session(browser, url, label, full) {
  const context = await browser.newContext({ acceptDownloads: true });
  const foreign = recordRequests(context, url);
  const page = await loadPage(context, url);
  await openFiles(page, names.map((name) => path.join(corpusDir, name)));
  await checks.run(`${label}: zip of every corpus file equals sticonv export's`, () => checkZipOfAll(page, label));
  if (full) await checks.run(`${label}: facts, page PNGs, sheets and GIFs equal sticonv's`, () => checkEachFile(page, label));
  return { context, page, foreign };
}

async function checkSingleFileRoundTrip(browser) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await loadPage(context, `file://${pageFile}`);
  const out = freshDir(work, 'single');
  const problems = [];
  for (const name of names) {
    await openFiles(page, [path.join(corpusDir, name)]);
    const zip = await download(page, 'Export as zip', out);
    const fromPage = freshDir(out, `${name}-page`);
    unzip(zip, fromPage);
    const fromSticonv = path.join(out, `${name}-sticonv`);
    sticonv(converter, ['export', name, fromSticonv], corpusDir);
    problems.push(...compareOutputs([{ kind: 'tree', what: `${name} zip`, page: fromPage, sticonv: fromSticonv }]));
    const rebuiltPage = path.join(out, `${name}.page.sti`);
    const rebuiltSticonv = path.join(out, `${name}.sticonv.sti`);
    const imported = sticonv(converter, ['import', fromPage, rebuiltPage], out);
    sticonv(converter, ['import', fromSticonv, rebuiltSticonv], out);
    if (imported.status !== 0) problems.push(`${name}: sticonv import of the page's zip failed: ${imported.stderr}`);
    else if (!fs.readFileSync(rebuiltPage).equals(fs.readFileSync(rebuiltSticonv)))
      problems.push(`${name}: the file imported from the page's zip differs from the one imported from sticonv's export`);
    const original = fs.readFileSync(path.join(corpusDir, name));
    if (fs.readFileSync(rebuiltSticonv).equals(original) && !fs.readFileSync(rebuiltPage).equals(original))
      problems.push(`${name}: sticonv's export imports back into the original file, the page's zip does not`);
  }
  expectNoDifferences(problems);
  await context.close();
}

// A folder with subfolders: export --recursive's tree, through "Open a folder".
async function checkFolder(page) {
  const tree = freshDir(work, 'Data');
  const out = freshDir(work, 'folder');
  names.forEach((name, i) => {
    const sub = path.join(tree, i % 3 === 0 ? '' : i % 3 === 1 ? 'Interface' : 'Anims/Tiles');
    fs.mkdirSync(sub, { recursive: true });
    fs.copyFileSync(path.join(corpusDir, name), path.join(sub, name));
  });
  fs.writeFileSync(path.join(tree, 'README.TXT'), 'not a sprite');
  await page.getByLabel('Open a folder').setInputFiles(tree);
  await waitForFiles(page, names.length);
  const zip = await download(page, 'Export as zip', out);
  const expected = path.join(out, 'sticonv');
  const run = sticonv(converter, ['export', '--recursive', 'Data', expected], work);
  expect(run.status === 0, `sticonv export --recursive failed: ${run.stderr}`);
  expectNoDifferences(compareOutputs([{ kind: 'tree', what: 'folder zip', page: zip, sticonv: expected }]));
  const first = await page.locator('#file-list button').first().textContent();
  expect(first.startsWith('Data/'), `a folder's files are named as sticonv names them, not "${first}"`);
}

// Broken files: each refused with the message sticonv gives for it.
async function checkBrokenFiles(page) {
  const dir = freshDir(work, 'broken');
  const sample = fs.readFileSync(path.join(corpusDir, names[0]));
  const files = {
    'NOTSTI.STI': Buffer.from('This is a text file, not a sprite.\n'.repeat(4)),
    'HEADER.STI': sample.subarray(0, 30),
    'CUTSHORT.STI': sample.subarray(0, sample.length - 15),
  };
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  await openFiles(page, Object.keys(files).map((name) => path.join(dir, name)));
  for (const name of Object.keys(files)) {
    await selectFile(page, name);
    const shown = await shownFacts(page);
    const run = sticonv(converter, ['info', name], dir);
    const message = run.stderr.replace(/^sticonv: /, '').trim();
    expect(run.status !== 0 && message, `${name}: sticonv should refuse it`);
    expect(shown.error.includes(message), `${name}: the page says "${shown.error}", sticonv "${message}"`);
    expect(shown.text === run.stdout, `${name}: the page's facts differ from what sticonv info prints`);
  }
}

async function checkKeyboard(page) {
  await openFiles(page, [path.join(corpusDir, names.find((n) => n.startsWith('FLAMETH2')) || names[0])]);
  await page.locator('#stage').focus();
  const caption = () => page.locator('#page-caption').textContent();
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.getElementById('page-caption').textContent.startsWith('Page 1 '));
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(() => document.getElementById('page-caption').textContent.startsWith('Page 0 '));
  await page.keyboard.press(' ');
  expect((await page.getByRole('button', { name: 'Play' }).getAttribute('aria-pressed')) === 'true', 'space plays');
  await page.waitForFunction(() => !document.getElementById('page-caption').textContent.startsWith('Page 0 '));
  await page.keyboard.press(' ');
  expect((await page.getByRole('button', { name: 'Play' }).getAttribute('aria-pressed')) === 'false', 'space stops');
  // The thumbnails: one tab stop, arrows move along it.
  await page.locator('#thumbnails button[tabindex="0"]').focus();
  await page.keyboard.press('ArrowRight');
  const focused = await page.evaluate(() => document.activeElement.dataset.page);
  expect(focused === String(Number(/^Page (\d+)/.exec(await caption())[1])), 'arrows on a thumbnail move the focus with the page');
  // Every control is reached by Tab.
  const reached = new Set();
  await page.locator('body').focus();
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.getAttribute('aria-label') || ''));
  }
  for (const id of ['open-files', 'open-folder', 'play', 'zoom', 'export-png', 'export-sheet', 'export-gif', 'export-zip'])
    expect(reached.has(id), `Tab does not reach #${id}`);
}

// Files dropped on the page open as chosen ones do.
async function checkDrop(page) {
  const dropped = names.slice(0, 3);
  const files = dropped.map((name) => ({ name, base64: fs.readFileSync(path.join(corpusDir, name)).toString('base64') }));
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, base64 } of list)
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files);
  await waitForFiles(page, dropped.length);
  const listed = await page.locator('#file-list button > span:first-child').allTextContents();
  expect(JSON.stringify(listed) === JSON.stringify(dropped), `dropped ${dropped.join(', ')}, listed ${listed.join(', ')}`);
  await checkFacts(page, corpusDir, dropped[1]);
}

async function checkAccessibility(page) {
  const source = fs.readFileSync(path.join(opts.modules || 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  await page.evaluate(source);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const lines = result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')})`);
  expect(lines.length === 0, `axe-core reports:\n  ${lines.join('\n  ')}`);
}

// The page may not connect anywhere: its policy refuses, and no request leaves.
async function checkNoConnection(page, server) {
  const before = server.asked.length;
  const refused = await page.evaluate(async (url) => {
    try {
      await fetch(url);
      return false;
    } catch {
      return true;
    }
  }, server.url.replace(/[^/]*$/, 'probe'));
  expect(refused, 'a fetch from the page went through');
  expect(server.asked.length === before, 'the server was asked for something after the page loaded');
}

async function checkLargeFont(browser) {
  const large = opts.large && fs.existsSync(opts.large) ? fs.readdirSync(opts.large).find((f) => /\.sti$/i.test(f)) : null;
  if (!large) {
    console.log('skipped: the large font (corpus-large) is absent');
    return;
  }
  const dir = freshDir(work, 'large');
  const name = large.replace(/^[a-z0-9]+_/, '').toUpperCase();
  fs.copyFileSync(path.join(opts.large, large), path.join(dir, name));
  const context = await browser.newContext();
  const page = await loadPage(context, `file://${pageFile}`);
  await openFiles(page, [path.join(dir, name)]);
  const pages = JSON.parse(sticonv(converter, ['info', name, '--json'], dir).stdout).pageCount;
  await page.waitForFunction((n) => document.getElementById('thumbnails').dataset.ready === String(n), pages, { timeout: 60000 });
  const list = page.locator('#thumbnails');
  for (const fraction of [0.25, 0.5, 0.75, 1]) {
    await list.evaluate((node, f) => { node.scrollTop = (node.scrollHeight - node.clientHeight) * f; }, fraction);
    await page.waitForFunction(() => {
      const box = document.getElementById('thumbnails').getBoundingClientRect();
      const visible = [...document.querySelectorAll('#thumbnails button')].filter((b) => {
        const r = b.getBoundingClientRect();
        return r.bottom > box.top && r.top < box.bottom && b.getAttribute('aria-label').indexOf('empty') < 0;
      });
      return visible.length > 0 && visible.every((b) => b.querySelector('canvas'));
    }, null, { timeout: 30000 });
  }
  // A long export shows its progress and stops at Cancel, offering nothing.
  let offered = false;
  page.on('download', () => { offered = true; });
  await page.getByRole('button', { name: 'Export as zip', exact: true }).click();
  await page.waitForSelector('#work:not([hidden])');
  await page.getByRole('button', { name: 'Cancel', exact: true }).click();
  await page.waitForFunction(() => document.getElementById('work').hidden && document.getElementById('notice').textContent === 'Cancelled.');
  await page.waitForTimeout(300);
  expect(!offered, 'a cancelled export still offered its zip');
  const canvases = await page.locator('#thumbnails canvas').count();
  expect(canvases < 1000, `${canvases} thumbnail canvases are alive; only those near the view should be`);
  console.log(`  large font: ${pages} pages, ${canvases} canvases alive after scrolling`);
  await context.close();
}

const browser = await chromium.launch({ executablePath: browserPath });
const server = await serve(pageFile);
try {
  const local = await session(browser, `file://${pageFile}`, 'file://', true);
  const served = await session(browser, server.url, 'http://127.0.0.1', true);
  await checks.run('http://127.0.0.1: the policy refuses connections', () => checkNoConnection(served.page, server));
  await checks.run('a folder exports as sticonv export --recursive', () => checkFolder(local.page));
  await checks.run('broken files are refused with sticonv\'s messages', () => checkBrokenFiles(local.page));
  await checks.run('keyboard: arrows step, space plays, Tab reaches every control', () => checkKeyboard(local.page));
  await checks.run('dropped files open', () => checkDrop(local.page));
  await checks.run('axe-core reports no violation', () => checkAccessibility(local.page));
  await checks.run('one file\'s zip imports back as sticonv\'s export does', () => checkSingleFileRoundTrip(browser));
  await checks.run('the 7,108-page font opens and scrolls', () => checkLargeFont(browser));
  await checks.run('no request left the page', async () => {
    const foreign = [...local.foreign, ...served.foreign];
    expect(foreign.length === 0, `requests: ${foreign.join(', ')}`);
    expect(server.asked.every((url) => url === new URL(server.url).pathname), `the server was asked: ${server.asked.join(', ')}`);
  });
} finally {
  await server.close();
  await browser.close();
}
checks.finish();
