// Navigation to the first presented frame, the game's page beside the bare
// SDL2 page, in headless Chromium (bench/web-first-frame runs it).
//   node bench/web/first_frame.mjs SITE BARE_SITE RUNS [OTHER_SITE...]
//
// Each OTHER_SITE is another build of the game's site (today's main, say),
// measured in the same run the same way as SITE and named by its folder.
//
// Both pages get the same hook before their own scripts: the first WebGL
// draw call, and the first animation frame after it, which is when the
// drawn frame has been presented. Both are read from performance.now(),
// whose origin is the navigation's start. The game's start screen is
// clicked the moment it asks for the gesture (window.zorvaState becomes
// "waiting"). Nothing polls the page: the hook resolves a promise at each of
// these moments, and the benchmark awaits it. The pages take turns, the
// order swapped every round, each load in a fresh browser context with the
// cache off, after one untimed load of each.
//
// The same load with the click a second after the page asked, as a
// player's would come, gives the time from the click to the first frame
// when the page has had that second for what needs no gesture (that load's
// time from the navigation is not a first-frame figure: it includes the
// pause).
//
// A second visit is measured too: a fresh context with the cache on visits
// the game's page, and once its first frame has been presented and the
// browser has had three seconds to keep the compiled program (V8 writes its
// code cache for WebAssembly about two seconds after the program starts),
// visits it again; that second load is timed. Its files
// are served cacheable (Cache-Control: max-age=3600, as a host serves files
// named by their content; the first visits' server says no-store).
import { serve, withBrowser } from '../../tests/web/chromium.mjs';
import { median, sleep, uptime } from './bench.mjs';

const [site, bareSite, runsArg, ...otherSites] = process.argv.slice(2);
const runs = Number(runsArg || 7);
if (!site || !bareSite || !(runs >= 1)) {
  console.error('usage: node bench/web/first_frame.mjs SITE BARE_SITE [RUNS [OTHER_SITE...]]');
  process.exit(2);
}
// Each other site is named by its folder (its checkout's, for a build/web/site).
const otherName = (dir) => {
  const parts = dir.replace(/\/+$/, '').split('/');
  return parts.at(-1) === 'site' && parts.at(-2) === 'web' && parts.at(-3) === 'build' ? parts.at(-4) : parts.at(-1);
};

function hook() {
  const t = { draw: null, presented: null, gesture: null };
  window.zorvaBenchFirstFrame = t;
  let presented, asked;
  window.zorvaBenchPresented = new Promise((resolve) => { presented = resolve; });
  window.zorvaBenchAsked = new Promise((resolve) => { asked = resolve; });
  const wrap = (proto) => {
    for (const name of ['drawArrays', 'drawElements']) {
      const real = proto[name];
      proto[name] = function (...args) {
        if (t.draw === null) {
          t.draw = performance.now();
          requestAnimationFrame(() => {
            t.presented = performance.now();
            presented(t);
          });
        }
        return real.apply(this, args);
      };
    }
  };
  wrap(WebGLRenderingContext.prototype);
  if (window.WebGL2RenderingContext) wrap(WebGL2RenderingContext.prototype);
  addEventListener('pointerdown', () => { if (t.gesture === null) t.gesture = performance.now(); }, true);
  // The game's page says its state in window.zorvaState: heard as it is
  // set, with no polling (a poll is work on the page's main thread).
  let state;
  Object.defineProperty(window, 'zorvaState', {
    configurable: true,
    get: () => state,
    set: (value) => {
      state = value;
      if (value === 'waiting' || value === 'failed') asked([value, performance.now()]);
    },
  });
}

// Settles with what the page's promise named by expression gives, or fails
// after a minute.
const settled = (page, expression) => page.evaluate((name) => Promise.race([
  window[name],
  new Promise((_, reject) => setTimeout(() => reject(new Error(`${name}: nothing after 60 s`)), 60000)),
]), expression);

