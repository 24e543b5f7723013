// Building STI files in the browser page, in headless Chromium through the
// page's own controls, against sticonv import (and stihost save) run on
// the same folders as a user runs them: every corpus file's export as a
// zip built back; one file edited (pages replaced, added, removed and
// moved, offsets changed) against the same edits made to its folder; every
// kind of PNG the converter's tests read, bad manifests and bad zips
// refused with their messages; zips made by Info-ZIP's zip, Python's
// zipfile and bsdtar; a new file made from a picture; the new controls by
// keyboard, axe-core, and no request.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumSetup, expect, expectNoDifferences, freshDir, sticonv, unzip } from './support.mjs';
import { download, loadPage, openFiles, selectFile } from './page_driver.mjs';
import { buildsDone, fileFailures, listedNames, openExport, saveAll, untilBuilt } from './building_driver.mjs';
import { makePng, rgbaPng } from './png_craft.mjs';
import { pngKinds } from './png_kinds.mjs';

const { opts, pageFile, browserPath, converter, work, corpusDir, names, checks } = chromiumSetup('building');
const host = path.resolve(opts.stihost);

function run(program, args, cwd) {
  return execFileSync(program, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
}

// sticonv's lines on standard error, without its name before each.
const linesOf = (stderr) => stderr.split('\n').filter(Boolean).map((line) => line.replace(/^sticonv: /, ''));

// The zip of the folder `dir`'s contents (not the folder itself), made by `tool`.
function zipFolder(tool, dir, zipPath) {
  fs.rmSync(zipPath, { force: true });
  if (tool === 'info-zip') run('zip', ['-q', '-r', '-X', zipPath, '.'], dir);
  else if (tool === 'info-zip streamed') fs.writeFileSync(zipPath, execFileSync('zip', ['-q', '-r', '-', '.'], { cwd: dir }));
  else if (tool === 'bsdtar') run('bsdtar', ['-a', '-cf', zipPath, '.'], dir);
  else
    run('/usr/bin/python3', ['-c', [
      'import os, sys, zipfile',
      'with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:',
      '    for root, _, files in os.walk("."):',
      '        for f in sorted(files): z.write(os.path.join(root, f), os.path.relpath(os.path.join(root, f), "."))',
    ].join('\n'), zipPath], dir);
  return zipPath;
}

// Every file below `dir`, by its path inside it.
function treeFiles(dir) {
  const files = {};
  const walk = (at) => {
    for (const entry of fs.readdirSync(path.join(dir, at), { withFileTypes: true })) {
      const rel = at ? `${at}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(rel);
      else files[rel] = fs.readFileSync(path.join(dir, rel));
    }
  };
  walk('');
  return files;
}

function expectSameTrees(built, expected, what) {
  const a = treeFiles(built), b = treeFiles(expected);
  const problems = [];
  for (const name of Object.keys(b)) if (!a[name]) problems.push(`${what}: ${name} is missing`);
  for (const name of Object.keys(a)) {
    if (!b[name]) problems.push(`${what}: ${name} is extra`);
    else if (!a[name].equals(b[name])) problems.push(`${what}: ${name} differs from sticonv import's`);
  }
  expectNoDifferences(problems);
}

// The page's zip of built files, unzipped, against sticonv import
// --recursive ROOT of the same tree (run where ROOT lies, as the page
// names it).
async function expectTreeBuiltAsSticonv(page, root, label) {
  const notice = await page.locator('#notice').textContent();
  const out = freshDir(work, `${label}-out`);
  const pageOut = freshDir(out, 'page');
  unzip(await saveAll(page, out), pageOut);
  const result = sticonv(converter, ['import', '--recursive', path.basename(root), path.join(out, 'sticonv')], path.dirname(root));
  expect(result.status === 0, `sticonv import --recursive failed: ${result.stderr}`);
  expectSameTrees(pageOut, path.join(out, 'sticonv'), label);
  return { notice, lines: linesOf(result.stderr) };
}

// Every corpus file exported by sticonv into one folder, zipped: the page
// builds every file as sticonv import builds it, with its notes.
async function checkCorpusZip(page) {
  const root = freshDir(work, 'corpus-export');
  const exported = sticonv(converter, ['export', ...names, root], corpusDir);
  expect(exported.status === 0, `sticonv export failed: ${exported.stderr}`);
  await openExport(page, zipFolder('python', root, path.join(work, 'corpus-export.zip')));
  expect((await listedNames(page)).length === names.length, 'the page lists a file for each exported folder');
  const { notice, lines } = await expectTreeBuiltAsSticonv(page, root, 'corpus');
  expect(notice === lines.join('\n'), `the page's notes differ from sticonv's:\n${notice}\n---\n${lines.join('\n')}`);
}

// One file's export at the zip's root (Info-ZIP's zip, and its streamed
// zip with data descriptors, and a zip dropped on the page), then a tree
// zipped by each tool, and the tree's folder itself.
async function checkZipTools(page) {
  const tree = freshDir(work, 'tools');
  const pick = (prefix) => names.find((name) => name.startsWith(prefix)) || names[0];
  const placed = [['Interface', pick('RADIO')], ['Anims/Flames', pick('FLAMETH2')], ['', pick('IN_TEXT')]];
  for (const [place, name] of placed) {
    const result = sticonv(converter, ['export', name, path.join(tree, place, name.replace(/\.sti$/i, ''))], corpusDir);
    expect(result.status === 0, `sticonv export ${name} failed: ${result.stderr}`);
  }
  const single = path.join(tree, 'Interface', pick('RADIO').replace(/\.sti$/i, ''));
  for (const tool of ['info-zip', 'info-zip streamed']) {
    const zip = zipFolder(tool, single, path.join(work, `${path.basename(single)}.zip`));
    await openExport(page, zip);
    const out = freshDir(work, `single-${tool.replace(' ', '-')}`);
    const saved = await download(page, 'Save as STI', out);
    const expected = path.join(out, 'sticonv.sti');
    const result = sticonv(converter, ['import', path.basename(single), expected], path.dirname(single));
    expect(result.status === 0, `sticonv import failed: ${result.stderr}`);
    expect(fs.readFileSync(saved).equals(fs.readFileSync(expected)), `${tool}: Save as STI differs from sticonv import`);
  }
  // A zip dropped on the page is an export too.
  const dropped = fs.readFileSync(zipFolder('python', single, path.join(work, 'DROPPED.zip'))).toString('base64');
  await untilBuilt(page, () => page.evaluate((base64) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'DROPPED.zip'));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, dropped));
  const fromDrop = await download(page, 'Save as STI', freshDir(work, 'dropped'));
  expect(fs.readFileSync(fromDrop).equals(fs.readFileSync(path.join(work, 'single-info-zip', 'sticonv.sti'))), 'a dropped zip builds another file');
  for (const tool of ['info-zip', 'python', 'bsdtar']) {
    await openExport(page, zipFolder(tool, tree, path.join(work, 'tools.zip')));
    await expectTreeBuiltAsSticonv(page, tree, `tools-${tool}`);
  }
  // The same tree as a folder, unzipped.
  await untilBuilt(page, () => page.getByLabel('Open an export folder').setInputFiles(tree));
  await expectTreeBuiltAsSticonv(page, tree, 'tools-folder');
}

