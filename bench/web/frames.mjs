// Frame times of a real match in the game's page, in headless Chromium,
// against the animation frame interval of a blank page in the same browser
// and the native game's frame time under llvmpipe in the same run
// (bench/web-frames runs it).
//   node bench/web/frames.mjs SITE SECONDS BACKGROUND_PNG [NATIVE_TOOL]
//
// A hook before the page's scripts wraps requestAnimationFrame: while the
// sample runs it keeps each animation frame's timestamp and the moment its
// first callback really ran, and each frame's work, from the callback's
// start to the game's next request. Both gaps count as frame times:
// Chromium stamps a frame whose callbacks ran late with the time it was
// due, so a frame held up on the page's thread shows only in the second. The start
// screen is clicked, Enter chosen on the title menu ("Play" has the focus),
// the human stays idle, and once the puck has left the serve spot the next
// SECONDS are the sample. Nothing is photographed inside it. NATIVE_TOOL is
// zorva-bench-frames, run for as long afterwards.
import { spawn } from 'node:child_process';
import { serve, withBrowser } from '../../tests/web/chromium.mjs';
import {
  canvasPicture, inRally, loadPng, median, quantile, showsMatch, showsMatchEnd, showsMenu, sleep, uptime,
  waitForPicture,
} from './bench.mjs';

const [site, secondsArg, backgroundPng, nativeTool] = process.argv.slice(2);
const seconds = Number(secondsArg);
if (!site || !(seconds > 0) || !backgroundPng) {
  console.error('usage: node bench/web/frames.mjs SITE SECONDS BACKGROUND_PNG [NATIVE_TOOL]');
  process.exit(2);
}
const background = loadPng(backgroundPng);

function hook() {
  const rec = { on: false, stamps: [], starts: [], work: [] };
  window.zorvaBenchFrames = rec;
  const raf = window.requestAnimationFrame.bind(window);
  let started = null;
  window.requestAnimationFrame = function (callback) {
    if (started !== null) {
      if (rec.on) rec.work.push(performance.now() - started);
      started = null;
    }
    return raf((stamp) => {
      started = performance.now();
      // One entry per animation frame, however many callbacks it runs.
      if (rec.on && rec.stamps[rec.stamps.length - 1] !== stamp) {
        rec.stamps.push(stamp);
        rec.starts.push(started);
      }
      callback(stamp);
    });
  };
}

// The animation frame interval (ms) of a blank page, the median gap between
// 3 s of frame timestamps, and how many of its own gaps were over 1.5
// intervals (what the browser drops with no page work at all).
async function frameInterval(browser) {
  const page = await browser.newPage();
  try {
    await page.goto('about:blank');
    const stamps = await page.evaluate(() => new Promise((done) => {
      const seen = [];
      const step = (t) => {
        seen.push(t);
        if (seen.length < 181) requestAnimationFrame(step);
        else done(seen);
      };
      requestAnimationFrame(step);
    }));
    const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
    const interval = median(gaps);
    return { interval, late: gaps.filter((g) => g > 1.5 * interval).length, n: gaps.length };
  } finally {
    await page.close();
  }
}

function figures(values) {
  return { n: values.length, median: median(values), p99: quantile(values, 0.99), max: Math.max(...values) };
}
const row = (what, f) =>
  `${what.padEnd(34)} ${String(f.n).padStart(6)} ${f.median.toFixed(2).padStart(8)} ${f.p99.toFixed(2).padStart(8)}` +
  ` ${f.max.toFixed(2).padStart(8)}`;

