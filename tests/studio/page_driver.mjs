// Using the page as a user does, through Playwright: its labelled controls,
// its file list, its downloads.
import path from 'node:path';

export async function loadPage(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  return page;
}

// Waits until every listed file has been read and opened (or refused).
export async function waitForFiles(page, count) {
  await page.waitForFunction((n) => {
    const notes = [...document.querySelectorAll('#file-list .file-note')];
    return notes.length === n && notes.every((note) => note.textContent !== 'reading...');
  }, count, { timeout: 120000 });
}

export async function openFiles(page, paths) {
  await page.getByLabel('Open STI files').setInputFiles(paths);
  await waitForFiles(page, paths.length);
}

export async function selectFile(page, name) {
  await page.locator('#file-list button', { hasText: name }).first().click();
  await page.waitForFunction((n) => document.getElementById('file-title').textContent === n, name);
}

export async function shownFacts(page) {
  return page.evaluate(() => ({
    text: document.getElementById('facts').textContent,
    json: document.getElementById('facts-json').textContent,
    error: document.getElementById('file-error').textContent,
  }));
}

// Clicks the button of `label` and saves what it offers into `dir`; gives the path.
export async function download(page, label, dir) {
  const [offered] = await Promise.all([
    page.waitForEvent('download', { timeout: 120000 }),
    page.getByRole('button', { name: label, exact: true }).click(),
  ]);
  const target = path.join(dir, offered.suggestedFilename());
  await offered.saveAs(target);
  await page.waitForFunction(() => document.getElementById('work').hidden);
  return target;
}

export async function notice(page) {
  return page.locator('#notice').textContent();
}
