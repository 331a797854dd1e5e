// The browser's storage misbehaving, as players meet it: a full store, a
// refused or missing IndexedDB, a write that throws, the site's data
// cleared during play, and two tabs that each store a score. The game goes
// on in every case, the stored table is never half-written, and the page
// says in plain words, outside the game's picture, when scores cannot be
// kept; the console names the cause, and no other console error is seen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import { backgroundPixels, decodePng, showsDialog, showsHandleEntry, showsMenu } from './pixels.mjs';
import { GamePage, sleep } from './support.mjs';

const kTable = '/zorva-user/Info/Data.txt';
// The console line the page gives when the browser will not keep the scores.
const kNoticeError = /^ZORVA: scores cannot be kept in this browser/;

// The value of key in [section] of an INI text.
function iniValue(text, section, key) {
  let current = '';
  for (let line of text.split('\n')) {
    line = line.replace(/\r$/, '');
    const m = /^\[(.*)\]$/.exec(line);
    if (m) current = m[1];
    else if (current === section && line.startsWith(key + '=')) return line.slice(key.length + 1);
  }
  return undefined;
}
const rows = (text) => [1, 2, 3].map((r) => `${iniValue(text, 'High_Scores_Names', String(r))}:${iniValue(text, 'High_Scores_Points', String(r))}`);

// What the site's IndexedDB holds: every key, and the table's text (null
// when there is none). Read in a page of the site with the browser's own
// IndexedDB.
function stored(frame) {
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
function seed(frame, text) {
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

const table = (rows) => '[High_Scores_Names]\n' + rows.map(([n], i) => `${i + 1}=${n}\n`).join('') +
  '\n[High_Scores_Points]\n' + rows.map(([, p], i) => `${i + 1}=${p}\n`).join('');

// Waits, with a generous bound, for pred on what is stored.
async function waitStored(g, pred, what, seconds = 30) {
  let last;
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    last = await stored(g.frame);
    if (pred(last)) return last;
    await sleep(200);
  }
  assert.fail(`${g.name}: ${what} not stored in ${seconds} s: ${JSON.stringify(last)}`);
}

// The notice outside the canvas: its text when shown, else null.
const notice = (g) => g.frame.evaluate(() => {
  const e = document.getElementById('storage-notice');
  if (!e || e.hidden) return null;
  const r = e.getBoundingClientRect();
  return r.width > 0 && r.height > 0 ? e.textContent.replace(/\s+/g, ' ').trim() : null;
});

async function waitNotice(g, pattern, seconds = 30) {
  let text = null;
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    text = await notice(g);
    if (text && pattern.test(text)) return text;
    await sleep(100);
  }
  assert.fail(`${g.name}: no storage notice matching ${pattern} in ${seconds} s (${text})`);
}

// Waits for a picture, however long the loaded machine takes to draw it.
async function until(g, label, pred, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    const shot = await g.shot(label);
    if (pred(shot)) return shot;
    await sleep(100);
  }
  assert.fail(`${g.name}: no "${label}" picture in ${seconds} s; see ${g.saveShot(`${label}-timeout`)}`);
}

// From the title menu into a match: Enter until the field shows (the
// menu's buttons take no key until they have faded in).
async function play(g) {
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
async function answerNo(g) {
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
async function toHandleEntry(g) {
  await until(g, 'handle-entry', showsHandleEntry, 400);
}

// Types the handle over the one offered and confirms it; the "Play Again"
// dialog follows.
async function enterHandle(g, handle) {
  for (let i = 0; i < 12; ++i) await g.press('Backspace', 30);
  await g.page.keyboard.type(handle, { delay: 50 });
  await g.press('Enter');
  await until(g, 'dialog', showsDialog, 30);
}

async function open(browser, name, options = {}) {
  return GamePage.open(browser, { name, expectedErrors: [kNoticeError], ...options });
}

test('a full store: the game goes on after Enter, the notice says the storage is full, the old table is kept whole', async () => {
  await withBrowser(async (browser) => {
    const g = await open(browser, 'quota');
    try {
      const old = table([['ONE', 5000], ['TWO', 3000], ['THREE', 0]]);
      await g.waitState('waiting', 90);
      await seed(g.frame, old);
      // The quota is what the site holds already: every further byte fails.
      const { usage } = await g.cdp.send('Storage.getUsageAndQuota', { origin: g.server.origin });
      await g.cdp.send('Storage.overrideQuotaForOrigin', { origin: g.server.origin, quotaSize: usage });
      await g.page.reload();
      g.frame = g.page.mainFrame();
      await g.start();
      await play(g);
      await toHandleEntry(g);
      await enterHandle(g, 'NEW');
      const text = await waitNotice(g, /full/);
      console.log(`full store: the page says "${text}"`);
      assert.match(text, /scores cannot be kept in this browser/i);
      assert.equal(g.expected.length, 1, `the console's notices: ${g.expected.join(' | ')}`);
      assert.match(g.expected[0], /storage full\): QuotaExceededError/);
      // The game goes on: "No" leads back to the menu, and Escape ends it.
      await answerNo(g);
      await g.press('Escape', 100);
      await g.waitState('ended', 30);
      // The stored table is the old one, whole, and nothing half-written.
      const now = await stored(g.frame);
      assert.equal(now.table, old, 'the stored table changed');
      assert.deepEqual(now.keys.filter((k) => /\.tmp-|\.lock|zorva-pull/.test(k)), [], `half-written files stored: ${now.keys}`);
      await g.cdp.send('Storage.overrideQuotaForOrigin', { origin: g.server.origin });
      await g.page.reload();
      g.frame = g.page.mainFrame();
      await g.waitState('waiting', 90);
      assert.deepEqual(rows((await stored(g.frame)).table), ['ONE:5000', 'TWO:3000', 'THREE:0'], 'the table after a reload');
      assert.equal(await g.gameFile(kTable).then((b) => b && b.toString('latin1')), old, 'the page did not load the old table');
      g.assertClean();
    } finally {
      await g.close();
    }
  });
});

// Each way IndexedDB fails, set up before the page's scripts run; the
// game plays in each, and the page says why the scores cannot be kept.
const failures = [
  {
    name: 'open throws', when: 'at load', notice: /refused/, cause: /storage refused\): SecurityError: denied by the test/,
    hook: () => { IDBFactory.prototype.open = function () { throw new DOMException('denied by the test', 'SecurityError'); }; },
  },
  {
    name: 'open fails', when: 'at load', notice: /refused/, cause: /storage refused\): UnknownError: failed by the test/,
    hook: () => {
      IDBFactory.prototype.open = function () {
        const request = new EventTarget();
        request.error = new DOMException('failed by the test', 'UnknownError');
        setTimeout(() => { const e = new Event('error', { cancelable: true }); if (request.onerror) request.onerror(e); }, 0);
        return request;
      };
    },
  },
  {
    name: 'no IndexedDB', when: 'at load', notice: /no storage/, cause: /storage missing\)/,
    hook: () => { Object.defineProperty(window, 'indexedDB', { get: () => undefined, configurable: true }); },
  },
  {
    // The first write is the match's: its table is read under the lock,
    // and what changed (the log) is saved when the lock goes.
    name: 'a write throws', when: 'in the match', notice: /refused/, cause: /storage refused\): UnknownError: write failed by the test/,
    hook: () => { IDBObjectStore.prototype.put = function () { throw new DOMException('write failed by the test', 'UnknownError'); }; },
  },
];

