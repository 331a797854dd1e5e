// Navigation to the first presented frame, the game's page beside the bare
// SDL2 page, in headless Chromium (bench/web-first-frame runs it).
//   node bench/web/first_frame.mjs SITE BARE_SITE RUNS
//
// Both pages get the same hook before their own scripts: the first WebGL
// draw call, and the first animation frame after it, which is when the
// drawn frame has been presented. Both are read from performance.now(),
// whose origin is the navigation's start. The game's start screen is
// clicked the moment it asks for the gesture. The pages take turns, the
// order swapped every round, each load in a fresh browser context with the
// cache off, after one untimed load of each.
import { serve, withBrowser } from '../../tests/web/chromium.mjs';
import { median, uptime } from './bench.mjs';

const [site, bareSite, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 7);
if (!site || !bareSite || !(runs >= 1)) {
  console.error('usage: node bench/web/first_frame.mjs SITE BARE_SITE [RUNS]');
  process.exit(2);
}

function hook() {
  const t = { draw: null, presented: null, gesture: null };
  window.zorvaBenchFirstFrame = t;
  const wrap = (proto) => {
    for (const name of ['drawArrays', 'drawElements']) {
      const real = proto[name];
      proto[name] = function (...args) {
        if (t.draw === null) {
          t.draw = performance.now();
          requestAnimationFrame(() => { t.presented = performance.now(); });
        }
        return real.apply(this, args);
      };
    }
  };
  wrap(WebGLRenderingContext.prototype);
  if (window.WebGL2RenderingContext) wrap(WebGL2RenderingContext.prototype);
  addEventListener('pointerdown', () => { if (t.gesture === null) t.gesture = performance.now(); }, true);
}

// One load of a page in a fresh context: { presented, draw, asked, gesture,
// logged } in ms from the navigation's start (asked and gesture for the
// game only; logged is the game's own "First frame presented" figure).
async function load(browser, url, game) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await page.setCacheEnabled(false);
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
      const state = await page.waitForFunction(
        () => ['waiting', 'failed'].includes(window.zorvaState) && [window.zorvaState, performance.now()],
        { polling: 5, timeout: 60000 });
      const [what, when] = await state.jsonValue();
      if (what === 'failed') throw new Error(`the game page failed: ${errors.join('; ')}`);
      asked = when;
      await page.mouse.click(400, 300);
    }
    await page.waitForFunction(() => window.zorvaBenchFirstFrame.presented !== null, { polling: 5, timeout: 60000 });
    const t = await page.evaluate(() => window.zorvaBenchFirstFrame);
    if (errors.length) throw new Error(`page errors on ${url}: ${errors.join('; ')}`);
    return { ...t, asked, logged };
  } finally {
    await context.close();
  }
}

const fmt = (ms) => (ms === null || ms === undefined ? '-' : `${ms.toFixed(0)} ms`);

const startLoad = uptime();
const [gameServer, bareServer] = await Promise.all([serve(site), serve(bareSite, { prefix: '/bench/bare/' })]);
try {
  await withBrowser(async (browser) => {
    await load(browser, bareServer.url, false);
    await load(browser, gameServer.url, true);
    const times = { bare: [], game: [] }, gestureWaits = [], afterGesture = [];
    for (let run = 1; run <= runs; ++run) {
      for (const which of run % 2 ? ['bare', 'game'] : ['game', 'bare']) {
        const game = which === 'game';
        const r = await load(browser, game ? gameServer.url : bareServer.url, game);
        times[which].push(r.presented);
        let line = `round ${run}: ${which} first frame presented at ${fmt(r.presented)} (first draw ${fmt(r.draw)})`;
        if (game) {
          gestureWaits.push(r.gesture - r.asked);
          afterGesture.push(r.presented - r.gesture);
          line += `; asked for the gesture at ${fmt(r.asked)}, clicked at ${fmt(r.gesture)};` +
            ` the game's log: ${fmt(r.logged)}`;
        }
        console.log(line);
      }
    }
    const bare = median(times.bare), game = median(times.game);
    console.log(`bare SDL2 page: median ${fmt(bare)} over ${runs} loads`);
    console.log(`game page:      median ${fmt(game)} over ${runs} loads` +
      ` (of which ${fmt(median(afterGesture))} after the click; the click came ${fmt(median(gestureWaits))} after the page asked)`);
    console.log(`game / bare: ${(game / bare).toFixed(2)} (goal: at most 2): ${game <= 2 * bare ? 'met' : 'NOT met'}`);
  });
} finally {
  await Promise.all([gameServer.close(), bareServer.close()]);
  console.log(`load at the start: ${startLoad}`);
  console.log(`load at the end:   ${uptime()}`);
}