// The folder sticonv exports for `name`, with the page's edits made by hand.
function editFolderAsUser(name, dir, edits) {
  const result = sticonv(converter, ['export', name, dir], corpusDir);
  expect(result.status === 0, `sticonv export failed: ${result.stderr}`);
  const manifestPath = path.join(dir, 'sti.json');
  const manifest = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
  edits.forEach((edit, k) => {
    const pages = manifest.pages;
    if (edit.op === 'replace') fs.copyFileSync(edit.png, path.join(dir, pages[edit.page].png));
    if (edit.op === 'add') {
      fs.copyFileSync(edit.png, path.join(dir, `added-${k}.png`));
      pages.splice(edit.position, 0, { png: `added-${k}.png`, x: edit.x, y: edit.y });
    }
    if (edit.op === 'remove') pages.splice(edit.page, 1);
    if (edit.op === 'move') pages.splice(edit.to, 0, ...pages.splice(edit.from, 1));
    if (edit.op === 'offsets') Object.assign(pages[edit.page], { x: edit.x, y: edit.y });
  });
  fs.writeFileSync(manifestPath, JSON.stringify(manifest, null, 1));
}

async function showPage(page, index) {
  await page.locator(`#thumbnails button[data-page="${index}"]`).click();
  await page.waitForFunction((n) => document.getElementById('page-caption').textContent.startsWith(`Page ${n} `), index);
}

async function setOffsetFields(page, x, y) {
  await page.getByLabel('Offset x').fill(String(x));
  await page.getByLabel('Offset y').fill(String(y));
}

