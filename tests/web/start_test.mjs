// The page as a player meets it: the start screen, silent until the
// gesture; the title menu as the Linux build draws it, with its music;
// Escape and the ended screen, with the log kept in the browser's storage;
// and the plain-words message under file://.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';
import { withBrowser } from './chromium.mjs';
import { differingPixels, redLines, showsMenu } from './pixels.mjs';
import { linuxTitleMenu } from './linux_game.mjs';
import { siteDir, sleep, withGame } from './support.mjs';

const visible = (frame, sel) =>
  frame.evaluate((sel) => {
    const e = document.querySelector(sel);
    if (!e) return false;
    const s = getComputedStyle(e), r = e.getBoundingClientRect();
    return s.display !== 'none' && s.visibility !== 'hidden' && Number(s.opacity) > 0 && r.width > 0 && r.height > 0;
  }, sel);

test('start screen: nothing plays before the gesture; then the title menu looks as on Linux and its music plays', async () => {
  const want = await linuxTitleMenu();
  // The browser's own autoplay policy: sound only after a gesture.
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'start' }, async (g) => {
      // Everything before the gesture is looked at through CDP without a
      // user activation (puppeteer's evaluate would give the page one).
      await g.waitState('waiting', 60, { gesture: false });
      await sleep(1500);
      const before = await g.evaluateWithoutGesture(`(() => {
        const e = document.querySelector('#start'), s = e && getComputedStyle(e), r = e && e.getBoundingClientRect();
        return {
          start: !!e && s.display !== 'none' && s.visibility !== 'hidden' && r.width > 0 && r.height > 0,
          text: e ? e.textContent : '',
          states: window.__zorvaAudio ? window.__zorvaAudio.states() : [],
          state: window.zorvaState,
          activation: navigator.userActivation.hasBeenActive,
        };
      })()`);
      assert.ok(before.start, 'no start screen');
      assert.match(before.text, /click or press a key to play/i);
      // No context runs, nothing has come out, and the game has not started.
      assert.equal(before.activation, false, 'the look itself gave the page a user activation');
      assert.equal(before.state, 'waiting');
      for (const c of before.states) {
        assert.notEqual(c.state, 'running', 'an audio context runs before the gesture');
        assert.equal(c.peak, 0, 'sound came out before the gesture');
      }
      assert.ok(!g.logs.some((l) => l.startsWith('First frame presented')), 'the game presented a frame before the gesture');

      await g.start();
      await g.waitLog('First frame presented');
      const menu = await g.waitShot('menu', showsMenu, 20);
      await sleep(1500); // the buttons settle
      const got = await g.shot('settled-menu');
      // The three lines stand where they stand on Linux, to the pixel, and
      // at most 0.5 % of the pixels differ by more than 24 in a channel:
      // the rule the Windows build is held to against the Linux build.
      g.saveShot('linux-menu', want.png);
      const lines = redLines(got), linuxLines = redLines(want);
      assert.equal(lines.length, 3, `the menu shows ${lines.length} lines of red text; see ${g.saveShot('settled-menu')}`);
      assert.deepEqual(lines, linuxLines, `the lines stand elsewhere than on Linux; see ${g.saveShot('settled-menu')}`);
      const { off, where } = differingPixels(got, want, 24);
      console.log(`title menu against the Linux build's: ${off} of 480000 pixels differ by more than 24`);
      assert.ok(off <= (800 * 600) / 200, `${off} pixels unlike the Linux build's within ${JSON.stringify(where)}; see ${g.saveShot('settled-menu')}`);
      assert.ok(menu);

      // The title music, at the page's own output, over two seconds.
      const t = await g.audio(() => window.__zorvaAudio.now());
      await sleep(2500);
      const states = await g.audio(() => window.__zorvaAudio.states());
      assert.ok(states.some((s) => s.state === 'running'), `no running audio context: ${JSON.stringify(states)}`);
      const rms = await g.audio((t) => window.__zorvaAudio.rms(t, t + 2), t);
      console.log(`title music: RMS ${rms.toFixed(4)} over 2 s`);
      assert.ok(rms > 0.01, `the title music is not heard (RMS ${rms})`);
    });
  });
});

// Every context asked of the game's canvas: its type, its attributes, the
// page's state at the time, and which of the contexts handed out it was.
function recordCanvasContexts() {
  const real = HTMLCanvasElement.prototype.getContext;
  const seen = [];
  window.__zorvaContexts = [];
  HTMLCanvasElement.prototype.getContext = function (type, attributes) {
    const context = real.call(this, type, attributes);
    if (this.id === 'canvas') {
      if (context && !seen.includes(context)) seen.push(context);
      window.__zorvaContexts.push({ type, attributes: JSON.stringify(attributes), state: window.zorvaState, which: seen.indexOf(context) });
    }
    return context;
  };
}

