// The browser's storage misbehaving, as players meet it: a full store, a
// refused or missing IndexedDB, a write that throws, and the site's data
// cleared during play (two tabs that each store a score: tabs_test.mjs).
// The game goes on in every case, the stored table is never half-written,
// and the page says in plain words, outside the game's picture, when scores
// cannot be kept; the console names the cause, and no other console error
// is seen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import {
  answerNo, enterHandle, kTable, notice, open, play, rows, seed, stored, table, toHandleEntry, until, waitNotice, waitStored,
} from './storage.mjs';
import { showsMenu } from './pixels.mjs';
import { iniValue, sleep } from './support.mjs';

// Waits until the browser refuses a write for the quota: Chromium checks a
// write against the space it has cached, so for a while after the quota is
// lowered writes still go through (seen: the handle stored with a usage of
// 4734 bytes and a quota of 1; here the probe's 60th try, about 30 s on, is
// the first refused). The probe writes to a database of its own, not the
// page's.
async function quotaEnforced(g, seconds = 120) {
  let last = null;
  for (let probes = 1, end = Date.now() + seconds * 1000; Date.now() < end; ++probes) {
    last = await g.frame.evaluate(() => new Promise((ok) => {
      const open = indexedDB.open('quota-probe');
      open.onupgradeneeded = () => open.result.createObjectStore('p');
      open.onerror = () => ok(open.error ? open.error.name : 'error');
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction('p', 'readwrite');
        tx.objectStore('p').put(new Uint8Array(4096), Date.now());
        tx.oncomplete = () => { db.close(); ok('stored'); };
        tx.onabort = () => { db.close(); ok(tx.error ? tx.error.name : 'aborted'); };
      };
    }));
    if (last === 'QuotaExceededError') {
      console.log(`full store: the browser refused a write over the quota at the probe's try ${probes}`);
      return;
    }
    await sleep(500);
  }
  assert.fail(`the browser still takes writes over the quota after ${seconds} s (the probe's last write: ${last})`);
}

test('a full store: the game goes on after Enter, the notice says the storage is full, the old table is kept whole', async () => {
  await withBrowser(async (browser) => {
    const g = await open(browser, 'quota');
    try {
      const old = table([['ONE', 5000], ['TWO', 3000], ['THREE', 0]]);
      await g.waitState('waiting', 90);
      await seed(g.frame, old);
      // A quota of one byte, below what the site holds already: every
      // write fails (the usage the browser reports lags behind, so a quota
      // of that size can still let a small write through).
      await g.cdp.send('Storage.overrideQuotaForOrigin', { origin: g.server.origin, quotaSize: 1 });
      await g.page.reload();
      g.frame = g.page.mainFrame();
      await quotaEnforced(g);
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
      await waitStored(g, (s) => s.keys.length === 0, 'an empty store');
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