// One load of a page in a fresh context: { presented, draw, asked, gesture,
// logged } in ms from the navigation's start (asked and gesture for the
// game only; logged is the game's own "First frame presented" figure). The
// game's page is clicked the moment it asks, or pause ms later.
async function load(browser, url, game, { context: shared = null, pause = 0 } = {}) {
  const context = shared || await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await page.setCacheEnabled(!!shared);
    const errors = [];
    let logged = null;
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => {
      const hit = /^First frame presented after (\d+) ms/.exec(m.text());
      if (hit) logged = Number(hit[1]);
    });
    await page.evaluateOnNewDocument(hook);
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    let asked = null;
    if (game) {
      const [what, when] = await settled(page, 'zorvaBenchAsked');
      if (what === 'failed') throw new Error(`the game page failed: ${errors.join('; ')}`);
      asked = when;
      if (pause) await sleep(pause);
      await page.mouse.click(400, 300);
    }
    const t = await settled(page, 'zorvaBenchPresented');
    if (errors.length) throw new Error(`page errors on ${url}: ${errors.join('; ')}`);
    if (shared) await page.close();
    return { ...t, asked, logged };
  } finally {
    if (!shared) await context.close();
  }
}

// A second visit: { presented, ... } of the second of two loads of url in
// one context with the cache on.
async function secondVisit(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    await load(browser, url, true, { context });
    await sleep(3000);
    return await load(browser, url, true, { context });
  } finally {
    await context.close();
  }
}

// A player's pause before the click: the page may use it.
const playerPause = 1000;

const fmt = (ms) => (ms === null || ms === undefined ? '-' : `${ms.toFixed(0)} ms`);

const startLoad = uptime();
const cacheable = { headers: { 'Cache-Control': 'max-age=3600' } };
const games = { game: site };
for (const dir of otherSites) games[otherName(dir)] = dir;
const servers = { bare: await serve(bareSite, { prefix: '/bench/bare/' }) };
for (const [which, dir] of Object.entries(games)) {
  servers[which] = await serve(dir, { prefix: `/${which}/` });
  servers[`${which} cached`] = await serve(dir, { prefix: `/${which}/`, ...cacheable });
}
try {
  await withBrowser(async (browser) => {
    await load(browser, servers.bare.url, false);
    for (const which of Object.keys(games)) await load(browser, servers[which].url, true);
    const pages = ['bare', ...Object.keys(games)];
    const times = {}, seconds = {}, gestureWaits = {}, afterGesture = {}, afterPause = {};
    for (const which of pages) [times[which], seconds[which], gestureWaits[which], afterGesture[which], afterPause[which]] = [[], [], [], [], []];
    for (let run = 1; run <= runs; ++run) {
      for (const which of run % 2 ? pages : [...pages].reverse()) {
        const game = which !== 'bare';
        const r = await load(browser, servers[which].url, game);
        times[which].push(r.presented);
        let line = `round ${run}: ${which} first frame presented at ${fmt(r.presented)} (first draw ${fmt(r.draw)})`;
        if (game) {
          gestureWaits[which].push(r.gesture - r.asked);
          afterGesture[which].push(r.presented - r.gesture);
          line += `; asked for the gesture at ${fmt(r.asked)}, clicked at ${fmt(r.gesture)};` +
            ` the game's log: ${fmt(r.logged)}`;
          const again = await secondVisit(browser, servers[`${which} cached`].url);
          seconds[which].push(again.presented);
          line += `; second visit ${fmt(again.presented)}`;
          const late = await load(browser, servers[which].url, true, { pause: playerPause });
          afterPause[which].push(late.presented - late.gesture);
          line += `; clicked ${playerPause} ms after the page asked: first frame ${fmt(late.presented - late.gesture)} after the click`;
        }
        console.log(line);
      }
    }
    const bare = median(times.bare);
    console.log(`bare SDL2 page: median ${fmt(bare)} over ${runs} loads`);
    for (const which of Object.keys(games)) {
      const name = `${which} page (${games[which]})`;
      const m = median(times[which]);
      console.log(`${name}: median ${fmt(m)} over ${runs} loads` +
        ` (of which ${fmt(median(afterGesture[which]))} after the click; the click came` +
        ` ${fmt(median(gestureWaits[which]))} after the page asked); second visit median ${fmt(median(seconds[which]))};` +
        ` clicked ${playerPause} ms after the page asked, median ${fmt(median(afterPause[which]))} from the click to the first frame`);
      console.log(`  ${which} / bare: ${(m / bare).toFixed(2)} (goal: at most 1.8): ${m <= 1.8 * bare ? 'met' : 'NOT met'};` +
        ` second visit / bare: ${(median(seconds[which]) / bare).toFixed(2)}`);
    }
    for (const which of Object.keys(games).slice(1))
      console.log(`game / ${which}: ${(median(times.game) / median(times[which])).toFixed(2)}`);
  });
} finally {
  await Promise.all(Object.values(servers).map((s) => s.close()));
  console.log(`load at the start: ${startLoad}`);
  console.log(`load at the end:   ${uptime()}`);
}
