// The page at the browser's frame rate: a short press of Down moves the
// human's paddle as far as the rules give at every frame rate, and as far as
// in the desktop game (tests/e2e/frame_rate_test.cpp). The time the game saw
// the key held comes from the page itself: a hook stamps each animation
// frame (the game's frame loop runs one per animation frame) and each key
// event, so a loaded machine that delays the keys changes what is expected,
// not whether the test passes. The paddle's pictures are taken paused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import { backgroundPixels, decodePng, findPuck, goalMarks, showsMenu } from './pixels.mjs';
import { sleep, withGame } from './support.mjs';

const kSteer = 350; // px/s while a key is held

// How far a paddle let go at kSteer px/s glides in t seconds: its speed
// falls as 0.97^(400 t) down to 0.1 px/s, then stays there.
function glide(t) {
  const k = 400 * Math.log(1 / 0.97), toFloor = Math.log(kSteer / 0.1) / k;
  if (t <= toFloor) return (kSteer * -Math.expm1(-k * t)) / k;
  return (kSteer - 0.1) / k + 0.1 * (t - toFloor);
}

// Stamps, in performance.now() seconds, the first animation-frame callback
// of each frame and every key event the page gets.
function stampHooks() {
  const real = window.requestAnimationFrame.bind(window);
  const frames = [], keys = [];
  let last = -1;
  window.__zorvaStamps = { frames, keys };
  window.requestAnimationFrame = (cb) => real((ts) => {
    if (ts !== last) {
      last = ts;
      frames.push(performance.now() / 1000);
    }
    cb(ts);
  });
  for (const type of ['keydown', 'keyup']) {
    window.addEventListener(type, (e) => {
      if (!e.repeat) keys.push({ down: type === 'keydown', key: e.key, t: performance.now() / 1000 });
    }, true);
  }
}

// The stamps, with the frame in which each key event came: the first frame
// stamped after it.
async function stamps(g) {
  const s = await g.frame.evaluate(() => ({ frames: window.__zorvaStamps.frames.slice(), keys: window.__zorvaStamps.keys.slice() }));
  for (const k of s.keys) {
    k.frame = s.frames.findIndex((t) => t > k.t);
    if (k.frame < 0) k.frame = s.frames.length;
  }
  return s;
}

// The left paddle's centre row: the middle of the rows whose paddle columns
// show its white core (a hit's popup drawn over it may hide some), when they
// span about a paddle's height.
function leftPaddleCentre(shot) {
  const core = (p) => p.r >= 150 && p.g >= 200 && p.b >= 200;
  let top = -1, bottom = -1, rows = 0;
  for (let y = 50; y < 550; ++y) {
    if (shot.count({ x0: 25, y0: y, x1: 42, y1: y + 1 }, core) < 3) continue;
    if (top < 0) top = y;
    bottom = y;
    ++rows;
  }
  const span = bottom - top + 1;
  return top >= 0 && span >= 80 && span <= 96 && rows >= 60 ? (top + bottom + 1) / 2 : null;
}

async function waitFor(pred, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await pred()) return true;
    await sleep(20);
  }
  return false;
}

