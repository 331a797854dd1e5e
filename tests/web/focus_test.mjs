// A hidden page stops the game, as a lost window focus does on the desktop:
// with a second tab in front, a rally's time stands still and its sound is
// suspended; shown again, the puck goes on from where it was, with no jump.
// A hidden page cannot be photographed, so the frames the page presents are
// recorded through the screencast.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import { backgroundPixels, decodePng, findPuck, goalMarks, showsMenu } from './pixels.mjs';
import { sleep, withGame } from './support.mjs';

const hiddenSeconds = 3;

// Frames presented while recording, as { t (s, wall clock), png }.
async function record(g) {
  const frames = [];
  const onFrame = ({ data, metadata, sessionId }) => {
    frames.push({ t: metadata.timestamp, png: Buffer.from(data, 'base64') });
    g.cdp.send('Page.screencastFrameAck', { sessionId }).catch(() => {});
  };
  g.cdp.on('Page.screencastFrame', onFrame);
  await g.cdp.send('Page.startScreencast', { format: 'png', maxWidth: 800, maxHeight: 600, everyNthFrame: 1 });
  return {
    frames,
    async stop() {
      await g.cdp.send('Page.stopScreencast').catch(() => {});
      g.cdp.off('Page.screencastFrame', onFrame);
    },
  };
}

const rec0 = (frames) => frames[frames.length - 1].png;
const puckIn = (f, bg) => {
  const img = decodePng(f.png);
  return img.width === 800 && img.height === 600 ? { puck: findPuck(img, bg), goals: goalMarks(img, true) + goalMarks(img, false), img } : null;
};

// One hide and show in a rally. Returns null when a goal fell meanwhile
// (the serve moves the puck, so nothing is measured), else what was seen.
async function hideAndShow(g, browser, bg) {
  // A rally: the puck away from the serve.
  await g.waitShot('rally', (i) => {
    const p = findPuck(i, bg);
    return p && Math.hypot(p.x - 400, p.y - 300) > 40;
  }, 60, 30);
  const rec = await record(g);
  // Hide only once the recording holds a few frames of the rally: on a
  // loaded machine the screencast can take a while to start. A puck that
  // is gone meanwhile has scored.
  const withPuck = () => rec.frames.slice(-8).filter((f) => puckIn(f, bg)?.puck).length;
  for (const until = Date.now() + 5000; Date.now() < until && withPuck() < 3;) await sleep(200);
  if (withPuck() < 3) {
    await rec.stop();
    assert.ok(rec.frames.length >= 3, `the screencast sent only ${rec.frames.length} frames in 5 s`);
    return null;
  }
  const other = await browser.newPage();
  const hiddenAt = Date.now() / 1000;
  await other.bringToFront();
  const vis = await g.frame.evaluate(() => document.visibilityState);
  assert.equal(vis, 'hidden', 'the game\'s page is not hidden behind the second tab');
  await sleep(800);
  const whileHidden = await g.audio(() => window.__zorvaAudio.states().map((s) => s.state));
  await sleep(hiddenSeconds * 1000 - 800);
  const shownAt = Date.now() / 1000;
  await g.page.bringToFront();
  await other.close();
  await sleep(1700);
  await rec.stop();
  const afterStates = await g.audio(() => window.__zorvaAudio.states().map((s) => s.state));

  const pre = rec.frames.filter((f) => f.t < hiddenAt).slice(-8).map((f) => ({ t: f.t, png: f.png, ...puckIn(f, bg) })).filter((f) => f.puck);
  // The first frames once shown. On a loaded machine the screencast can
  // take a while to send frames again, so they are looked for in 1.5 s;
  // each is judged by the time it came at.
  const post = rec.frames.filter((f) => f.t > shownAt && f.t < shownAt + 1.5).slice(0, 8).map((f) => ({ t: f.t, png: f.png, ...puckIn(f, bg) }));
  assert.ok(pre.length >= 3, `only ${pre.length} frames with the puck before the page was hidden`);
  assert.ok(post.length >= 3, `only ${post.length} frames in the 1.5 s after the page was shown`);
  if (post.some((f) => f.goals !== pre[pre.length - 1].goals)) return null;
  return { pre, post, hiddenAt, shownAt, whileHidden, afterStates };
}

test('a hidden page stops time in a rally; shown again, it resumes without a jump', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'focus' }, async (g) => {
      await g.start();
      const bg = decodePng(await g.gameFile('Info/bg.png'));
      await g.waitShot('menu', showsMenu, 20);
      await sleep(1200);
      await g.press('Enter');
      await g.waitShot('match', (i) => backgroundPixels(i, bg, { x0: 0, y0: 50, x1: 800, y1: 550 }) > 300000, 10);

      let seen = null;
      for (let attempt = 1; attempt <= 3 && !seen; ++attempt) {
        seen = await hideAndShow(g, browser, bg);
        if (!seen) console.log(`a goal fell while the page was hidden or just after; trying again (${attempt} of 3)`);
      }
      assert.ok(seen, 'a goal fell in each of three tries');
      const { pre, post, hiddenAt, shownAt, whileHidden, afterStates } = seen;
      assert.ok(whileHidden.length > 0 && whileHidden.every((s) => s !== 'running'), `sound runs while hidden: ${whileHidden}`);
      assert.ok(afterStates.some((s) => s === 'running'), `no sound after the page was shown again: ${afterStates}`);

      // The puck's speed before, from the last frames; it may speed up a
      // little at a paddle, and it turns at the rails.
      let speed = 0;
      for (let i = 1; i < pre.length; ++i) {
        const dt = pre[i].t - pre[i - 1].t;
        if (dt > 0.005) speed = Math.max(speed, Math.hypot(pre[i].puck.x - pre[i - 1].puck.x, pre[i].puck.y - pre[i - 1].puck.y) / dt);
      }
      assert.ok(speed > 20, `the puck was not moving before (${speed.toFixed(0)} px/s)`);
      const last = pre[pre.length - 1];
      g.saveShot('before-hidden', rec0(pre));
      g.saveShot('shown-again', post[0].png);
      for (const f of post) {
        if (!f.img) continue;
        assert.ok(f.puck, `no puck ${(f.t - shownAt).toFixed(2)} s after the page was shown`);
        const visible = (hiddenAt - last.t) + (f.t - shownAt) + 1 / 30;
        const moved = Math.hypot(f.puck.x - last.puck.x, f.puck.y - last.puck.y);
        const allowed = 1.5 * speed * visible + 8;
        assert.ok(moved <= allowed,
          `the puck jumped ${moved.toFixed(0)} px in ${visible.toFixed(2)} s of visible time (${speed.toFixed(0)} px/s allows ${allowed.toFixed(0)})`);
      }
      console.log(`hidden ${(shownAt - hiddenAt).toFixed(1)} s; puck ${speed.toFixed(0)} px/s; ` +
        `moved ${post.filter((f) => f.puck).map((f) => Math.hypot(f.puck.x - last.puck.x, f.puck.y - last.puck.y).toFixed(0)).join(', ')} px after`);
    });
  });
});
