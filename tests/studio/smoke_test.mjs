// A smoke run of the browser page in Firefox ESR (WebDriver BiDi, through
// puppeteer-core) or WebKitGTK (WebKitWebDriver and MiniBrowser), from
// file://: every corpus file opened, its pages' indices compared with
// sticonv's (through the page's zip), a page PNG and a GIF exported and
// compared; a file built from its export's zip, and with a page replaced,
// against sticonv import. Downloads are caught by a script the test adds to the page
// after it loads: the Blob the page offers is read back as bytes. WebKit
// runs a driver's scripts in a world of their own, which sees the page's
// elements but not its objects: there the script reads the offered link
// back with fetch, which the page's policy forbids, so WebKit runs a copy
// of the page whose policy differs in that alone (connect-src blob:).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Checks, SKIP, compareOutputs, copyCorpus, expect, expectNoDifferences, freshDir, options, sticonv } from './support.mjs';
import { WebDriverSession } from './webdriver_client.mjs';

const opts = options();
const pageFile = path.resolve(opts.page);
const converter = path.resolve(opts.sticonv);
const which = opts.browser;
const work = freshDir(opts.work || os.tmpdir(), which);

const FIREFOX = '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser']
  .find((candidate) => fs.existsSync(candidate));

// Catches what the page offers for download: the Blob behind each link.
const CATCH_DOWNLOADS = `
  window.caught = [];
  const blobs = new Map();
  const make = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob) => { const url = make(blob); blobs.set(url, blob); return url; };
  HTMLAnchorElement.prototype.click = function () {
    if (this.download) window.caught.push({ name: this.download, blob: blobs.get(this.href) });
  };
  new MutationObserver((records) => {
    for (const record of records) for (const node of record.addedNodes)
      if (node.download && !blobs.has(node.href)) window.caught.push({ name: node.download, url: node.href });
  }).observe(document.body, { childList: true });
  window.readCaught = async (index) => {
    const { blob, url } = window.caught[index];
    const bytes = new Uint8Array(await (blob || await (await fetch(url)).blob()).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { name: window.caught[index].name, base64: btoa(text) };
  };`;

async function firefoxDriver() {
  if (!fs.existsSync(FIREFOX)) return null;
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true });
  const page = await browser.newPage();
  return {
    goto: (url) => page.goto(url),
    // An expression, not a function: the page's policy forbids eval, and an
    // expression runs as the driver's own script.
    evaluate: (source, args = []) => page.evaluate(`(async (...args) => { ${source} })(...${JSON.stringify(args)})`),
    setFiles: async (css, paths) => (await page.$(css)).uploadFile(...paths),
    click: (css) => page.click(css),
    close: () => browser.close(),
  };
}

async function webkitDriver() {
  if (!fs.existsSync(WEBKIT_DRIVER) || !MINIBROWSER) return null;
  return WebDriverSession.start(WEBKIT_DRIVER, {
    'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
  });
}