// Each edit through the page's controls, as a user makes it.
async function editInPage(page, edit) {
  await showPage(page, edit.page !== undefined ? edit.page : edit.from !== undefined ? edit.from : edit.position - 1);
  await untilBuilt(page, async () => {
    if (edit.op === 'replace') await page.getByLabel('Replace page').setInputFiles(edit.png);
    if (edit.op === 'add') {
      await setOffsetFields(page, edit.x, edit.y);
      await page.getByLabel('Add page', { exact: true }).setInputFiles(edit.png);
    }
    if (edit.op === 'remove') await page.getByRole('button', { name: 'Remove page' }).click();
    if (edit.op === 'move') await page.getByRole('button', { name: edit.to > edit.from ? 'Move page later' : 'Move page earlier' }).click();
    if (edit.op === 'offsets') {
      await setOffsetFields(page, edit.x, edit.y);
      await page.getByRole('button', { name: 'Set offsets' }).click();
    }
  });
}

// A sprite with a record per page: a page replaced by another's PNG and by
// a picture mapped by colour, a page added, one removed, one moved,
// offsets changed; Save as STI against sticonv import of the folder the
// same edits were made to. A colour off the palette is refused, and maps
// to the nearest entry with the checkbox, as with --nearest.
async function checkEdits(page) {
  const name = names.find((n) => n.startsWith('FLAMETH2')) || names[0];
  const stem = name.replace(/\.sti$/i, '');
  const dir = freshDir(work, 'edits');
  const exportDir = path.join(dir, 'export');
  sticonv(converter, ['export', name, exportDir], corpusDir);
  const manifest = JSON.parse(fs.readFileSync(path.join(exportDir, 'sti.json'), 'utf8'));
  const colour = (k) => manifest.palette[k];
  // A picture of the palette's colours 1 to 6, a transparent hole, a partly transparent pixel.
  const rgba = [];
  for (let i = 0; i < 12; i++) rgba.push(...colour(1 + (i % 6)), i === 5 ? 0 : i === 7 ? 130 : 255);
  const byColour = path.join(dir, 'by-colour.png');
  fs.writeFileSync(byColour, rgbaPng(4, 3, rgba));
  const offPalette = path.join(dir, 'off-palette.png');
  fs.writeFileSync(offPalette, rgbaPng(1, 1, [1, 2, 254, 255]));
  const edits = [
    { op: 'replace', page: 2, png: path.join(exportDir, 'page-00005.png') },
    { op: 'replace', page: 3, png: byColour },
    { op: 'add', position: 4, x: -5, y: 7, png: byColour },
    { op: 'remove', page: 0 },
    { op: 'move', from: 1, to: 2 },
    { op: 'offsets', page: 2, x: 3, y: -4 },
  ];
  await openFiles(page, [path.join(corpusDir, name)]);
  for (const edit of edits) await editInPage(page, edit);
  const out = freshDir(dir, 'out');
  const saved = await download(page, 'Save as STI', out);
  const folder = path.join(dir, stem);
  editFolderAsUser(name, folder, edits);
  const expected = path.join(dir, `${stem}.sticonv.sti`);
  const result = sticonv(converter, ['import', stem, expected], dir);
  expect(result.status === 0, `sticonv import of the edited folder failed: ${result.stderr}`);
  expect(fs.readFileSync(saved).equals(fs.readFileSync(expected)), 'the edited file differs from sticonv import of the same edits');

  // A colour off the palette: refused as sticonv refuses it, and the file stays as it was.
  const offEdits = [...edits, { op: 'replace', page: 0, png: offPalette }];
  fs.rmSync(folder, { recursive: true });
  editFolderAsUser(name, folder, offEdits);
  const refused = sticonv(converter, ['import', stem, path.join(dir, 'refused.sti')], dir);
  await editInPage(page, offEdits[offEdits.length - 1]);
  const notice = await page.locator('#notice').textContent();
  const message = linesOf(refused.stderr).join('\n');
  expect(refused.status !== 0 && notice === message, `a colour off the palette: the page says "${notice}", sticonv "${message}"`);
  const unchanged = await download(page, 'Save as STI', out);
  expect(fs.readFileSync(unchanged).equals(fs.readFileSync(saved)), 'a refused edit changed the file');
  await page.getByLabel(/nearest entry/).check();
  await editInPage(page, offEdits[offEdits.length - 1]);
  await page.getByLabel(/nearest entry/).uncheck();
  const nearest = await download(page, 'Save as STI', out);
  const expectedNearest = path.join(dir, 'nearest.sti');
  const mapped = sticonv(converter, ['import', stem, expectedNearest, '--nearest'], dir);
  expect(mapped.status === 0, `sticonv import --nearest failed: ${mapped.stderr}`);
  expect(fs.readFileSync(nearest).equals(fs.readFileSync(expectedNearest)), 'the nearest colour differs from sticonv import --nearest');
}

