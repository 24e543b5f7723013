// Building files through the page's controls, as a user does: an export
// opened, a build waited for (the page counts each build that ended on its
// body, data-builds), the files built and those refused with their
// messages, the zip of all of them.
import { download } from './page_driver.mjs';

export async function buildsDone(page) {
  return page.evaluate(() => Number(document.body.dataset.builds || 0));
}

// Does `action` and waits for the build it starts to end.
export async function untilBuilt(page, action) {
  const before = await buildsDone(page);
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.builds || 0) > n, before, { timeout: 120000 });
}

export async function openExport(page, zipPath) {
  await untilBuilt(page, () => page.getByLabel('Open an export', { exact: true }).setInputFiles(zipPath));
}

export async function listedNames(page) {
  return page.locator('#file-list button > span:first-child').allTextContents();
}

// Each refused file of the list, by its name, with the message it shows.
export async function fileFailures(page) {
  const failures = {};
  const buttons = page.locator('#file-list button');
  for (let i = 0; i < (await buttons.count()); i++) {
    const button = buttons.nth(i);
    if ((await button.locator('.file-note').textContent()) !== 'refused') continue;
    const name = await button.locator('span').first().textContent();
    await button.click();
    await page.waitForFunction((n) => document.getElementById('file-title').textContent === n, name);
    failures[name] = await page.locator('#file-error').textContent();
  }
  return failures;
}

export function saveAll(page, dir) {
  return download(page, 'Save all as zip', dir);
}
