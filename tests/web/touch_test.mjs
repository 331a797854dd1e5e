// The page on a phone, by touch alone: Chromium's phone emulation (390 x 844
// at scale 3, touch, and the same turned to landscape), fingers put down
// with CDP's Input.dispatchTouchEvent and text put into the focused field
// with Input.insertText; not one keyboard event. The page's buttons send the
// game's keys (held while a finger holds them), the handle is typed with the
// device's keyboard, and each step is judged from the canvas's pixels. On a
// desktop no touch control shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import {
  differingPixels, goalMarks, isRed, redLines, showsDialog, showsHandleEntry, showsHighScores, showsMenu,
} from './pixels.mjs';
import { Fingers, centre, paddleY, screen, shot, showsField, tap, waitShot } from './phone.mjs';
import { iniValue, inkWidths, sleep, withGame } from './support.mjs';

const phones = {
  portrait: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  landscape: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
};

// The touch controls by their accessible names.
const controls = ['Up', 'Down', 'Left', 'Right', 'Lunge', 'OK', 'Back', 'Pause', 'Type a name', 'End game'];

// The paddle's rails: its centre stays in [98, 502].
const atBottom = (y) => y !== null && y >= 490;
const atTop = (y) => y !== null && y <= 110;

// The match is over: its handle entry or its dialog shows, on the black
// panel (a drifting cloud's white light is not the dialog's).
const showsPanel = (s) => s.count({ x0: 210, y0: 160, x1: 590, y1: 440 }, (p) => Math.max(p.r, p.g, p.b) <= 3) > 80000;
const matchOver = (s) => showsPanel(s) && (showsHandleEntry(s) || showsDialog(s));

// Holds a control with a finger that wanders inside it, as a thumb does;
// resolves with the picture once until(picture) holds, or with null when the
// match ends first (the finger is lifted then); fails after seconds.
async function holdUntil(g, f, name, until, seconds, label) {
  const { x, y, box } = await centre(g, name);
  await f.put(1, x, y);
  const end = Date.now() + seconds * 1000;
  let i = 0;
  while (Date.now() < end) {
    const dx = ((i % 3) - 1) * box.width * 0.2, dy = (((i + 1) % 3) - 1) * box.height * 0.2;
    await f.move(1, x + dx, y + dy);
    ++i;
    const s = await shot(g, label);
    if (until(s)) return s;
    if (matchOver(s)) {
      await f.lift(1);
      return null;
    }
  }
  await f.lift(1);
  const file = g.saveShot(`${label}-timeout`);
  const keys = await g.page.evaluate(() => window.__keys.slice(-12).map((k) => `${k.type} ${k.key}${k.repeat ? ' (repeat)' : ''}`).join(', '));
  assert.fail(`${g.name}: "${label}" not reached in ${seconds} s holding ${name}; the last picture is ${file}; the last keys: ${keys}`);
}

// Steering by touch in a rally, as a player sees it: the paddle moved to
// the bottom rail and held there while the thumb stays on Down (wandering
// on it); then to the top and held there with Up; then a point mid-field
// held: a short Down from the top rail, and Pause stops the game with the
// paddle on its way (Pause again goes on). A goal meanwhile puts the paddle
// back in the middle: held, it goes on (and a blue cloud the puck touched
// swaps Up and Down until the next serve). Resolves false when the match ends
// before all is done (the computer's goals come quickly to a paddle kept at
// a rail).
async function steer(g, f, log) {
  const goalsIn = (s) => goalMarks(s, true) + goalMarks(s, false);
  for (const [name, there] of [['Down', atBottom], ['Up', atTop]]) {
    const goals = goalsIn(await shot(g, 'before'));
    if (!(await holdUntil(g, f, name, (i) => there(paddleY(i)), 15, `paddle-${name}`))) return false;
    let held = 0;
    for (let i = 0; i < 6; ++i) {
      const c = await centre(g, name);
      await f.move(1, c.x + (i % 2 ? 6 : -6), c.y);
      await sleep(100);
      const s = await shot(g, `held-${name}`);
      if (matchOver(s)) {
        await f.lift(1);
        return false;
      }
      const y = paddleY(s);
      if (there(y)) ++held;
      else assert.ok(goalsIn(s) > goals || y === null || !showsField(s), `${name} held, but the paddle left its rail: y ${y}`);
    }
    await f.lift(1);
    assert.ok(held >= 3, `the paddle was at its rail in ${held} of 6 pictures while ${name} was held`);
    log(`${name} held: the paddle at its rail in ${held} of 6 pictures`);
  }
  await screen(g, 'rally');
  // A Pause in a serve or after a goal does nothing: then once more.
  for (let attempt = 0; ; ++attempt) {
    assert.ok(attempt < 6, 'the paddle could not be stopped mid-field');
    const p = await centre(g, 'Down');
    await f.put(1, p.x, p.y);
    await sleep(120);
    await f.lift(1);
    await tap(g, 'Pause');
    const a = await shot(g, 'paused');
    await sleep(800);
    const b = await shot(g, 'paused-later');
    if (matchOver(b)) return false;
    const paused = differingPixels(b, a, 8).off === 0;
    const y = paddleY(a);
    if (paused) await tap(g, 'Pause');
    if (paused && y !== null && y > 110 && y < 490) {
      log(`paused with the paddle at y ${y}, still there 0.8 s later`);
      break;
    }
    if (!(await holdUntil(g, f, 'Up', (i) => atTop(paddleY(i)), 15, 'paddle-up-again'))) return false;
    await f.lift(1);
  }
  // Going on again: the picture moves.
  const a = await shot(g, 'going-on');
  await waitShot(g, 'going-on', (i) => differingPixels(i, a, 8).off > 20 || matchOver(i), 5);
  return true;
}