for (const f of failures) {
  test(`IndexedDB: ${f.name}: the game plays, and the page says the scores cannot be kept`, async () => {
    await withBrowser(async (browser) => {
      const g = await open(browser, `idb-${f.name.replace(/\W+/g, '-')}`, { beforeLoad: (page) => page.evaluateOnNewDocument(f.hook) });
      try {
        await g.waitState('waiting', 90);
        if (f.when === 'at load') await waitNotice(g, f.notice);
        await g.start();
        await play(g);
        const text = await waitNotice(g, f.notice);
        console.log(`${f.name}: the page says "${text}"; the console: ${g.expected.join(' | ')}`);
        assert.match(text, /scores cannot be kept in this browser/i);
        assert.equal(g.expected.length, 1, `the console's notices: ${g.expected.join(' | ')}`);
        assert.match(g.expected[0], f.cause);
        assert.equal(await g.state(), 'running');
        // The notice is not in the game's picture: the canvas is still
        // the match, and the notice lies over the page, not inside it.
        assert.ok(await g.frame.evaluate(() => !document.getElementById('canvas').contains(document.getElementById('storage-notice'))));
        g.assertClean();
      } finally {
        await g.close();
      }
    });
  });
}

test('the site\'s data cleared during play: the next save opens the storage again and keeps the score', async () => {
  await withBrowser(async (browser) => {
    const g = await open(browser, 'cleared');
    try {
      await g.start();
      await play(g);
      // The match's start has used the storage (its connection is open).
      await waitStored(g, (s) => s.keys.includes('/zorva-user/bootlog.log'), 'the log');
      await g.cdp.send('Storage.clearDataForOrigin', { origin: g.server.origin, storageTypes: 'indexeddb' });
      assert.deepEqual((await stored(g.frame)).keys, [], 'the data was not cleared');
      await toHandleEntry(g);
      await enterHandle(g, 'AFTER');
      const s = await waitStored(g, (s) => s.table && iniValue(s.table, 'High_Scores_Names', '1') === 'AFTER', 'the handle');
      assert.equal(await notice(g), null, 'a notice shows although the save was kept');
      // After a reload, the page loads it.
      await g.page.reload();
      g.frame = g.page.mainFrame();
      await g.waitState('waiting', 90);
      assert.equal((await g.gameFile(kTable)).toString('latin1'), s.table);
      assert.deepEqual(g.expected, [], 'a storage notice in the console');
      g.assertClean();
    } finally {
      await g.close();
    }
  });
});

test('two tabs of the site each store a score: both are in the table', async () => {
  await withBrowser(async (browser) => {
    const a = await open(browser, 'tab-a');
    let b = null;
    try {
      // Tab A reaches its handle entry on the empty table, then waits
      // there, hidden behind tab B.
      await a.start();
      await play(a);
      await toHandleEntry(a);
      b = await open(browser, 'tab-b', { server: a.server });
      await b.start();
      await play(b);
      await toHandleEntry(b);
      await enterHandle(b, 'BBB');
      await waitStored(b, (s) => s.table && rows(s.table).some((r) => r.startsWith('BBB:')), 'tab B\'s handle');
      await a.page.bringToFront();
      await enterHandle(a, 'AAA');
      const s = await waitStored(a, (s) => s.table && rows(s.table).some((r) => r.startsWith('AAA:')), 'tab A\'s handle');
      console.log(`two tabs: the stored table ${rows(s.table).join(', ')}`);
      assert.ok(rows(s.table).some((r) => r.startsWith('BBB:')), `tab A's save lost tab B's score: ${rows(s.table)}`);
      a.assertClean();
      b.assertClean();
      assert.deepEqual([...a.expected, ...b.expected], []);
    } finally {
      if (b) await b.close();
      await a.close();
    }
  });
});