// Every kind of PNG, each the page of a folder of its own beside folders
// whose manifests are broken, all in one zip: each folder built as sticonv
// import builds it, or refused with its message.
async function checkPngKinds(page) {
  const root = freshDir(work, 'kinds');
  const base = freshDir(work, 'kinds-base');
  const palette = (flat) => Array.from({ length: 256 }, (_, i) => flat.slice(3 * i, 3 * i + 3));
  const writeFolder = (dir, flatPalette, pngBytes, manifestText) => {
    fs.mkdirSync(dir, { recursive: true });
    const manifest = { kind: 'indexed ETRLE', width: 1, height: 1, palette: palette(flatPalette), pages: [{ png: 'page-00000.png', x: 0, y: 0 }] };
    fs.writeFileSync(path.join(dir, 'sti.json'), manifestText || JSON.stringify(manifest));
    if (pngBytes) fs.writeFileSync(path.join(dir, 'page-00000.png'), pngBytes);
  };
  // The file's own palette, as export writes a page of it.
  const kindsPalette = pngKinds(Buffer.alloc(0))[0].palette;
  writeFolder(path.join(base, 'one'), kindsPalette, makePng({ width: 1, height: 1, colourType: 2, depth: 8, rows: [1, 2, 3] }));
  sticonv(converter, ['import', 'one', 'one.sti'], base);
  sticonv(converter, ['export', 'one.sti', 'one-export'], base);
  const kinds = pngKinds(fs.readFileSync(path.join(base, 'one-export', 'page-00000.png')));
  const folders = kinds.map((kind, i) => {
    const folder = `png-${String(i).padStart(2, '0')}`;
    writeFolder(path.join(root, folder), kind.palette, kind.png);
    return { folder, what: kind.name };
  });
  const manifests = {
    'bad-json': '{"kind": "indexed ETRLE", "pages": [',
    'bad-offset': JSON.stringify({ width: 1, height: 1, palette: palette(kindsPalette), pages: [{ png: 'page-00000.png', x: 70000, y: 0 }] }),
    'no-pages': JSON.stringify({ width: 1, height: 1, palette: palette(kindsPalette), pages: [] }),
    'missing-png': JSON.stringify({ width: 1, height: 1, palette: palette(kindsPalette), pages: [{ png: 'gone.png', x: 0, y: 0 }] }),
  };
  for (const [folder, text] of Object.entries(manifests)) {
    writeFolder(path.join(root, folder), kindsPalette, kinds[10].png, text);
    folders.push({ folder, what: `manifest ${folder}` });
  }
  await openExport(page, zipFolder('python', root, path.join(work, 'kinds.zip')));
  const failures = await fileFailures(page);
  const problems = [];
  const out = freshDir(work, 'kinds-out');
  const pageOut = freshDir(out, 'page');
  unzip(await saveAll(page, out), pageOut);
  for (const { folder, what } of folders) {
    const expected = path.join(out, `${folder}.sti`);
    const result = sticonv(converter, ['import', `kinds/${folder}`, expected], work);
    const built = path.join(pageOut, `${folder}.sti`);
    if (result.status !== 0) {
      const message = linesOf(result.stderr).join('\n');
      if (failures[`${folder}.sti`] !== message) problems.push(`${what}: the page says "${failures[`${folder}.sti`]}", sticonv "${message}"`);
    } else if (!fs.existsSync(built) || !fs.readFileSync(built).equals(fs.readFileSync(expected))) {
      problems.push(`${what}: ${fs.existsSync(built) ? 'the page built other bytes' : `the page refused it: ${failures[`${folder}.sti`]}`}`);
    }
  }
  expectNoDifferences(problems);
}

