// What the page tests share: the site served from a sub-folder, a page that
// fails its test on any page error, console error, unhandled rejection or
// missing file, the sound tap on the page's own audio output, pictures of
// the canvas, and keys.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from './chromium.mjs';
import { decodePng } from './pixels.mjs';

export const siteDir = process.env.ZORVA_WEB_SITE;
export const nofontSiteDir = process.env.ZORVA_WEB_SITE_NOFONT;
export const artifactsDir = process.env.ZORVA_WEB_ARTIFACTS || '/tmp/zorva-web-artifacts';
export const repoRoot = new URL('../..', import.meta.url).pathname;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The bound of a wait for something the page does: a wait ends when its
// condition holds, and a loaded machine (load 40 on 15 cores, a slow phone)
// can delay any picture, state or log line many times over, so no bound is
// shorter than a minute; the seconds a test names are how long it takes on
// a quiet machine.
export const bound = (seconds) => Math.max(seconds, 60);

// Installed before any script of the page (and of its frames): every
// AudioContext made is tapped at its output. A connection to the context's
// destination goes to a gain node instead, which feeds the destination and a
// recorder; so what is recorded is exactly what the page sends out. Also
// reports unhandled rejections to the console, as errors.
function pageHooks() {
  const Real = window.AudioContext || window.webkitAudioContext;
  if (!Real || window.__zorvaAudio) return;
  const realConnect = AudioNode.prototype.connect;
  const taps = new Map();
  const audio = {
    contexts: [],
    // Per context: { ctx, rate, chunks: [{ t, l, r }] } in the context's time.
    taps: [],
    main() {
      return this.taps.reduce((a, b) => (b.chunks.length > (a ? a.chunks.length : -1) ? b : a), null);
    },
    states() {
      return this.taps.map((t) => ({ state: t.ctx.state, rate: t.rate, seconds: t.chunks.length * 4096 / t.rate, peak: this.peak(t) }));
    },
    now() {
      const t = this.main();
      return t ? t.ctx.currentTime : 0;
    },
    // The mono mix (left + right) from t0 to t1 seconds of context time.
    mono(t0, t1, tap = this.main()) {
      if (!tap) return new Float32Array(0);
      const out = [];
      for (const c of tap.chunks) {
        const n = c.l.length, start = c.t;
        if (start + n / tap.rate < t0 || start > t1) continue;
        for (let i = 0; i < n; ++i) {
          const t = start + i / tap.rate;
          if (t >= t0 && t < t1) out.push(c.l[i] + c.r[i]);
        }
      }
      return Float32Array.from(out);
    },
    peak(tap = this.main()) {
      let p = 0;
      if (tap) for (const c of tap.chunks) for (let i = 0; i < c.l.length; ++i) p = Math.max(p, Math.abs(c.l[i]), Math.abs(c.r[i]));
      return p;
    },
    // Root mean square of each channel's level from t0 to t1.
    rms(t0, t1) {
      const tap = this.main();
      if (!tap) return 0;
      let sum = 0, n = 0;
      for (const c of tap.chunks) {
        for (let i = 0; i < c.l.length; ++i) {
          const t = c.t + i / tap.rate;
          if (t < t0 || t >= t1) continue;
          sum += c.l[i] * c.l[i] + c.r[i] * c.r[i];
          n += 2;
        }
      }
      return n ? Math.sqrt(sum / n) : 0;
    },
    // The best normalised correlation of sound (mono samples at the
    // context's rate) with the output starting anywhere from t0 to t1: near
    // 1 where it plays alone, about 0 where it does not play at all.
    match(sound, t0, t1) {
      const tap = this.main();
      if (!tap) return 0;
      const mono = this.mono(t0, t1 + sound.length / tap.rate);
      const n = sound.length;
      let soundEnergy = 0;
      for (const v of sound) soundEnergy += v * v;
      if (mono.length < n || soundEnergy <= 0) return 0;
      let energy = 0;
      for (let i = 0; i < n; ++i) energy += mono[i] * mono[i];
      let best = 0;
      for (let lag = 0; lag + n <= mono.length; ++lag) {
        if (lag > 0) energy += mono[lag + n - 1] ** 2 - mono[lag - 1] ** 2;
        if (energy <= 1e-12) continue;
        let dot = 0;
        for (let i = 0; i < n; ++i) dot += mono[lag + i] * sound[i];
        best = Math.max(best, dot / Math.sqrt(energy * soundEnergy));
      }
      return best;
    },
    clear() {
      for (const t of this.taps) t.chunks.length = 0;
    },
  };
  // The recorder runs on the audio thread (an AudioWorklet), so a busy
  // page cannot make it miss a block; it sends 4096 frames at a time with
  // the context's frame number of the first.
  const recorderCode = `class ZorvaRecorder extends AudioWorkletProcessor {
    constructor() { super(); this.fresh(); }
    fresh() { this.l = new Float32Array(4096); this.r = new Float32Array(4096); this.n = 0; }
    process(inputs) {
      const input = inputs[0] || [], l = input[0], r = input[1] || input[0];
      if (this.n === 0) this.t = currentFrame;
      if (l) { this.l.set(l, this.n); this.r.set(r, this.n); }
      this.n += 128;
      if (this.n === 4096) {
        this.port.postMessage({ t: this.t, l: this.l, r: this.r }, [this.l.buffer, this.r.buffer]);
        this.fresh();
      }
      return true;
    }
  }
  registerProcessor('zorva-recorder', ZorvaRecorder);`;
  const recorderUrl = URL.createObjectURL(new Blob([recorderCode], { type: 'text/javascript' }));
  function tap(ctx) {
    const gain = ctx.createGain();
    realConnect.call(gain, ctx.destination);
    const entry = { ctx, rate: ctx.sampleRate, chunks: [], gain };
    ctx.audioWorklet.addModule(recorderUrl).then(() => {
      const rec = new AudioWorkletNode(ctx, 'zorva-recorder', { channelCount: 2, channelCountMode: 'explicit', outputChannelCount: [2] });
      rec.port.onmessage = (e) => {
        entry.chunks.push({ t: e.data.t / entry.rate, l: e.data.l, r: e.data.r });
        // Ten minutes at most.
        if (entry.chunks.length > (600 * entry.rate) / 4096) entry.chunks.shift();
      };
      realConnect.call(gain, rec);
      realConnect.call(rec, ctx.destination); // its output stays silent
    }, (e) => console.error('the sound tap could not start: ' + e));
    taps.set(ctx, entry);
    audio.taps.push(entry);
    audio.contexts.push(ctx);
  }
  function Hooked(...args) {
    const ctx = new Real(...args);
    tap(ctx);
    return ctx;
  }
  Hooked.prototype = Real.prototype;
  Object.setPrototypeOf(Hooked, Real);
  window.AudioContext = Hooked;
  if (window.webkitAudioContext) window.webkitAudioContext = Hooked;
  AudioNode.prototype.connect = function (dest, ...rest) {
    const entry = dest instanceof AudioDestinationNode ? taps.get(dest.context) : null;
    if (entry && this !== entry.gain) return realConnect.call(this, entry.gain, ...rest);
    return realConnect.call(this, dest, ...rest);
  };
  window.__zorvaAudio = audio;
  window.addEventListener('unhandledrejection', (e) => console.error('unhandled rejection:', String(e.reason && (e.reason.stack || e.reason))));
}

