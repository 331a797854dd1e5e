// Pictures for the page tests: a PNG reader (8-bit grey, RGB, RGBA and
// palette images, not interlaced: what Chromium's screenshots and the
// project's own pictures are) and the same measures the desktop tests take
// of the game's pictures (tests/e2e/e2e_steps.cpp).
import { inflateSync } from 'node:zlib';

export class Image {
  constructor(width, height, rgb) {
    this.width = width;
    this.height = height;
    this.rgb = rgb; // width * height * 3 bytes
  }
  at(x, y) {
    const i = 3 * (y * this.width + x);
    return { r: this.rgb[i], g: this.rgb[i + 1], b: this.rgb[i + 2] };
  }
  // Pixels inside [x0, x1) x [y0, y1) for which pred holds.
  count({ x0, y0, x1, y1 }, pred) {
    let n = 0;
    for (let y = Math.max(0, y0); y < Math.min(this.height, y1); ++y) {
      for (let x = Math.max(0, x0); x < Math.min(this.width, x1); ++x) if (pred(this.at(x, y))) ++n;
    }
    return n;
  }
}

export function decodePng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0, palette = null;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), kind = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      type = data[9];
      interlace = data[12];
    } else if (kind === 'PLTE') palette = data;
    else if (kind === 'IDAT') idat.push(data);
    else if (kind === 'IEND') break;
    pos += 12 + len;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  if (depth !== 8 || interlace !== 0 || !channels) throw new Error(`PNG kind not read here: depth ${depth} type ${type}`);
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = px.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? px.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0, b = up[i], c = i >= channels ? up[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    if (type === 3) {
      rgb[3 * i] = palette[3 * px[i]];
      rgb[3 * i + 1] = palette[3 * px[i] + 1];
      rgb[3 * i + 2] = palette[3 * px[i] + 2];
    } else if (channels <= 2) {
      rgb.fill(px[i * channels], 3 * i, 3 * i + 3);
    } else {
      rgb[3 * i] = px[i * channels];
      rgb[3 * i + 1] = px[i * channels + 1];
      rgb[3 * i + 2] = px[i * channels + 2];
    }
  }
  return new Image(width, height, rgb);
}

export const isRed = (p) => p.r >= 140 && p.g <= 70 && p.b <= 70;
export const isBlack = (p) => p.r <= 12 && p.g <= 12 && p.b <= 12;
export const isYellow = (p) => p.r >= 200 && p.g >= 200 && p.b <= 80;
export const isWhite = (p) => p.r >= 200 && p.g >= 200 && p.b >= 200;

// Rows of red text inside box, each with its extent, top to bottom.
export function redLines(shot, { x0, y0, x1, y1 } = { x0: 0, y0: 0, x1: 800, y1: 600 }) {
  const lines = [];
  let inLine = false;
  for (let y = y0; y < y1; ++y) {
    let left = x1, right = -1;
    for (let x = x0; x < x1; ++x) {
      if (isRed(shot.at(x, y))) {
        left = Math.min(left, x);
        right = Math.max(right, x);
      }
    }
    if (right >= 0) {
      if (!inLine) lines.push({ top: y, bottom: y, left, right });
      inLine = true;
      const l = lines[lines.length - 1];
      l.bottom = y;
      l.left = Math.min(l.left, left);
      l.right = Math.max(l.right, right);
    } else inLine = false;
  }
  return lines;
}

// The title menu once faded in: bright red text in the middle, nothing of a
// match left at the top.
export function showsMenu(s) {
  return (
    s.count({ x0: 200, y0: 150, x1: 600, y1: 450 }, (p) => p.r >= 200 && p.g < 60 && p.b < 60) > 800 &&
    s.count({ x0: 0, y0: 0, x1: 800, y1: 150 }, (p) => !isBlack(p)) === 0
  );
}

// Pixels of got unlike want by more than tolerance in any channel, and the
// box around them.
export function differingPixels(got, want, tolerance = 24) {
  let off = 0;
  const where = { x0: want.width, y0: want.height, x1: -1, y1: -1 };
  for (let y = 0; y < want.height; ++y) {
    for (let x = 0; x < want.width; ++x) {
      const a = got.at(x, y), b = want.at(x, y);
      if (Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b)) <= tolerance) continue;
      ++off;
      where.x0 = Math.min(where.x0, x);
      where.y0 = Math.min(where.y0, y);
      where.x1 = Math.max(where.x1, x + 1);
      where.y1 = Math.max(where.y1, y + 1);
    }
  }
  return { off, where };
}

// Pixels of box that show the background picture bg (within 10 a channel).
export function backgroundPixels(shot, bg, { x0, y0, x1, y1 }) {
  let n = 0;
  for (let y = Math.max(0, y0); y < Math.min(600, y1); ++y) {
    for (let x = Math.max(0, x0); x < Math.min(800, x1); ++x) {
      const a = shot.at(x, y), b = bg.at(x, y);
      if (Math.abs(a.r - b.r) <= 10 && Math.abs(a.g - b.g) <= 10 && Math.abs(a.b - b.b) <= 10) ++n;
    }
  }
  return n;
}

// The puck's centre: warm pixels that differ from the background, in one
// small cluster; null when there is none.
export function findPuck(shot, bg) {
  let sx = 0, sy = 0, n = 0, x0 = 800, x1 = 0, y0 = 600, y1 = 0;
  for (let y = 50; y < 550; ++y) {
    for (let x = 44; x < 756; ++x) {
      const p = shot.at(x, y), b = bg.at(x, y);
      const warm = p.r >= 200 && p.g >= 110 && p.b <= p.g;
      const changed = Math.abs(p.r - b.r) + Math.abs(p.g - b.g) + Math.abs(p.b - b.b) > 90;
      if (!warm || !changed) continue;
      sx += x;
      sy += y;
      ++n;
      x0 = Math.min(x0, x);
      x1 = Math.max(x1, x);
      y0 = Math.min(y0, y);
      y1 = Math.max(y1, y);
    }
  }
  if (n < 12 || x1 - x0 > 24 || y1 - y0 > 24) return null;
  return { x: sx / n, y: sy / n };
}

// Goal marks on the top band, on the computer's (right) or human's side.
export function goalMarks(shot, rightSide) {
  let n = 0;
  for (let i = 0; i < 8; ++i) {
    const x = rightSide ? 750 - 12 * i : 50 + 12 * i;
    if (shot.count({ x0: x - 2, y0: 30, x1: x + 3, y1: 35 }, (p) => Math.max(p.r, p.g, p.b) >= 120) >= 10) ++n;
  }
  return n;
}

export const showsHandleEntry = (s) => s.count({ x0: 200, y0: 160, x1: 600, y1: 210 }, isYellow) > 300;
export const showsDialog = (s) =>
  s.count({ x0: 300, y0: 290, x1: 500, y1: 322 }, isWhite) > 200 &&
  s.count({ x0: 200, y0: 160, x1: 600, y1: 210 }, isYellow) === 0;
export const showsHighScores = (s) => s.count({ x0: 200, y0: 200, x1: 600, y1: 260 }, isYellow) > 300;