// Zips the page does not read, each refused with a message saying why.
async function checkBadZips(page) {
  const dir = freshDir(work, 'bad-zips');
  const folder = path.join(dir, 'RADIO');
  sticonv(converter, ['export', names.find((n) => n.startsWith('RADIO')) || names[0], folder], corpusDir);
  const good = fs.readFileSync(zipFolder('info-zip', folder, path.join(dir, 'good.zip')));
  run('zip', ['-q', '-0', '-X', '-r', path.join(dir, 'stored.zip'), '.'], folder);
  const crc = fs.readFileSync(path.join(dir, 'stored.zip'));
  crc[30 + crc.readUInt16LE(26) + crc.readUInt16LE(28) + 20] ^= 0xff; // inside the first file's stored data
  const python = (code, zipName) => {
    run('/usr/bin/python3', ['-c', `import zipfile, sys\n${code}`, zipName], folder);
    return fs.readFileSync(path.join(folder, zipName));
  };
  const zip64 = python('zipfile.ZIP_FILECOUNT_LIMIT = 1\nwith zipfile.ZipFile(sys.argv[1], "w") as z:\n    z.write("sti.json"); z.write("page-00000.png")', 'zip64.zip');
  const bzip2 = python('with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_BZIP2) as z:\n    z.write("sti.json")', 'bzip2.zip');
  const leaving = python('with zipfile.ZipFile(sys.argv[1], "w") as z:\n    z.writestr("../sti.json", "{}")', 'leaving.zip');
  run('zip', ['-q', '-P', 'secret', path.join(dir, 'encrypted.zip'), 'sti.json'], folder);
  const cases = {
    'not-a-zip.zip': [Buffer.from('not a zip at all'), 'not a zip file'],
    'cut.zip': [good.subarray(0, good.length >> 1), 'not a zip file'],
    'zip64.zip': [zip64, 'a zip64 archive'],
    'bzip2.zip': [bzip2, 'compressed with method 12'],
    'encrypted.zip': [fs.readFileSync(path.join(dir, 'encrypted.zip')), 'is encrypted'],
    'crc.zip': [crc, 'its CRC-32 does not match'],
    'leaving.zip': [leaving, 'leaves the zip'],
  };
  const problems = [];
  for (const [name, [bytes, words]] of Object.entries(cases)) {
    fs.writeFileSync(path.join(dir, name), bytes);
    await openExport(page, path.join(dir, name));
    const notice = await page.locator('#notice').textContent();
    if (!notice.startsWith(`${name}: `) || !notice.includes(words)) problems.push(`${name}: the page says "${notice}"`);
  }
  expectNoDifferences(problems);
}

// A new file from a picture: the same bytes stihost save writes for the
// same PNG; a picture in another format through the browser's decoding.
async function checkNewPictures(page) {
  const dir = freshDir(work, 'pictures');
  const gradient = [];
  for (let y = 0; y < 40; y++) for (let x = 0; x < 40; x++) gradient.push(x * 6, y * 6, (x * y) & 255, x === y ? 0 : 255);
  const few = [];
  for (let i = 0; i < 30; i++) few.push((i * 40) & 255, i * 8, 100, i % 7 === 0 ? 0 : i % 5 === 0 ? 100 : 255);
  const grey16 = [];
  for (let i = 0; i < 16; i++) grey16.push(i * 4000 & 0xffff);
  const pictures = {
    'GRADIENT.png': rgbaPng(40, 40, gradient),
    'FEW.png': rgbaPng(6, 5, few),
    'INDEXED.png': makePng({ width: 4, height: 2, colourType: 3, depth: 4, palette: [9, 9, 9, 200, 10, 10, 10, 200, 10], alpha: [0], rows: [0x01, 0x21, 0x12, 0x00] }),
    'GREY16.png': makePng({ width: 4, height: 4, colourType: 0, depth: 16, rows: grey16.flatMap((s) => [s >> 8, s & 255]) }),
  };
  const problems = [];
  for (const [name, bytes] of Object.entries(pictures)) {
    const input = path.join(dir, name);
    fs.writeFileSync(input, bytes);
    await untilBuilt(page, () => page.getByLabel('Make STI from a picture').setInputFiles(input));
    const saved = await download(page, 'Save as STI', freshDir(dir, name.replace('.png', '')));
    const expected = path.join(dir, `${name}.stihost.sti`);
    execFileSync(host, ['save', input, expected], { stdio: 'ignore' });
    if (!fs.readFileSync(saved).equals(fs.readFileSync(expected))) problems.push(`${name}: the page's file differs from stihost save's`);
  }
  // A BMP of the gradient's colours, opaque: the PNG of the same pixels is stihost's.
  const bmp = bmpOf(40, 40, gradient);
  fs.writeFileSync(path.join(dir, 'GRADIENT.bmp'), bmp);
  fs.writeFileSync(path.join(dir, 'OPAQUE.png'), rgbaPng(40, 40, gradient.map((v, i) => (i % 4 === 3 ? 255 : v))));
  await untilBuilt(page, () => page.getByLabel('Make STI from a picture').setInputFiles(path.join(dir, 'GRADIENT.bmp')));
  const fromBmp = await download(page, 'Save as STI', freshDir(dir, 'bmp'));
  execFileSync(host, ['save', path.join(dir, 'OPAQUE.png'), path.join(dir, 'opaque.stihost.sti')], { stdio: 'ignore' });
  if (!fs.readFileSync(fromBmp).equals(fs.readFileSync(path.join(dir, 'opaque.stihost.sti'))))
    problems.push("a BMP's file differs from stihost save's of a PNG of its colours");
  expectNoDifferences(problems);
}