// The game's page: a server for the site, a tab with the hooks, and every
// log line and error seen. parentHtml puts the game in an iframe of a page
// of another origin that the test writes ({GAME} in it is the game's URL).
export class GamePage {
  // server: a server from serve() to share (another tab of the same site),
  // else one of its own made with serveOptions; expectedErrors: patterns of
  // the console errors the test provokes on purpose, kept in g.expected
  // rather than failing it.
  static async open(browser, { site = siteDir, name = 'page', parentHtml = null, startPath = '', viewport = { width: 800, height: 600 }, beforeLoad = null, server = null, serveOptions = {}, expectedErrors = [] } = {}) {
    const g = new GamePage();
    g.name = name;
    g.ownServer = !server;
    g.server = server || await serve(site, parentHtml ? { files: { '/portal/index.html': parentHtml }, ...serveOptions } : serveOptions);
    g.expected = [];
    g.browser = browser;
    g.page = await browser.newPage();
    await g.page.setViewport(viewport);
    g.logs = [];
    g.errors = [];
    g.page.on('console', (m) => {
      const text = m.text();
      g.logs.push(text);
      // The browser asks the host for /favicon.ico by itself.
      const browserOwn = /favicon\.ico$/.test(m.location()?.url || '');
      if (m.type() !== 'error' || browserOwn) return;
      if (expectedErrors.some((re) => re.test(text))) g.expected.push(text);
      else g.errors.push(`console error: ${text}`);
    });
    g.page.on('pageerror', (e) => g.errors.push(`page error: ${e.message || e}`));
    g.page.on('error', (e) => g.errors.push(`page crashed: ${e.message || e}`));
    g.page.on('response', (r) => {
      if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) g.errors.push(`${r.status()} for ${r.url()}`);
    });
    g.page.on('requestfailed', (r) => {
      if (!r.url().endsWith('/favicon.ico')) g.errors.push(`request failed: ${r.url()} ${r.failure()?.errorText}`);
    });
    await g.page.evaluateOnNewDocument(pageHooks);
    if (beforeLoad) await beforeLoad(g.page);
    g.cdp = await g.page.createCDPSession();
    if (parentHtml) {
      // The parent page comes from another origin (localhost against
      // 127.0.0.1), as a portal's page does.
      g.parentUrl = g.server.origin.replace('127.0.0.1', 'localhost') + '/portal/index.html';
      g.server.files['/portal/index.html'] = parentHtml.replace('{GAME}', g.server.url);
      await g.page.goto(g.parentUrl);
      const handle = await g.page.waitForSelector('iframe');
      g.frame = await handle.contentFrame();
    } else {
      await g.page.goto(g.server.url + startPath);
      g.frame = g.page.mainFrame();
    }
    return g;
  }

  async close() {
    await this.page.close().catch(() => {});
    if (this.ownServer) await this.server.close();
  }

  // No page error, console error, unhandled rejection or missing file.
  assertClean() {
    assert.deepEqual(this.errors, [], `${this.name}: errors on the page`);
  }

  // The page's state; looked at without a user activation when asked
  // (before the start gesture, where a look must not count as one).
  state({ gesture = true } = {}) {
    return gesture ? this.frame.evaluate(() => window.zorvaState) : this.evaluateWithoutGesture('window.zorvaState');
  }

  async waitState(want, seconds = 30, { gesture = true } = {}) {
    seconds = bound(seconds);
    const end = Date.now() + seconds * 1000;
    let s;
    while (Date.now() < end) {
      s = await this.state({ gesture }).catch(() => undefined);
      if (s === want) return;
      if (s === 'failed' && want !== 'failed') break;
      await sleep(50);
    }
    assert.fail(`${this.name}: zorvaState is ${s}, not ${want}; errors: ${this.errors.join('; ')}; log: ${this.logs.slice(-8).join(' | ')}`);
  }

  // Waits for the count-th log line that starts with prefix; returns it.
  async waitLog(prefix, { seconds = 20, count = 1 } = {}) {
    seconds = bound(seconds);
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      const seen = this.logs.filter((l) => l.startsWith(prefix));
      if (seen.length >= count) return seen[count - 1];
      await sleep(50);
    }
    assert.fail(`${this.name}: no log line "${prefix}" (${count}) in ${seconds} s; log: ${this.logs.slice(-10).join(' | ')}`);
  }

  // Evaluates in the game's frame as the page itself would, with no user
  // activation (page.evaluate counts as a gesture).
  async evaluateWithoutGesture(expression) {
    const contexts = [];
    const onCreated = (e) => contexts.push(e.context);
    this.cdp.on('Runtime.executionContextCreated', onCreated);
    await this.cdp.send('Runtime.enable');
    this.cdp.off('Runtime.executionContextCreated', onCreated);
    const frameId = this.frame._id;
    const ctx = contexts.find((c) => c.auxData && c.auxData.frameId === frameId && c.auxData.isDefault);
    const r = await this.cdp.send('Runtime.evaluate', {
      expression,
      userGesture: false,
      returnByValue: true,
      awaitPromise: true,
      ...(ctx ? { contextId: ctx.id } : {}),
    });
    await this.cdp.send('Runtime.disable');
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.text + ' ' + (r.exceptionDetails.exception?.description || ''));
    return r.result.value;
  }

  // The start screen's gesture: a click on it.
  async start() {
    await this.waitState('waiting', 60);
    const el = await this.frame.waitForSelector('#start', { visible: true });
    await el.click();
    await this.waitState('running', 10);
  }

  // The canvas as the player sees it, 800 x 600 (the viewport is made that
  // size, so the page scales it 1:1); also saved as an artifact.
  async shot(label) {
    const el = await this.frame.$('#canvas');
    const box = await el.boundingBox();
    assert.ok(box && Math.round(box.width) === 800 && Math.round(box.height) === 600, `${this.name}: canvas shown at ${JSON.stringify(box)}, not 800 x 600`);
    const png = Buffer.from(await this.page.screenshot({ clip: { x: box.x, y: box.y, width: 800, height: 600 }, type: 'png' }));
    this.lastShot = { label, png };
    return decodePng(png);
  }

  saveShot(label, png = this.lastShot?.png) {
    if (!png) return '';
    mkdirSync(artifactsDir, { recursive: true });
    const file = join(artifactsDir, `${this.name}-${label}.png`);
    writeFileSync(file, png);
    return file;
  }

  async waitShot(label, pred, seconds = 10, intervalMs = 100) {
    seconds = bound(seconds);
    const end = Date.now() + seconds * 1000;
    let img = null;
    while (Date.now() < end) {
      img = await this.shot(label);
      if (pred(img)) return img;
      await sleep(intervalMs);
    }
    const file = this.saveShot(`${label}-timeout`);
    assert.fail(`${this.name}: no "${label}" picture in ${seconds} s; the last one is ${file}`);
  }

  // A key held as long as a person holds it.
  async press(key, holdMs = 60) {
    await this.page.keyboard.down(key);
    await sleep(holdMs);
    await this.page.keyboard.up(key);
  }

  // A key whose text is a letter beyond ASCII, as a keyboard layout that has
  // it sends it.
  async typeLetter(letter) {
    const base = { key: letter, text: letter, unmodifiedText: letter };
    await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...base });
    await sleep(40);
    await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: letter });
  }

  audio(fn, ...args) {
    return this.frame.evaluate(fn, ...args);
  }

  // The bytes of a file of the game's file system (the data package or the
  // user's folder), or null; found by its path's end when not absolute.
  async gameFile(path) {
    const b64 = await this.frame.evaluate((path) => {
      const FS = window.Module && window.Module.FS;
      if (!FS) return null;
      let found = null;
      const walk = (dir, depth) => {
        if (found || depth > 6) return;
        let names = [];
        try { names = FS.readdir(dir); } catch { return; }
        for (const n of names) {
          if (n === '.' || n === '..' || found) continue;
          const p = (dir === '/' ? '' : dir) + '/' + n;
          if (['/proc', '/dev', '/tmp'].includes(p)) continue;
          let st;
          try { st = FS.stat(p); } catch { continue; }
          if (FS.isDir(st.mode)) walk(p, depth + 1);
          else if (p.endsWith('/' + path)) found = p;
        }
      };
      if (path.startsWith('/')) found = FS.analyzePath(path).exists ? path : null;
      else walk('/', 0);
      if (!found) return null;
      const bytes = FS.readFile(found);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    }, path);
    return b64 === null ? null : Buffer.from(b64, 'base64');
  }

  // How well the sound file (from the game's data) matches the output
  // between t0 and t1 of context time.
  async soundMatch(file, t0, t1) {
    const bytes = await this.gameFile(file);
    assert.ok(bytes, `${this.name}: no ${file} in the game's files`);
    return this.frame.evaluate(async (b64, t0, t1) => {
      const a = window.__zorvaAudio, tap = a.main();
      const raw = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const off = new OfflineAudioContext(1, 1, tap.rate);
      const buf = await off.decodeAudioData(raw.buffer);
      const mono = new Float32Array(buf.length);
      for (let c = 0; c < buf.numberOfChannels; ++c) {
        const d = buf.getChannelData(c);
        for (let i = 0; i < d.length; ++i) mono[i] += d[i];
      }
      return a.match(mono, t0, t1);
    }, bytes.toString('base64'), t0, t1);
  }
}