test('the WebGL context made while the page waits for the gesture is the one the game then asks for, with its attributes', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'early-context', beforeLoad: (page) => page.evaluateOnNewDocument(recordCanvasContexts) }, async (g) => {
      await g.waitState('waiting', 60, { gesture: false });
      const end = Date.now() + 20000;
      while (!(await g.evaluateWithoutGesture('window.__zorvaContexts.length')) && Date.now() < end) await sleep(50);
      await g.start();
      await g.waitLog('First frame presented');
      const { calls, made } = await g.frame.evaluate(() => ({
        calls: window.__zorvaContexts.slice(),
        made: document.getElementById('canvas').getContext('webgl').getContextAttributes(),
      }));
      assert.ok(calls.length >= 2, `the canvas was asked for ${calls.length} contexts, not the page's and the game's: ${JSON.stringify(calls)}`);
      assert.equal(calls[0].state, 'waiting', `the first context was asked for in the state ${calls[0].state}`);
      assert.ok(calls.some((c) => c.state === 'running'), `the game asked for no context: ${JSON.stringify(calls)}`);
      for (const c of calls) {
        assert.equal(c.type, 'webgl');
        assert.equal(c.attributes, calls[0].attributes, 'the page made its context with other attributes than the game asks for');
        assert.equal(c.which, 0, 'the canvas handed out a second context');
      }
      const asked = JSON.parse(calls[0].attributes);
      for (const key of ['alpha', 'depth', 'stencil', 'antialias']) assert.equal(made[key], asked[key], `the context's ${key}`);
    });
  });
});

// The log's lines as kept in IndexedDB by the page's persistent folder.
async function storedLog(frame) {
  return frame.evaluate(() => new Promise((ok, fail) => {
    const open = indexedDB.open('/zorva-user');
    open.onerror = () => fail(new Error('cannot open the /zorva-user database'));
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return ok(null);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/zorva-user/bootlog.log');
      get.onsuccess = () => {
        const v = get.result;
        ok(v && v.contents ? new TextDecoder('latin1').decode(v.contents) : null);
      };
      get.onerror = () => fail(get.error);
    };
  }));
}

test('Escape ends the game: the ended screen, and after a reload the stored log ends with its shutdown line', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'escape' }, async (g) => {
      await g.start();
      await g.waitShot('menu', showsMenu, 20);
      await g.press('Escape', 100);
      await g.waitState('ended', 10);
      assert.ok(await visible(g.frame, '#ended'), 'no ended screen');
      assert.match(await g.frame.$eval('#ended', (e) => e.textContent), /ended/i);
      assert.ok(await g.frame.$('#ended #restart, #restart'), 'no restart button');
      await g.waitLog('Shutdown:');
      // The ended screen shows once the log's save has ended.
      let log = await storedLog(g.frame);
      assert.match(log || '', /Shutdown: \d+ frames drawn[^\n]*\n*$/, 'the ended screen showed before the log was stored');

      await g.page.reload();
      g.frame = g.page.mainFrame();
      await g.waitState('waiting', 60);
      log = await storedLog(g.frame);
      assert.ok(log, 'no bootlog.log in IndexedDB');
      const lines = log.split('\n').filter((l) => l.trim());
      assert.match(lines[lines.length - 1], /Shutdown: \d+ frames drawn/, `the stored log ends with: ${lines.slice(-3).join(' | ')}`);
      assert.ok(lines.some((l) => l.includes('First frame presented')), 'the stored log is not the whole run');

      // The restart button starts the game again.
      await g.start();
      await g.waitShot('menu-again', showsMenu, 20);
      await g.press('Escape', 100);
      await g.waitState('ended', 10);
      await g.frame.click('#restart');
      await sleep(300);
      g.frame = g.page.mainFrame();
      for (let i = 0; i < 100 && (await g.state().catch(() => undefined)) === 'ended'; ++i) await sleep(100);
      if ((await g.state().catch(() => undefined)) !== 'running') await g.start();
      await g.waitShot('menu-after-restart', showsMenu, 20);
    });
  });
});

test('opened from file://, the page says in plain words that it needs a web server', async () => {
  await withBrowser(async (browser) => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e.message || e)));
    await page.goto(pathToFileURL(join(siteDir, 'index.html')).href);
    await page.waitForSelector('#file-warning', { visible: true, timeout: 15000 });
    const text = await page.$eval('#file-warning', (e) => e.textContent);
    assert.ok(text.trim().split(/\s+/).length >= 5, `too short a message: "${text}"`);
    assert.notEqual(await page.evaluate(() => window.zorvaState), 'running');
    assert.deepEqual(errors, []);
  });
});