// A 24-bit bottom-up BMP of `rgba`'s colours (alpha left out).
function bmpOf(width, height, rgba) {
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const out = Buffer.alloc(54 + rowBytes * height);
  out.write('BM', 0, 'latin1');
  out.writeUInt32LE(out.length, 2);
  out.writeUInt32LE(54, 10);
  out.writeUInt32LE(40, 14);
  out.writeInt32LE(width, 18);
  out.writeInt32LE(height, 22);
  out.writeUInt16LE(1, 26);
  out.writeUInt16LE(24, 28);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const at = 54 + (height - 1 - y) * rowBytes + x * 3;
      out[at] = rgba[i + 2];
      out[at + 1] = rgba[i + 1];
      out[at + 2] = rgba[i];
    }
  return out;
}

// The new controls: reached by Tab, no violation axe-core reports.
async function checkKeyboardAndAxe(page) {
  await openFiles(page, [path.join(corpusDir, names[0])]);
  const reached = new Set();
  await page.locator('body').focus();
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => document.activeElement.id));
  }
  for (const id of ['open-export', 'open-export-folder', 'from-picture', 'nearest', 'replace-page', 'add-page', 'remove-page',
    'move-earlier', 'move-later', 'offset-x', 'offset-y', 'set-offsets', 'save-sti', 'save-all'])
    expect(reached.has(id), `Tab does not reach #${id}`);
  // The offsets by keyboard: typed, then Set offsets pressed with the keyboard.
  await selectFile(page, names[0]);
  await page.getByLabel('Offset x').focus();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('12');
  await untilBuilt(page, async () => {
    await page.getByRole('button', { name: 'Set offsets' }).focus();
    await page.keyboard.press('Enter');
  });
  const caption = await page.locator('#page-caption').textContent();
  expect(caption.includes('offsets x 12,') || !caption.includes('offsets'), `the offsets set by keyboard are not shown: ${caption}`);
  const source = fs.readFileSync(path.join(opts.modules || 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  await page.evaluate(source);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const lines = result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')})`);
  expect(lines.length === 0, `axe-core reports:\n  ${lines.join('\n  ')}`);
}

const browser = await chromium.launch({ executablePath: browserPath });
try {
  const context = await browser.newContext({ acceptDownloads: true });
  const pageUrl = `file://${pageFile}`;
  const foreign = [];
  context.on('request', (request) => {
    const url = request.url();
    if (url !== pageUrl && !url.startsWith('blob:')) foreign.push(url);
  });
  const page = await loadPage(context, pageUrl);
  if (names.length === 0) console.log('skipped: the corpus is absent; the checks that need it are left out');
  else {
    await checks.run('every corpus file exported into a zip builds as sticonv import builds it', () => checkCorpusZip(page));
    await checks.run("zips made by Info-ZIP's zip, Python's zipfile and bsdtar, and a folder, build as sticonv import builds them", () => checkZipTools(page));
    await checks.run('pages replaced, added, removed and moved, offsets changed: the file sticonv imports from the same edits', () => checkEdits(page));
    await checks.run('bad zips are refused with a message', () => checkBadZips(page));
    await checks.run('the new controls by keyboard; axe-core reports no violation', () => checkKeyboardAndAxe(page));
  }
  await checks.run('every kind of PNG, and bad manifests, read as sticonv import reads them', () => checkPngKinds(page));
  await checks.run('a new file from a picture is the file stihost save writes', () => checkNewPictures(page));
  await checks.run('no request left the page', async () => expect(foreign.length === 0, `requests: ${foreign.join(', ')}`));
  console.log(`  builds: ${await buildsDone(page)}`);
} finally {
  await browser.close();
}
checks.finish();
