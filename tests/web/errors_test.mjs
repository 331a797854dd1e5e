// A failure the game reports with a message box, in the page: with the
// title menu's font left out of the data package, the box is drawn in the
// canvas, Enter closes it, and the game ends as it does on the desktop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import { nofontSiteDir, sleep, withGame } from './support.mjs';

const near = (p, c) => Math.abs(p.r - c.r) <= 3 && Math.abs(p.g - c.g) <= 3 && Math.abs(p.b - c.b) <= 3;

// The rows with a run of at least minRun pixels of colour c, and how far
// those rows reach: a filled rectangle, not the odd glyph edge of the shade.
function filledArea(shot, c, minRun) {
  const area = { x0: 1e4, y0: 1e4, x1: -1, y1: -1, pixels: 0 };
  for (let y = 0; y < shot.height; ++y) {
    let first = -1, last = -1, n = 0;
    for (let x = 0; x < shot.width; ++x) {
      if (!near(shot.at(x, y), c)) continue;
      if (first < 0) first = x;
      last = x;
      ++n;
    }
    if (n < minRun) continue;
    area.pixels += n;
    Object.assign(area, { x0: Math.min(area.x0, first), y0: Math.min(area.y0, y), x1: Math.max(area.x1, last + 1), y1: y + 1 });
  }
  return area;
}

// The drawn box's parts, by the colours the desktop's drawn box has.
function drawnBox(shot) {
  const bar = filledArea(shot, { r: 150, g: 28, b: 28 }, 100);
  const ok = filledArea(shot, { r: 72, g: 74, b: 86 }, 30);
  const panel = filledArea(shot, { r: 38, g: 40, b: 48 }, 100);
  return { bar, ok, panel, shown: bar.pixels > 3000 && ok.pixels > 1500 && panel.pixels > 10000 };
}

// Light ink: the box writes in near white.
function ink(shot, { x0, y0, x1, y1 }) {
  let n = 0, left = 1e5, right = -1;
  for (let y = Math.max(0, y0); y < Math.min(shot.height, y1); ++y) {
    for (let x = Math.max(0, x0); x < Math.min(shot.width, x1); ++x) {
      const p = shot.at(x, y);
      if (p.r >= 140 && p.g >= 140 && p.b >= 140) {
        ++n;
        left = Math.min(left, x);
        right = Math.max(right, x);
      }
    }
  }
  return { n, left, right };
}

test('the title font missing: the ERROR box is drawn in the canvas, Enter closes it and the game ends', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'nofont', site: nofontSiteDir }, async (g) => {
      await g.start();
      const shot = await g.waitShot('drawn-box', (i) => drawnBox(i).shown, 20);
      g.saveShot('drawn-box');
      const box = drawnBox(shot);
      const caption = ink(shot, box.bar);
      assert.ok(caption.n > 40, 'no caption in the bar');
      assert.ok(caption.right < (box.bar.x0 + box.bar.x1) / 2, 'the caption is not one short word at the left');
      const body = ink(shot, { x0: box.bar.x0, y0: box.bar.y1, x1: box.bar.x1, y1: box.ok.y0 });
      assert.ok(body.n > 150, 'no message in the box');
      assert.ok(ink(shot, box.ok).n > 15, 'no OK on the button');
      await g.waitLog('Message box: ERROR: Planet_Kosmos font not located');

      // Other keys leave it up.
      await g.press('a');
      await g.press('ArrowUp');
      await sleep(400);
      assert.ok(drawnBox(await g.shot('still-up')).shown, 'closed by a key that is no answer');
      assert.equal(await g.state(), 'running');

      await g.press('Enter');
      await g.waitState('ended', 15);
      await g.waitLog('Shutdown:');
      assert.equal(g.logs.filter((l) => l.startsWith('Message box: ERROR')).length, 1, 'the box was shown more than once');
    });
  });
});