async function webMatch(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 800, height: 600 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.evaluateOnNewDocument(hook);
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => ['waiting', 'failed'].includes(window.zorvaState), { timeout: 60000 });
    if ((await page.evaluate(() => window.zorvaState)) === 'failed') throw new Error(`the page failed: ${errors}`);
    await page.mouse.click(400, 300);
    if (!(await waitForPicture(page, showsMenu, 30))) throw new Error('no title menu after the click');
    await sleep(1200);  // the buttons take no keys while they fade in
    await page.keyboard.press('Enter', { delay: 60 });
    if (!(await waitForPicture(page, (img) => showsMatch(img, background), 10))) throw new Error('no match after Enter');
    if (!(await waitForPicture(page, (img) => inRally(img, background), 10, 20))) {
      throw new Error('the puck never left the serve spot');
    }
    const from = Date.now();
    await page.evaluate(() => { window.zorvaBenchFrames.on = true; });
    await sleep(seconds * 1000);
    const rec = await page.evaluate(() => {
      const r = window.zorvaBenchFrames;
      r.on = false;
      return { stamps: r.stamps, starts: r.starts, work: r.work };
    });
    const took = (Date.now() - from) / 1000;
    const ended = showsMatchEnd(await canvasPicture(page));
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    const gaps = (times) => times.slice(1).map((t, i) => t - times[i]);
    return { took, ended, frames: gaps(rec.stamps), runs: gaps(rec.starts), work: rec.work };
  } finally {
    await context.close();
  }
}

// Runs the native tool, passing its output on; its figures from the last
// line.
function nativeRun(tool) {
  return new Promise((done, fail) => {
    const child = spawn(tool, [String(seconds)], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; process.stdout.write(d); });
    child.on('error', fail);
    child.on('close', (code) => {
      const m = /native frame time: (\d+) frames, median ([\d.]+) ms, p99 ([\d.]+) ms, max ([\d.]+) ms/.exec(out);
      if (code !== 0 || !m) return fail(new Error(`${tool} failed (exit ${code})`));
      done({ n: Number(m[1]), median: Number(m[2]), p99: Number(m[3]), max: Number(m[4]) });
    });
  });
}

console.log(`load at the start: ${uptime()}`);
const server = await serve(site);
let web, blank;
try {
  await withBrowser(async (browser) => {
    blank = await frameInterval(browser);
    web = await webMatch(browser, server.url);
  });
} finally {
  await server.close();
}
console.log(`load after the page: ${uptime()}`);
const native = nativeTool ? await nativeRun(nativeTool) : null;

const interval = blank.interval;
const stamped = figures(web.frames), ran = figures(web.runs), work = figures(web.work);
const late = (gaps) => gaps.filter((f) => f > 1.5 * interval).length;
console.log(`page: ${web.took.toFixed(0)} s of a rally; animation frame interval of a blank page ${interval.toFixed(2)} ms` +
  ` (${blank.late} of its ${blank.n} frames over 1.5 intervals)`);
if (web.ended) console.log('page: the match ended inside the window (the handle entry or its dialog shows)');
console.log(`${''.padEnd(34)} ${'frames'.padStart(6)} ${'median'.padStart(8)} ${'p99'.padStart(8)} ${'max'.padStart(8)} (ms)`);
console.log(row('page frame time, timestamps', stamped));
console.log(row('page frame time, callbacks run', ran));
console.log(row('page frame work', work));
if (native) console.log(row('native frame time (llvmpipe)', native));
for (const [what, gaps, f] of [['timestamps', web.frames, stamped], ['callbacks run', web.runs, ran]]) {
  console.log(`page frames by ${what}: longest ${(f.max / interval).toFixed(2)} intervals; ${late(gaps)} of ${f.n}` +
    ' over 1.5 intervals');
}
const over = Math.max(late(web.frames), late(web.runs));
console.log(`goal (no page frame over 1.5 intervals): ${over === 0 ? 'met' : 'NOT met'}`);
if (native) {
  console.log(`page / native median frame time: ${(stamped.median / native.median).toFixed(2)}` +
    ` (the page is held to the animation frame rate; the native game runs unlimited)`);
  console.log(`page frame work / native median frame time: ${(work.median / native.median).toFixed(2)}`);
}
console.log(`load at the end: ${uptime()}`);
