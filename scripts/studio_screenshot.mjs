// Makes docs/sti-studio.png: the browser page in headless Chromium with a
// sprite of eight frames (a ball rolling along, each frame at its own
// offsets) that this script draws and sticonv builds, shown at page 3.
//   node scripts/studio_screenshot.mjs [PAGE.html] [STICONV]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const page = path.resolve(process.argv[2] || path.join(root, 'dist/native/sti-studio.html'));
const converter = path.resolve(process.argv[3] || path.join(root, 'dist/native/sticonv'));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-shot-'));

// Eight 24 x 24 frames of a two-coloured ball turning, moving right by 6
// pixels a frame, on index 0 (transparent); a ninth page left empty.
const DRAW = String.raw`
import json, math, sys
from PIL import Image
out = sys.argv[1]
palette = [0, 0, 0] * 256
palette[3:12] = [200, 40, 40, 250, 220, 90, 40, 30, 30]
pages = []
for f in range(8):
    im = Image.new('P', (24, 24), 0)
    im.putpalette(palette)
    for y in range(24):
        for x in range(24):
            dx, dy = x - 11.5, y - 11.5
            r = math.hypot(dx, dy)
            if r <= 11:
                a = (math.atan2(dy, dx) + f * math.pi / 4) % (2 * math.pi)
                im.putpixel((x, y), 3 if r > 10 else (1 if a < math.pi else 2))
    im.save(f'{out}/page-{f:05d}.png', transparency=0)
    pages.append({'png': f'page-{f:05d}.png', 'width': 24, 'height': 24, 'x': f * 6 - 30, 'y': -24})
pages.append({'png': None, 'width': 0, 'height': 0, 'x': 0, 'y': 0})
palette_rows = [palette[i:i + 3] for i in range(0, 768, 3)]
json.dump({'kind': 'indexed ETRLE', 'file': 'BALL.STI', 'width': 640, 'height': 480,
           'palette': palette_rows, 'pages': pages}, open(f'{out}/sti.json', 'w'), indent=2)
`;
const frames = path.join(work, 'ball');
fs.mkdirSync(frames);
execFileSync('/usr/bin/python3', ['-c', DRAW, frames]);
const sprite = path.join(work, 'BALL.STI');
execFileSync(converter, ['import', frames, sprite]);

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
try {
  const tab = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  await tab.goto(`file://${page}`);
  await tab.waitForSelector('body[data-ready="true"]');
  await tab.getByLabel('Open STI files').setInputFiles([sprite]);
  await tab.waitForSelector('#thumbnails[data-ready="9"]');
  await tab.locator('#zoom').fill('6');
  await tab.locator('#thumbnails button[data-page="3"]').click();
  await tab.waitForFunction(() => document.getElementById('page-caption').textContent.startsWith('Page 3 '));
  await tab.waitForFunction(() => document.querySelectorAll('#thumbnails canvas').length === 8);
  await tab.screenshot({ path: path.join(root, 'docs/sti-studio.png'), fullPage: true });
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