// The human idle: the computer's four goals, then the handle entry or
// the dialog.
async function untilMatchOver(g) {
  const start = Date.now();
  for (;;) {
    assert.ok(Date.now() - start < 240000, 'the match did not end within 240 s');
    await sleep(500);
    const s = await shot(g, 'rally');
    if (matchOver(s)) return s;
    assert.ok(goalMarks(s, false) < 4, 'the idle human won');
  }
}

// Every touch control shown (true) or none of them (false), and the page's
// own look at the controls' boxes.
async function controlsShown(g) {
  return g.page.evaluate((names) => names.map((name) => {
    const e = [...document.querySelectorAll('#touch button')].find((b) => b.getAttribute('aria-label') === name);
    if (!e) return `${name}: missing`;
    const s = getComputedStyle(e), r = e.getBoundingClientRect();
    return s.display !== 'none' && s.visibility !== 'hidden' && r.width > 0 && r.height > 0 && e.offsetParent !== null;
  }), controls);
}

// Every keyboard event the game's listeners (SDL's, on the window) see,
// and whether it came while the page was handling a touch's pointerdown.
function recordKeys() {
  window.__keys = [];
  let inTouch = false;
  window.addEventListener('pointerdown', () => { inTouch = true; }, true);
  window.addEventListener('pointerdown', () => { inTouch = false; });
  for (const type of ['keydown', 'keyup', 'keypress']) {
    window.addEventListener(type, (e) => window.__keys.push({
      type, key: e.key, code: e.code, keyCode: e.keyCode, charCode: e.charCode, repeat: e.repeat, trusted: e.isTrusted, inTouch,
    }));
  }
}

test('a desktop shows no touch control, and its start screen still asks for a click or a key', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'touch-desktop' }, async (g) => {
      await g.waitState('waiting', 60);
      assert.match(await g.page.$eval('#start', (e) => e.textContent), /click or press a key to play/i);
      await g.start();
      await g.waitShot('menu', showsMenu, 20);
      assert.deepEqual(await controlsShown(g), controls.map(() => false), 'a touch control shows on a desktop');
      assert.equal(await g.page.evaluate(() => document.documentElement.classList.contains('zorva-touch')), false);
      const box = await (await g.page.$('#canvas')).boundingBox();
      assert.deepEqual([box.width, box.height].map(Math.round), [800, 600], 'the picture is not the whole 800 x 600 page');
    });
  });
});