test('a short press of Down moves the paddle as far as the rules give, as in the desktop game', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'frame-rate', beforeLoad: (page) => page.evaluateOnNewDocument(stampHooks) }, async (g) => {
      await g.start();
      const bg = decodePng(await g.gameFile('Info/bg.png'));
      await g.waitShot('menu', showsMenu, 20);
      await sleep(1200); // the buttons take no keys while they fade in
      await g.press('Enter');
      await g.waitShot('match', (i) => backgroundPixels(i, bg, { x0: 0, y0: 50, x1: 800, y1: 550 }) > 300000, 10);

      // Pause, and wait until the page has seen it and run a few frames more.
      const pressPause = async () => {
        const seen = (await stamps(g)).keys.length;
        await g.press('Pause');
        assert.ok(await waitFor(async () => {
          const s = await stamps(g);
          const e = s.keys.slice(seen).find((k) => k.down && k.key === 'Pause');
          return e && s.frames.length > e.frame + 3;
        }, 30), 'the page did not see Pause');
      };
      // Whether the game stands paused: two pictures a moment apart show the
      // puck at one place. The first picture is returned with it.
      const stillPuck = async (label) => {
        for (let i = 0; i < 5; ++i) {
          const a = await g.shot(`${label}-1`);
          await sleep(300);
          const b = await g.shot(`${label}-2`);
          const pa = findPuck(a, bg), pb = findPuck(b, bg);
          if (pa && pb) return { paused: Math.hypot(pa.x - pb.x, pa.y - pb.y) <= 0.5, shot: a };
        }
        return { paused: false, shot: null };
      };

      // Measured while the puck is on the computer's side, about 1.5 s
      // of an early rally's play from the human's goal either way; should a
      // goal come first all the same, the next rally is tried.
      let paused = false;
      for (let attempt = 0; attempt < 10; ++attempt) {
        if (paused) await pressPause();
        paused = false;
        await g.waitShot('rally', (i) => {
          const p = findPuck(i, bg);
          return p && p.x > 450 && p.x < 745;
        }, 90, 20);
        await pressPause();
        const before = await stillPuck('before');
        paused = before.paused;
        const from = before.shot && leftPaddleCentre(before.shot);
        if (!paused || from === null) continue; // a goal came first (Pause does nothing then)
        const goals = goalMarks(before.shot, false) + goalMarks(before.shot, true);
        const start = (await stamps(g)).keys.length;
        await g.page.keyboard.down('ArrowDown');
        await pressPause();
        await sleep(100);
        await g.page.keyboard.up('ArrowDown');
        // A second of the page's frames after the release, then Pause.
        assert.ok(await waitFor(async () => {
          const s = await stamps(g);
          const up = s.keys.slice(start).find((k) => !k.down && k.key === 'ArrowDown');
          return up && up.frame < s.frames.length && s.frames[s.frames.length - 1] - s.frames[up.frame] > 1.0;
        }, 60), 'the page did not see the release, or ran no frames');
        await pressPause();
        const after = await stillPuck('after');
        paused = after.paused;
        const to = after.shot && leftPaddleCentre(after.shot);
        if (!paused || to === null || goalMarks(after.shot, false) + goalMarks(after.shot, true) !== goals) continue;

        const s = await stamps(g);
        const keys = s.keys.slice(start);
        const go = keys.find((k) => k.down && k.key === 'Pause');
        const up = keys.find((k) => !k.down && k.key === 'ArrowDown');
        const stop = keys.filter((k) => k.down && k.key === 'Pause')[1];
        assert.ok(go && up && stop && up.frame > go.frame && stop.frame > up.frame && go.frame >= 1);
        // Frame n moves by the time since frame n - 1: driven from the frame
        // before the one that ended the pause to the frame before the
        // key-up's, then gliding until the frame before the paused one.
        const held = s.frames[up.frame - 1] - s.frames[go.frame - 1];
        const glideTime = s.frames[stop.frame - 1] - s.frames[up.frame - 1];
        const fps = (stop.frame - go.frame) / (s.frames[stop.frame] - s.frames[go.frame]);
        const moved = to - from;
        const expected = kSteer * held + glide(glideTime);
        const asIf100ms = moved - kSteer * (held - 0.1);
        console.log(`${fps.toFixed(0)} frames a second; Down held ${(held * 1000).toFixed(1)} ms as the page saw it; ` +
          `moved ${moved.toFixed(1)} px (expected ${expected.toFixed(1)}); a 100 ms press: ${asIf100ms.toFixed(1)} px ` +
          `(rules: ${(kSteer * 0.1 + glide(glideTime)).toFixed(1)})`);
        // The drawn position is rounded down to whole pixels, and which frame
        // took each key is known from outside the game only to a frame: the
        // start and the end of the drive may each be off by one of the frames
        // beside them (on a loaded machine a single frame can be several
        // times the others; the pause's end barely moves the paddle).
        const beside = (k) => Math.max(s.frames[k.frame] - s.frames[k.frame - 1],
          k.frame + 1 < s.frames.length ? s.frames[k.frame + 1] - s.frames[k.frame] : 0);
        assert.ok(Math.abs(moved - expected) <= 0.05 * expected + kSteer * (beside(go) + beside(up)) + 1,
          `moved ${moved.toFixed(1)} px, expected ${expected.toFixed(1)} (held ${(held * 1000).toFixed(1)} ms, ${fps.toFixed(0)} frames a second)`);
        g.assertClean();
        return;
      }
      assert.fail('every rally tried ended in a goal before the measurement did');
    });
  });
});