// Runs body(game) on a fresh game page, checks that nothing went wrong on
// it, and closes it.
export async function withGame(browser, options, body) {
  const g = await GamePage.open(browser, options);
  try {
    await body(g);
    g.assertClean();
  } catch (e) {
    if (g.lastShot) g.saveShot(`${g.lastShot.label}-last`);
    throw e;
  } finally {
    await g.close();
  }
}

// The value of key in [section] of an INI text.
export function iniValue(text, section, key) {
  let current = '';
  for (let line of text.split('\n')) {
    line = line.replace(/\r$/, '');
    const m = /^\[(.*)\]$/.exec(line);
    if (m) current = m[1];
    else if (current === section && line.startsWith(key + '=')) return line.slice(key.length + 1);
  }
  return undefined;
}

// The width of each text's ink in the game's own font, as the browser
// sets it (for ratios of texts' widths).
export async function inkWidths(g, texts) {
  const bytes = await g.gameFile('Info/fonts/kosmos.otf');
  assert.ok(bytes, 'no kosmos.otf in the data package');
  return g.frame.evaluate(async (b64, texts) => {
    const raw = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const face = new FontFace('ZorvaTestFace', raw.buffer);
    await face.load();
    document.fonts.add(face);
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = '64px ZorvaTestFace';
    return texts.map((t) => {
      const m = ctx.measureText(t);
      return m.actualBoundingBoxLeft + m.actualBoundingBoxRight;
    });
  }, bytes.toString('base64'), texts);
}

