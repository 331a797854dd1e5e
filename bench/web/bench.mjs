// Shared by the web benchmarks: figures, the machine's load, and the game
// page's canvas pictures, judged by the page tests' measures
// (tests/web/pixels.mjs, the desktop tests' rules).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { backgroundPixels, decodePng, findPuck, showsDialog, showsHandleEntry } from '../../tests/web/pixels.mjs';

export { showsMenu } from '../../tests/web/pixels.mjs';
export const loadPng = (path) => decodePng(readFileSync(path));

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The nearest-rank quantile q of values (unsorted).
export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  const rank = Math.min(sorted.length, Math.max(1, Math.ceil(q * sorted.length)));
  return sorted[rank - 1];
}

export const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};

export function uptime() {
  try {
    return execFileSync('uptime', { encoding: 'utf8' }).trim();
  } catch {
    return 'uptime: unavailable';
  }
}

// The canvas's picture, scaled to the game's 800 x 600 (the benchmarks set
// an 800 x 600 viewport, where the page shows it 1:1).
export async function canvasPicture(page) {
  const box = await page.$eval('#canvas', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height, scale: 800 / r.width };
  });
  const png = await page.screenshot({ type: 'png', clip: box, captureBeyondViewport: false });
  return decodePng(Buffer.from(png));
}

// The match screen: the background picture 1:1 over most of the field.
export const showsMatch = (shot, bg) => backgroundPixels(shot, bg, { x0: 0, y0: 50, x1: 800, y1: 550 }) > 300000;
// The rally: the puck has left the serve spot.
export function inRally(shot, bg) {
  const puck = findPuck(shot, bg);
  return !!puck && Math.hypot(puck.x - 400, puck.y - 300) > 4;
}
// The match is over: its handle entry or the "Play Again" dialog shows.
export const showsMatchEnd = (shot) => showsHandleEntry(shot) || showsDialog(shot);

// Takes canvas pictures until pred holds for one (returns it) or the time
// is up (returns null).
export async function waitForPicture(page, pred, seconds, intervalMs = 100) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const img = await canvasPicture(page);
    if (pred(img)) return img;
    await sleep(intervalMs);
  }
  return null;
}
