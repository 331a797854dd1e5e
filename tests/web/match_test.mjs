// A whole match in the page, as the desktop's match test plays it: the
// high scores and back, the menu's click at the page's output, the computer
// winning against an idle human, a handle with an accented letter typed and
// stored in Latin-1 in the browser's storage, and listed after a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import {
  backgroundPixels, decodePng, goalMarks, isRed, redLines, showsDialog, showsHandleEntry, showsHighScores, showsMenu,
} from './pixels.mjs';
import { bound, iniValue, inkWidths, sleep, withGame } from './support.mjs';

// Waits for the table as the browser's storage holds it to pass pred.
async function storedTable(g, pred) {
  let text = null;
  for (const end = Date.now() + bound(30) * 1000; Date.now() < end;) {
    text = await g.frame.evaluate(() => new Promise((ok) => {
      const open = indexedDB.open('/zorva-user');
      open.onerror = () => ok(null);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return ok(null); }
        const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/zorva-user/Info/Data.txt');
        get.onsuccess = () => { db.close(); ok(get.result && get.result.contents ? new TextDecoder('latin1').decode(get.result.contents) : null); };
        get.onerror = () => { db.close(); ok(null); };
      };
    }));
    if (text !== null && pred(text)) return text;
    await sleep(200);
  }
  assert.fail(`the stored table is not as it should be: ${text}`);
}

async function openHighScores(g) {
  await sleep(1200); // the buttons take no keys while they fade in
  const t = await g.audio(() => window.__zorvaAudio.now());
  await g.press('ArrowDown');
  await sleep(200);
  await g.press('Enter');
  return { t, shot: await g.waitShot('high-scores', showsHighScores, 5) };
}

test('a whole match: the computer wins, a handle with an accented letter is stored and listed after a reload', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'match' }, async (g) => {
      await g.start();
      const bg = decodePng(await g.gameFile('Info/bg.png'));
      await g.waitShot('menu', showsMenu, 20);

      // Down and Enter: a fresh table; any key comes back. Down clicks over
      // the music, at the page's own output.
      const { t: downAt, shot: fresh } = await openHighScores(g);
      const names = redLines(fresh, { x0: 0, y0: 250, x1: 400, y1: 600 });
      assert.equal(names.length, 3, 'three rows of names');
      await sleep(700);
      const before = await g.soundMatch('sfx/menu_horizontal.ogg', downAt - 0.5, downAt - 0.1);
      const after = await g.soundMatch('sfx/menu_horizontal.ogg', downAt - 0.02, downAt + 0.45);
      console.log(`menu click after Down: match ${after.toFixed(3)}, before it ${before.toFixed(3)}`);
      assert.ok(after > 0.3, `the menu's click is not heard after Down (match ${after})`);
      assert.ok(after > 3 * before, `the click is heard before Down too (${before} against ${after})`);
      await g.press('x');
      await g.waitShot('menu-back', showsMenu, 5);

      // Play, the human idle: the computer's four goals, then the handle
      // entry (a fresh table takes any score).
      await sleep(1200);
      await g.press('Enter');
      await g.waitShot('match', (i) => backgroundPixels(i, bg, { x0: 0, y0: 50, x1: 800, y1: 550 }) > 300000, 10);
      const matchStart = Date.now();
      const musicFrom = await g.audio(() => window.__zorvaAudio.now());
      let human = 0, shot;
      for (;;) {
        assert.ok(Date.now() - matchStart < 240000, 'no handle entry within 240 s');
        await sleep(500);
        shot = await g.shot('rally');
        if (showsHandleEntry(shot)) break;
        const h = goalMarks(shot, false);
        assert.ok(h >= human, 'a goal mark went away');
        assert.ok(h < 4, 'the idle human won');
        human = h;
      }
      console.log(`handle entry ${((Date.now() - matchStart) / 1000).toFixed(1)} s into the match; the human's goals ${human}`);
      g.saveShot('handle-entry');
      assert.equal(goalMarks(shot, true), 4);
      const music = await g.audio((t) => window.__zorvaAudio.rms(t, t + 3), musicFrom);
      assert.ok(music > 0.01, `the match is silent (RMS ${music})`);

      // Clear "Tavorin", type "Zoë": the ë as a key whose text is the letter.
      for (let i = 0; i < 7; ++i) await g.press('Backspace', 40);
      await sleep(300);
      assert.equal((await g.shot('handle-cleared')).count({ x0: 200, y0: 345, x1: 600, y1: 410 }, isRed), 0, 'Backspace did not clear the handle');
      await g.page.keyboard.type('Zo', { delay: 60 });
      await g.typeLetter('ë');
      await sleep(300);
      const typed = redLines(await g.shot('handle-typed'), { x0: 200, y0: 345, x1: 600, y1: 450 });
      g.saveShot('handle-typed');
      assert.equal(typed.length, 1, 'the handle is not one line');
      await g.press('Enter');
      await g.waitShot('dialog', showsDialog, 5);

      // The table, stored in the browser's storage, in Latin-1.
      const ini = await g.gameFile('/zorva-user/Info/Data.txt');
      assert.ok(ini, 'no /zorva-user/Info/Data.txt');
      const text = ini.toString('latin1');
      assert.equal(iniValue(text, 'High_Scores_Names', '1'), 'Zo\u00eb', text);
      assert.ok(ini.includes(Buffer.from('1=Zo\xeb', 'latin1')), 'the handle is not stored as Latin-1 bytes');
      assert.equal(iniValue(text, 'High_Scores_Names', '2'), 'ERROR', text);

      // "No": back to the menu.
      await sleep(1200);
      await g.press('ArrowRight');
      await sleep(200);
      await g.press('Enter');
      await g.waitShot('menu-after-match', showsMenu, 8);
      // The table's write-back to the browser's storage.
      await storedTable(g, (text) => iniValue(text, 'High_Scores_Names', '1') === 'Zo\u00eb');

      // After a reload, the high scores list "Zoë" on row 1: its width
      // against "ERROR" is the one the font gives the two texts.
      await g.page.reload();
      g.frame = g.page.mainFrame();
      await g.start();
      await g.waitShot('menu-reloaded', showsMenu, 20);
      const { shot: listed } = await openHighScores(g);
      g.saveShot('high-scores-reloaded');
      const rows = redLines(listed, { x0: 0, y0: 250, x1: 400, y1: 600 });
      assert.equal(rows.length, 3, 'three rows of names');
      const shown = (rows[0].right - rows[0].left + 1) / (rows[1].right - rows[1].left + 1);
      const [zoe, error] = await inkWidths(g, ['Zo\u00eb', 'ERROR']);
      const expected = zoe / error;
      console.log(`row 1 against "ERROR": ${shown.toFixed(3)}, "Zoë" in the font ${expected.toFixed(3)}`);
      assert.ok(Math.abs(shown - expected) <= 0.06 * expected, `row 1 does not show "Zoë" (${shown} against ${expected})`);
      assert.equal(rows[1].right - rows[1].left, rows[2].right - rows[2].left, 'rows 2 and 3 both read ERROR');
      assert.ok(rows[0].top < rows[1].top - 20, 'row 1 is not above row 2');
      await g.press('x');
      await g.waitShot('menu-end', showsMenu, 5);
    });
  });
});