// The page's whole recording, both channels, at the context's rate.
export async function recording(g) {
  const r = await g.audio(() => {
    const tap = window.__zorvaAudio.main();
    const n = tap.chunks.reduce((a, c) => a + c.l.length, 0);
    const l = new Float32Array(n), r = new Float32Array(n);
    let at = 0;
    for (const c of tap.chunks) {
      l.set(c.l, at);
      r.set(c.r, at);
      at += c.l.length;
    }
    const b64 = (a) => {
      const bytes = new Uint8Array(a.buffer);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    return { rate: tap.rate, l: b64(l), r: b64(r) };
  });
  const f = (s) => { const b = Buffer.from(s, 'base64'); return new Float32Array(b.buffer, b.byteOffset, b.length / 4); };
  return { rate: r.rate, l: f(r.l), r: f(r.r) };
}

// A 16-bit stereo WAV of the recording, kept as an artifact to listen to.
export function saveWav(rec, name) {
  const n = rec.l.length, buf = Buffer.alloc(44 + n * 4);
  buf.write('RIFF', 0); buf.writeUInt32LE(36 + n * 4, 4); buf.write('WAVEfmt ', 8);
  buf.writeUInt32LE(16, 16); buf.writeUInt16LE(1, 20); buf.writeUInt16LE(2, 22);
  buf.writeUInt32LE(rec.rate, 24); buf.writeUInt32LE(rec.rate * 4, 28); buf.writeUInt16LE(4, 32); buf.writeUInt16LE(16, 34);
  buf.write('data', 36); buf.writeUInt32LE(n * 4, 40);
  const s = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
  for (let i = 0; i < n; ++i) { buf.writeInt16LE(s(rec.l[i]), 44 + 4 * i); buf.writeInt16LE(s(rec.r[i]), 46 + 4 * i); }
  mkdirSync(artifactsDir, { recursive: true });
  writeFileSync(join(artifactsDir, name), buf);
}