test('each touch control sends its key as the keyboard does: down at the touch, held while held, up at the lift, a slide off or a cancel', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'touch-keys', viewport: phones.portrait, beforeLoad: (page) => page.evaluateOnNewDocument(recordKeys) }, async (g) => {
      await g.waitState('waiting', 60);
      assert.match(await g.page.$eval('#start', (e) => e.textContent), /tap to play/i);
      const f = new Fingers(g);
      await f.put(1, 195, 400);
      await f.lift(1);
      await g.waitState('running', 10);
      assert.deepEqual(await controlsShown(g), controls.map(() => true), 'a touch control is missing on the phone');
      const keys = async () => g.page.evaluate(() => window.__keys.splice(0).map(({ inTouch, trusted, ...k }) => k));
      await keys();

      // Each key button: one key-down at the touch, one key-up at the lift.
      const table = [
        ['Up', 'ArrowUp', 38], ['Down', 'ArrowDown', 40], ['Left', 'ArrowLeft', 37], ['Right', 'ArrowRight', 39],
        ['Lunge', 'ArrowRight', 39], ['OK', 'Enter', 13], ['Back', 'Backspace', 8], ['Pause', 'Pause', 19],
      ];
      for (const [name, key, keyCode] of table) {
        const { x, y } = await centre(g, name);
        await f.put(1, x, y);
        await g.page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
        await f.lift(1);
        const k = { key, code: key, keyCode, charCode: 0, repeat: false };
        assert.deepEqual(await keys(), [{ type: 'keydown', ...k }, { type: 'keyup', ...k }], `${name}`);
      }

      // The key goes down while the touch's own pointerdown is handled: no
      // time, let alone a frame, is added.
      const down = await centre(g, 'Down');
      await f.put(1, down.x, down.y);
      const [first] = await g.page.evaluate(() => window.__keys.slice(0, 1));
      assert.ok(first && first.key === 'ArrowDown' && first.inTouch, `the key did not go down in the touch's event: ${JSON.stringify(first)}`);

      // Held: a thumb that wanders on it keeps it down; it repeats after
      // half a second, as a keyboard's key does; a slide off the button
      // lets it go.
      for (let i = 0; i < 8; ++i) {
        await f.move(1, down.x + (i % 2 ? 8 : -8), down.y + (i % 3) * 6 - 6);
        await sleep(100);
      }
      await f.move(1, down.box.x + down.box.width + 30, down.y);
      let seen = await keys();
      const downs = seen.filter((k) => k.key === 'ArrowDown' && k.type === 'keydown');
      assert.equal(downs[0].repeat, false);
      assert.ok(downs.length >= 3 && downs.slice(1).every((k) => k.repeat), `no repeats while held: ${JSON.stringify(downs)}`);
      assert.equal(seen.filter((k) => k.key === 'ArrowDown' && k.type === 'keyup').length, 1, 'Down not let go once');
      assert.equal(seen[seen.length - 1].type, 'keyup', 'the slide off did not let Down go');
      // The thumb slid onto Up presses it; Lunge with a second finger
      // meanwhile; a cancel lets Up go.
      const up = await centre(g, 'Up');
      await f.move(1, up.x, up.y);
      await sleep(50);
      const lunge = await centre(g, 'Lunge');
      await f.put(2, lunge.x, lunge.y);
      await sleep(50);
      await f.lift(2);
      await f.cancel();
      seen = await keys();
      assert.deepEqual(seen.map((k) => `${k.type} ${k.key}`), ['keydown ArrowUp', 'keydown ArrowRight', 'keyup ArrowRight', 'keyup ArrowUp'],
        'a slide onto Up, Lunge with a second finger, then a cancel');

      // A click with no touch before it (a screen reader's) taps the key.
      await g.page.evaluate(() => [...document.querySelectorAll('#touch button')].find((b) => b.getAttribute('aria-label') === 'Pause').click());
      assert.deepEqual((await keys()).map((k) => `${k.type} ${k.key}`), ['keydown Pause', 'keyup Pause'], 'a click on Pause');

      // The handle's field: what the device's keyboard types reaches the
      // game only through it, once. Text as characters, Latin-1's only; a
      // key the page keeps from the browser (Backspace) as that key; Enter
      // confirms and closes the keyboard. The keyboard here is a phone's:
      // its keys name no physical key (code ""), except the one that does.
      await tap(g, 'Type a name');
      await keys();
      const focused = () => g.page.evaluate(() => document.activeElement && (document.activeElement.getAttribute('aria-label') || document.activeElement.id));
      assert.equal(await focused(), 'Handle');
      await g.cdp.send('Input.insertText', { text: 'a\u20ac\u00df' });
      await g.cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 });
      await g.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 });
      await g.page.evaluate(() => document.execCommand('delete'));
      await g.cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: '', windowsVirtualKeyCode: 13 });
      await g.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: '', windowsVirtualKeyCode: 13 });
      assert.deepEqual((await keys()).map((k) => `${k.type} ${k.type === 'keypress' ? String.fromCharCode(k.charCode) : k.key}`), [
        'keypress a', 'keypress \u00df', 'keydown Backspace', 'keyup Backspace', 'keydown Backspace', 'keyup Backspace', 'keydown Enter', 'keyup Enter',
      ], 'what the field sent');
      assert.equal(await focused(), 'canvas', 'Enter did not close the keyboard');

      // End asks once more before it ends the game.
      await tap(g, 'End game');
      assert.deepEqual(await keys(), [], 'one tap on End sent a key');
      await tap(g, 'Confirm: end game');
      assert.deepEqual((await keys()).map((k) => `${k.type} ${k.key}`), ['keydown Escape', 'keyup Escape']);
      await g.waitState('ended', 20);
    });
  });
});

