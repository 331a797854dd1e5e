// What the storage tests share (storage_test.mjs, tabs_test.mjs): the
// site's IndexedDB as the browser holds it, a stored table seeded, the
// page's storage notice, and a match played to its handle entry by an idle
// human.
import assert from 'node:assert/strict';
import { backgroundPixels, decodePng, showsDialog, showsHandleEntry, showsMenu } from './pixels.mjs';
import { GamePage, iniValue, sleep } from './support.mjs';

export const kTable = '/zorva-user/Info/Data.txt';
// The console line the page gives when the browser will not keep the scores.
export const kNoticeError = /^ZORVA: scores cannot be kept in this browser/;

export const rows = (text) => [1, 2, 3].map((r) => `${iniValue(text, 'High_Scores_Names', String(r))}:${iniValue(text, 'High_Scores_Points', String(r))}`);

// What the site's IndexedDB holds: every key, and the table's text (null
// when there is none). Read in a page of the site with the browser's own
// IndexedDB.
export function stored(frame) {
  return frame.evaluate((path) => new Promise((ok, fail) => {
    const open = indexedDB.open('/zorva-user');
    open.onerror = () => fail(new Error(`cannot open /zorva-user: ${open.error}`));
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        return ok({ keys: [], table: null });
      }
      const tx = db.transaction('FILE_DATA');
      const keys = tx.objectStore('FILE_DATA').getAllKeys();
      const table = tx.objectStore('FILE_DATA').get(path);
      tx.oncomplete = () => {
        db.close();
        const v = table.result;
        ok({ keys: keys.result.map(String), table: v && v.contents ? new TextDecoder('latin1').decode(v.contents) : null });
      };
    };
  }), kTable);
}

// A stored table, as the page itself stores one (the IDBFS form).
export function seed(frame, text) {
  return frame.evaluate((path, text) => new Promise((ok, fail) => {
    const open = indexedDB.open('/zorva-user', 21);
    open.onupgradeneeded = () => {
      const store = open.result.createObjectStore('FILE_DATA');
      store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(text) }, path);
      tx.oncomplete = () => { db.close(); ok(); };
      tx.onabort = () => fail(tx.error);
    };
  }), kTable, text);
}

export const table = (rows) => '[High_Scores_Names]\n' + rows.map(([n], i) => `${i + 1}=${n}\n`).join('') +
  '\n[High_Scores_Points]\n' + rows.map(([, p], i) => `${i + 1}=${p}\n`).join('');

// Waits, with a generous bound, for pred on what is stored. A read that
// fails is tried again: just after the site's data is cleared, Chromium
// aborts an open ("The connection was closed") until the deletion is done.
export async function waitStored(g, pred, what, seconds = 30) {
  let last;
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    try {
      last = await stored(g.frame);
      if (pred(last)) return last;
    } catch (e) {
      last = { error: String(e) };
    }
    await sleep(200);
  }
  assert.fail(`${g.name}: ${what} not stored in ${seconds} s: ${JSON.stringify(last)}`);
}

// The notice outside the canvas: its text when shown, else null.
export const notice = (g) => g.frame.evaluate(() => {
  const e = document.getElementById('storage-notice');
  if (!e || e.hidden) return null;
  const r = e.getBoundingClientRect();
  return r.width > 0 && r.height > 0 ? e.textContent.replace(/\s+/g, ' ').trim() : null;
});

export async function waitNotice(g, pattern, seconds = 30) {
  let text = null;
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    text = await notice(g);
    if (text && pattern.test(text)) return text;
    await sleep(100);
  }
  assert.fail(`${g.name}: no storage notice matching ${pattern} in ${seconds} s (${text})`);
}

// Waits for a picture, however long the loaded machine takes to draw it.
export async function until(g, label, pred, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    const shot = await g.shot(label);
    if (pred(shot)) return shot;
    await sleep(100);
  }
  assert.fail(`${g.name}: no "${label}" picture in ${seconds} s; see ${g.saveShot(`${label}-timeout`)}`);
}

// From the title menu into a match: Enter until the field shows (the
// menu's buttons take no key until they have faded in).
export async function play(g) {
  const bg = decodePng(await g.gameFile('Info/bg.png'));
  const inMatch = (i) => backgroundPixels(i, bg, { x0: 0, y0: 50, x1: 800, y1: 550 }) > 300000;
  await until(g, 'menu', showsMenu, 60);
  for (const end = Date.now() + 60000; ;) {
    await g.press('Enter');
    for (let i = 0; i < 15; ++i) {
      if (inMatch(await g.shot('match'))) return;
      await sleep(100);
    }
    assert.ok(Date.now() < end, `${g.name}: Enter on the menu started no match`);
  }
}

// "No" on the "Play Again" dialog, once its buttons take keys: back to the
// menu.
export async function answerNo(g) {
  for (const end = Date.now() + 60000; ;) {
    await g.press('ArrowRight');
    await g.press('Enter');
    for (let i = 0; i < 15; ++i) {
      if (showsMenu(await g.shot('menu-after'))) return;
      await sleep(100);
    }
    assert.ok(Date.now() < end, `${g.name}: "No" did not lead back to the menu`);
  }
}

// The computer wins against the idle human; a fresh or low table takes the
// human's score, so the handle entry follows.
export async function toHandleEntry(g) {
  await until(g, 'handle-entry', showsHandleEntry, 400);
}

// Types the handle over the one offered and confirms it; the "Play Again"
// dialog follows.
export async function enterHandle(g, handle) {
  for (let i = 0; i < 12; ++i) await g.press('Backspace', 30);
  await g.page.keyboard.type(handle, { delay: 50 });
  await g.press('Enter');
  await until(g, 'dialog', showsDialog, 30);
}

export async function open(browser, name, options = {}) {
  return GamePage.open(browser, { name, expectedErrors: [kNoticeError], ...options });
}

