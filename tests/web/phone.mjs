// Page tests on a phone: fingers on the touch screen (CDP's
// Input.dispatchTouchEvent), the page's controls by their accessible names,
// and the canvas as shown on the phone brought back to the game's 800 x 600
// for the pixel judges of pixels.mjs.
import assert from 'node:assert/strict';
import { Image, decodePng } from './pixels.mjs';
import { sleep } from './support.mjs';

// Fingers on the touch screen: each down, moved and lifted by its own id;
// each event names the one point that changed, as puppeteer's touchscreen
// sends them.
export class Fingers {
  constructor(g) {
    this.g = g;
    this.down = new Map();
  }
  send(type, id) {
    const p = this.down.get(id);
    return this.g.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: [{ id, x: p.x, y: p.y, radiusX: 6, radiusY: 6, force: 1 }] });
  }
  async put(id, x, y) {
    this.down.set(id, { x, y });
    await this.send('touchStart', id);
  }
  async move(id, x, y) {
    this.down.set(id, { x, y });
    await this.send('touchMove', id);
  }
  async lift(id) {
    await this.send('touchEnd', id);
    this.down.delete(id);
  }
  async cancel() {
    await this.g.cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    this.down.clear();
  }
}

// The middle of a control, in the page's pixels.
export async function centre(g, name) {
  const handle = await g.page.$(`::-p-aria(${name})`);
  assert.ok(handle, `no control named "${name}"`);
  const box = await handle.boundingBox();
  assert.ok(box && box.width >= 40 && box.height >= 40, `"${name}" is not a finger's size: ${JSON.stringify(box)}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

export async function tap(g, name, holdMs = 70) {
  const f = new Fingers(g);
  const { x, y } = await centre(g, name);
  await f.put(9, x, y);
  await sleep(holdMs);
  await f.lift(9);
  await sleep(60);
}

// Each area-average of the picture shown (the canvas's device pixels, 1170
// wide on a phone at scale 3) back at the game's 800 x 600, for the pixel
// judges the other page tests use.
export function toGameSize(img) {
  const out = Buffer.alloc(800 * 600 * 3);
  const sx = img.width / 800, sy = img.height / 600;
  for (let y = 0; y < 600; ++y) {
    const y0 = Math.floor(y * sy), y1 = Math.max(y0 + 1, Math.floor((y + 1) * sy));
    for (let x = 0; x < 800; ++x) {
      const x0 = Math.floor(x * sx), x1 = Math.max(x0 + 1, Math.floor((x + 1) * sx));
      let r = 0, gr = 0, b = 0, n = 0;
      for (let yy = y0; yy < y1; ++yy) {
        for (let xx = x0; xx < x1; ++xx) {
          const i = 3 * (yy * img.width + xx);
          r += img.rgb[i];
          gr += img.rgb[i + 1];
          b += img.rgb[i + 2];
          ++n;
        }
      }
      const o = 3 * (y * 800 + x);
      out[o] = r / n;
      out[o + 1] = gr / n;
      out[o + 2] = b / n;
    }
  }
  return new Image(800, 600, out);
}

// The canvas as shown on the phone, at the game's size.
export async function shot(g, label) {
  const box = await (await g.page.$('#canvas')).boundingBox();
  const png = Buffer.from(await g.page.screenshot({ clip: box, type: 'png' }));
  g.lastShot = { label, png };
  return toGameSize(decodePng(png));
}

// The whole phone screen, kept as an artifact to look at.
export async function screen(g, label) {
  return g.saveShot(`screen-${label}`, Buffer.from(await g.page.screenshot({ type: 'png' })));
}

export async function waitShot(g, label, pred, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const img = await shot(g, label);
    if (pred(img)) return img;
    await sleep(100);
  }
  const file = g.saveShot(`${label}-timeout`);
  assert.fail(`${g.name}: no "${label}" picture in ${seconds} s; the last one is ${file}`);
}

// The match's field: the black wall bands and a lit field between them.
export const showsField = (s) =>
  s.count({ x0: 0, y0: 0, x1: 800, y1: 40 }, (p) => Math.max(p.r, p.g, p.b) <= 20) > 28000 &&
  s.count({ x0: 100, y0: 60, x1: 700, y1: 540 }, (p) => Math.max(p.r, p.g, p.b) > 20) > 200000;

// The human's paddle: the bright blue bar at x 33; its centre's y, or null.
export function paddleY(s) {
  const rows = [];
  for (let y = 50; y < 550; ++y) {
    if (s.count({ x0: 27, y0: y, x1: 40, y1: y + 1 }, (p) => p.b >= 170 && p.r <= 140) >= 2) rows.push(y);
  }
  if (rows.length < 60) return null;
  return (rows[0] + rows[rows.length - 1]) / 2;
}

