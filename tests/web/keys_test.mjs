// The game's keys stay in the game: in an iframe of a taller page, as a
// portal embeds it, the keys of a match scroll nothing and navigate
// nowhere; F1 enters full screen and leaves it; a game controller drives
// the menu through the Gamepad API.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import { backgroundPixels, decodePng, showsHighScores, showsMenu } from './pixels.mjs';
import { sleep, withGame } from './support.mjs';

const portal = `<!doctype html><html><head><meta charset="utf-8"><title>Portal</title>
<style>body { margin: 0; height: 4000px; background: #223; } iframe { display: block; border: 0; margin: 40px 0 0 40px; }</style>
</head><body><p style="color:#fff">Games</p>
<iframe src="{GAME}" width="800" height="600" allow="fullscreen; gamepad; autoplay"></iframe>
<p style="margin-top: 2000px; color:#fff">Further down</p></body></html>`;

async function startMatch(g) {
  const bg = decodePng(await g.gameFile('Info/bg.png'));
  await g.waitShot('menu', showsMenu, 20);
  await sleep(1200); // the buttons take no keys while they fade in
  await g.press('Enter');
  return g.waitShot('match', (i) => backgroundPixels(i, bg, { x0: 0, y0: 50, x1: 800, y1: 550 }) > 300000, 10);
}

test('keys in an iframe of a taller page: a match\'s keys scroll nothing and navigate nowhere', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'iframe-keys', parentHtml: portal, viewport: { width: 1024, height: 768 } }, async (g) => {
      await g.start();
      const focus = await g.frame.evaluate(() => ({ has: document.hasFocus(), id: document.activeElement && document.activeElement.id }));
      assert.deepEqual(focus, { has: true, id: 'canvas' }, 'the start click did not give the canvas the keyboard');
      await startMatch(g);
      const where = () => Promise.all([
        g.page.evaluate(() => ({ x: scrollX, y: scrollY, url: location.href, history: history.length })),
        g.frame.evaluate(() => ({ x: scrollX, y: scrollY, url: location.href, history: history.length, focus: document.activeElement && document.activeElement.id })),
      ]);
      const [parent0, game0] = await where();
      assert.equal(game0.focus, 'canvas', 'the canvas does not have the focus after the start click');
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft', 'Space', 'Backspace', 'Tab', 'ArrowDown']) {
        await g.press(key, 80);
        await sleep(120);
        const [parent, game] = await where();
        assert.deepEqual(parent, parent0, `the portal page moved after ${key}`);
        assert.deepEqual(game, game0, `the game's page moved or lost the focus after ${key}`);
      }
      // The keys reached the game: the match still runs, and it is the page
      // the test started on.
      assert.equal(await g.state(), 'running');
      assert.equal(g.page.url(), g.parentUrl);
    });
  });
});

test('F1 enters full screen and leaves it again', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'fullscreen' }, async (g) => {
      await g.start();
      await g.waitShot('menu', showsMenu, 20);
      const full = () => g.frame.evaluate(() => (document.fullscreenElement ? document.fullscreenElement.id || document.fullscreenElement.tagName : null));
      assert.equal(await full(), null);
      const waitFull = async (want) => {
        for (let i = 0; i < 40; ++i) {
          if ((await full() !== null) === want) return;
          await sleep(100);
        }
        assert.fail(`document.fullscreenElement is ${await full()} after F1`);
      };
      await g.press('F1', 110);
      await waitFull(true);
      await sleep(500);
      await g.press('F1', 110);
      await waitFull(false);
      assert.equal(await g.state(), 'running');
    });
  });
});

// A standard-mapping pad in place of the browser's, its buttons set by the
// test; connected once the page is listening.
function fakePad() {
  const pad = {
    id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 1,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  navigator.getGamepads = () => [pad, null, null, null];
  window.__zorvaPad = {
    set(kind, index, value) {
      if (kind === 'axis') pad.axes[index] = value;
      else pad.buttons[index] = { pressed: value > 0, touched: value > 0, value };
      pad.timestamp += 16;
    },
    connect() {
      const e = new Event('gamepadconnected');
      Object.defineProperty(e, 'gamepad', { value: pad });
      window.dispatchEvent(e);
    },
  };
}

// The menu's Down from the pad's D-pad, and from its left stick's first
// push (the browser reports a stick only as it changes).
const moves = [
  { name: 'the D-pad', down: ['button', 13] },
  { name: 'the left stick', down: ['axis', 1] },
];
for (const move of moves) {
  test(`a game controller: ${move.name} moves the menu's focus, A chooses, B leaves the high scores`, async () => {
    await withBrowser(async (browser) => {
      await withGame(browser, { name: `gamepad-${move.name.replace(/\W+/g, '-')}`, beforeLoad: (page) => page.evaluateOnNewDocument(fakePad) }, async (g) => {
        await g.start();
        await g.frame.evaluate(() => window.__zorvaPad.connect());
        await g.waitShot('menu', showsMenu, 20);
        await sleep(1200);
        const tap = async ([kind, index]) => {
          await g.frame.evaluate((kind, index) => window.__zorvaPad.set(kind, index, 1), kind, index);
          await sleep(120);
          await g.frame.evaluate((kind, index) => window.__zorvaPad.set(kind, index, 0), kind, index);
          await sleep(250);
        };
        await tap(move.down); // "High Scores"
        await tap(['button', 0]); // A
        await g.waitShot('high-scores', showsHighScores, 5);
        await tap(['button', 1]); // B
        await g.waitShot('menu-again', showsMenu, 5);
      });
    });
  });
}
