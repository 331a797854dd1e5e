// Two tabs of the site, each storing a score, as two copies of the desktop
// game do: tab A reaches its handle entry on the empty table and waits
// there, hidden, while tab B plays and stores "BBB"; then A stores "AAA".
// A's save ranks against the table as stored at that moment, so both
// scores are kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import { enterHandle, open, play, rows, toHandleEntry, waitStored } from './storage.mjs';

test('two tabs of the site each store a score: both are in the table', async () => {
  await withBrowser(async (browser) => {
    const a = await open(browser, 'tab-a');
    let b = null;
    try {
      await a.start();
      await play(a);
      await toHandleEntry(a);
      // The same site (one server, one origin) in a second tab.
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
      assert.deepEqual([...a.expected, ...b.expected], [], 'a storage notice in the console');
    } finally {
      if (b) await b.close();
      await a.close();
    }
  });
});