for (const [orientation, viewport] of Object.entries(phones)) {
  test(`a whole game by touch alone on a phone in ${orientation}`, async () => {
    await withBrowser(async (browser) => {
      await withGame(browser, { name: `touch-${orientation}`, viewport, beforeLoad: (page) => page.evaluateOnNewDocument(recordKeys) }, async (g) => {
        const screens = (label) => screen(g, label);
        await g.waitState('waiting', 60);
        await screens('start');
        const f = new Fingers(g);
        await f.put(1, viewport.width / 2, viewport.height / 2);
        await sleep(60);
        await f.lift(1);
        await g.waitState('running', 10);

        // The picture: 4:3, as large as the screen lets it (the height in
        // landscape, the width in portrait), at the device's pixels.
        const pic = await g.page.evaluate(() => {
          const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
          return { x: r.x, y: r.y, w: r.width, h: r.height, pw: c.width, ph: c.height, vw: innerWidth, vh: innerHeight };
        });
        if (orientation === 'landscape') assert.ok(Math.abs(pic.h - pic.vh) <= 1 && Math.abs(pic.x - (pic.vw - pic.w) / 2) <= 1, `picture ${JSON.stringify(pic)}`);
        else assert.ok(Math.abs(pic.w - pic.vw) <= 1 && pic.y <= 1, `picture ${JSON.stringify(pic)}`);
        assert.ok(Math.abs(pic.w / pic.h - 4 / 3) < 0.01, `the picture is not 4:3: ${JSON.stringify(pic)}`);
        assert.ok(Math.abs(pic.pw - 3 * pic.w) <= 2, `the canvas has ${pic.pw} pixels across for ${pic.w} shown at scale 3: not sharp`);
        // The controls keep off the picture where the screen has room.
        for (const name of controls) {
          const { box } = await centre(g, name);
          const over = box.x < pic.x + pic.w && box.x + box.width > pic.x && box.y < pic.y + pic.h && box.y + box.height > pic.y;
          assert.ok(!over, `${name} covers the picture: ${JSON.stringify(box)}`);
        }

        await waitShot(g, 'menu', showsMenu, 20);
        await screens('menu');
        await sleep(1200); // the buttons take no keys while they fade in

        // Play: the match.
        await tap(g, 'OK');
        let s = await waitShot(g, 'match', (i) => showsField(i) && paddleY(i) !== null, 10);
        await screens('match');

        const log = (line) => console.log(`${orientation}: ${line}`);
        let steered = await steer(g, f, log);
        s = steered ? await untilMatchOver(g) : await shot(g, 'handle-entry');
        assert.ok(showsHandleEntry(s), 'no handle entry after the first match (a fresh table takes any score)');
        await screens('handle-entry');

        // Back clears "Tavorin"; the phone's keyboard types "Zoë": a
        // character the field takes out again (x, deleted as the keyboard's
        // delete does), one beyond Latin-1 (the euro sign, refused).
        for (let i = 0; i < 7; ++i) await tap(g, 'Back', 50);
        await sleep(300);
        const lastKeys = () => g.page.evaluate(() => window.__keys.slice(-16).map((k) => `${k.type} ${k.key}${k.repeat ? ' (repeat)' : ''}`).join(', '));
        assert.equal((await shot(g, 'handle-cleared')).count({ x0: 200, y0: 345, x1: 600, y1: 410 }, isRed), 0, `Back did not clear the handle; the last keys: ${await lastKeys()}`);
        await tap(g, 'Type a name');
        assert.equal(await g.page.evaluate(() => document.activeElement && document.activeElement.getAttribute('aria-label')), 'Handle', 'the text field has no focus');
        await g.cdp.send('Input.insertText', { text: 'Zo' });
        await g.cdp.send('Input.insertText', { text: 'x' });
        await g.page.evaluate(() => document.execCommand('delete'));
        await g.cdp.send('Input.insertText', { text: '\u00eb\u20ac' });
        await sleep(400);
        const typed = redLines(await shot(g, 'handle-typed'), { x0: 200, y0: 345, x1: 600, y1: 450 });
        await screens('handle-typed');
        assert.equal(typed.length, 1, 'the handle is not one line');
        const sent = await g.page.evaluate(() => window.__keys.filter((k) => k.type === 'keypress').map((k) => String.fromCharCode(k.charCode)).join(''));
        assert.equal(sent, 'Zox\u00eb', 'the characters the game was sent');
        const [zoeInk, errorInk, tavorinInk] = await inkWidths(g, ['Zo\u00eb', 'ERROR', 'Tavorin']);
        // The handle is drawn at 1.35 times the scale of the table's rows.
        console.log(`${orientation}: handle typed ${typed[0].right - typed[0].left + 1} px wide`);
        await tap(g, 'OK');
        await waitShot(g, 'dialog', showsDialog, 8);
        await screens('dialog');
        assert.equal(await g.page.evaluate(() => document.activeElement && document.activeElement.id), 'canvas', 'the text field kept the focus (and the keyboard open) after OK');

        // Stored in the browser's storage, in Latin-1.
        const ini = await g.gameFile('/zorva-user/Info/Data.txt');
        assert.ok(ini, 'no /zorva-user/Info/Data.txt');
        const text = ini.toString('latin1');
        assert.equal(iniValue(text, 'High_Scores_Names', '1'), 'Zo\u00eb', text);
        assert.ok(ini.includes(Buffer.from('1=Zo\xeb', 'latin1')), 'the handle is not stored as Latin-1 bytes');

        // Steering not done in the first match: "Yes" (OK) and another,
        // up to three more. Each one's score ties Zoë's or beats it, and its
        // handle, "Tavorin", goes above hers.
        let zoeRow = 0;
        for (let extra = 1; !steered; ++extra) {
          assert.ok(extra <= 3, 'three more matches ended before the steering was done');
          await sleep(1200);
          await tap(g, 'OK');
          await waitShot(g, `match-${extra + 1}`, (i) => showsField(i) && paddleY(i) !== null, 10);
          steered = await steer(g, f, log);
          s = steered ? await untilMatchOver(g) : await shot(g, 'over');
          if (showsHandleEntry(s)) {
            await tap(g, 'OK');
            zoeRow = Math.min(zoeRow + 1, 2);
          }
          await waitShot(g, `dialog-${extra + 1}`, (i) => matchOver(i) && !showsHandleEntry(i), 8);
        }

        // "No" (Right, then OK): back to the menu.
        await sleep(1200);
        await tap(g, 'Right');
        await sleep(200);
        await tap(g, 'OK');
        await waitShot(g, 'menu-after-match', showsMenu, 8);
        await sleep(1000); // the table's write-back

        assert.equal(await g.page.evaluate(() => window.__keys.filter((k) => k.trusted).length), 0, 'a keyboard event came from outside the page');

        // After a reload: the high scores list "Zoë".
        await g.page.reload();
        g.frame = g.page.mainFrame();
        await g.waitState('waiting', 60);
        await f.put(1, viewport.width / 2, viewport.height / 2);
        await sleep(60);
        await f.lift(1);
        await g.waitState('running', 10);
        await waitShot(g, 'menu-reloaded', showsMenu, 20);
        await sleep(1200);
        await tap(g, 'Down');
        await sleep(200);
        await tap(g, 'OK');
        const listed = await waitShot(g, 'high-scores', showsHighScores, 8);
        await screens('high-scores');
        const rows = redLines(listed, { x0: 0, y0: 250, x1: 400, y1: 600 });
        assert.equal(rows.length, 3, 'three rows of names');
        // Row zoeRow against a row of known text: "ERROR" (row 3) when she
        // is first, else "Tavorin" (row 1).
        const width = (row) => row.right - row.left + 1;
        const [other, otherInk, otherText] = zoeRow === 0 ? [rows[2], errorInk, 'ERROR'] : [rows[0], tavorinInk, 'Tavorin'];
        const shown = width(rows[zoeRow]) / width(other);
        const expected = zoeInk / otherInk;
        log(`row ${zoeRow + 1} against "${otherText}": ${shown.toFixed(3)}, "Zoë" in the font ${expected.toFixed(3)}`);
        assert.ok(Math.abs(shown - expected) <= 0.08 * expected, `row ${zoeRow + 1} does not show "Zoë" (${shown} against ${expected})`);

        // Any key leaves the list; End, twice, ends the game.
        await tap(g, 'OK');
        await waitShot(g, 'menu-end', showsMenu, 8);
        await tap(g, 'End game');
        await tap(g, 'Confirm: end game');
        await g.waitState('ended', 20);
        const keyboard = await g.page.evaluate(() => window.__keys.filter((k) => k.trusted).length);
        assert.equal(keyboard, 0, 'a keyboard event came from outside the page');
      });
    });
  });
}