async function waitFor(driver, predicate, what, seconds = 60) {
  for (let i = 0; i < seconds * 10; i++) {
    if (await driver.evaluate(`return Boolean(${predicate});`)) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Clicks `css`, waits for the download it offers, writes it into `dir`.
async function exportBy(driver, css, dir) {
  const before = await driver.evaluate('return window.caught.length;');
  await driver.click(css);
  await waitFor(driver, `window.caught.length > ${before} && document.getElementById('work').hidden`, `the download of ${css}`);
  const { name, base64 } = await driver.evaluate('return window.readCaught(args[0]);', [before]);
  const target = path.join(dir, name);
  fs.writeFileSync(target, Buffer.from(base64, 'base64'));
  return target;
}

const driver = which === 'firefox' ? await firefoxDriver() : await webkitDriver();
if (!driver) {
  console.log(`skipped: ${which} cannot be driven here (browser or driver missing)`);
  process.exit(SKIP);
}
let pageUrl = `file://${pageFile}`;
if (which === 'webkit') {
  const copy = path.join(work, 'sti-studio-reads-blobs.html');
  const text = fs.readFileSync(pageFile, 'utf8');
  fs.writeFileSync(copy, text.replace("connect-src 'none'", 'connect-src blob:'));
  pageUrl = `file://${copy}`;
}
const checks = new Checks();
const corpusDir = freshDir(work, 'corpus');
const names = copyCorpus(opts.corpus, corpusDir);
try {
  await checks.run(`${which}: the page opens from file:// and its codec starts`, async () => {
    await driver.goto(pageUrl);
    await waitFor(driver, `document.body.dataset.ready === 'true'`, 'the codec');
    await driver.evaluate(CATCH_DOWNLOADS);
  });
  await checks.run(`${which}: every corpus file opens; the zip's pages hold sticonv's indices`, async () => {
    expect(names.length > 0, 'the corpus is absent');
    await driver.setFiles('#open-files', names.map((name) => path.join(corpusDir, name)));
    await waitFor(driver, `[...document.querySelectorAll('#file-list .file-note')].filter((n) => n.textContent !== 'reading...').length === ${names.length}`, 'the files');
    const out = freshDir(work, 'zip');
    const zip = await exportBy(driver, '#export-zip', out);
    const expected = path.join(out, 'sticonv');
    sticonv(converter, ['export', ...names, expected], corpusDir);
    expectNoDifferences(compareOutputs([{ kind: 'tree', what: `${which} zip`, page: zip, sticonv: expected }]));
  });
  await checks.run(`${which}: a page PNG and a GIF equal sticonv's`, async () => {
    const name = names.find((n) => n.startsWith('FLAMETH2')) || names[0];
    const stem = name.replace(/\.sti$/i, '');
    await driver.evaluate(`[...document.querySelectorAll('#file-list button')].find((b) => b.firstChild.textContent === args[0]).click();`, [name]);
    await waitFor(driver, `document.getElementById('file-title').textContent === ${JSON.stringify(name)} && document.querySelector('#thumbnails button[data-page="0"]')`, 'the file');
    const out = freshDir(work, 'each');
    const exportDir = path.join(out, 'sticonv');
    sticonv(converter, ['export', name, exportDir], corpusDir);
    const gif = path.join(out, `${stem}-sticonv.gif`);
    sticonv(converter, ['gif', name, gif], corpusDir);
    const cases = [
      { kind: 'png', what: `${which} page PNG`, page: await exportBy(driver, '#export-png', out), sticonv: path.join(exportDir, 'page-00000.png') },
      { kind: 'gif', what: `${which} GIF`, page: await exportBy(driver, '#export-gif', out), sticonv: gif },
    ];
    expectNoDifferences(compareOutputs(cases));
  });
  await checks.run(`${which}: a file built from its export's zip, and again with a page replaced, as sticonv import builds them`, async () => {
    const name = names.find((n) => n.startsWith('RADIO')) || names[0];
    const stem = name.replace(/\.sti$/i, '');
    const out = freshDir(work, 'build');
    const folder = path.join(out, stem);
    sticonv(converter, ['export', name, folder], corpusDir);
    const zip = path.join(out, `${stem}.zip`);
    execFileSync('zip', ['-q', '-r', '-X', zip, '.'], { cwd: folder });
    const built = () => driver.evaluate('return Number(document.body.dataset.builds || 0);');
    const setAndBuild = async (css, file) => {
      const before = await built();
      await driver.setFiles(css, [file]);
      await waitFor(driver, `Number(document.body.dataset.builds || 0) > ${before}`, `the build after ${css}`);
    };
    const expectSaved = async (what) => {
      const saved = await exportBy(driver, '#save-sti', freshDir(out, what));
      const expected = path.join(out, `${what}.sticonv.sti`);
      const result = sticonv(converter, ['import', stem, expected], out);
      expect(result.status === 0 && fs.readFileSync(saved).equals(fs.readFileSync(expected)), `${what}: the page's file differs from sticonv import's`);
    };
    await setAndBuild('#open-export', zip);
    await expectSaved('zip');
    const replacement = path.join(out, 'replacement.png');
    fs.copyFileSync(path.join(folder, 'page-00003.png'), replacement);
    await driver.evaluate(`document.querySelector('#thumbnails button[data-page="1"]').click();`);
    await waitFor(driver, `document.getElementById('page-caption').textContent.startsWith('Page 1 ')`, 'page 1');
    await setAndBuild('#replace-page', replacement);
    fs.copyFileSync(replacement, path.join(folder, 'page-00001.png'));
    await expectSaved('edited');
  });
} finally {
  await driver.close();
}
checks.finish();
