// The page as it loads from hosts and links that are not a developer's:
// a slow link (1.6 Mbit/s, 150 ms), where a bar shows the program's and the
// data's bytes as they come, and a host that sends the program as
// application/octet-stream, from which the program is still fetched once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { withBrowser } from './chromium.mjs';
import { showsMenu } from './pixels.mjs';
import { siteDir, sleep, withGame } from './support.mjs';

// The names the site gave the program and the data by their content, from
// the map in front of zorva.js that the page itself reads.
function siteNames() {
  const m = /Module\.zorvaFiles = (\{[^\n]*\});/.exec(readFileSync(join(siteDir, 'zorva.js'), 'utf8'));
  assert.ok(m, 'zorva.js has no map of the files named by their content');
  const names = JSON.parse(m[1]);
  assert.ok(names['zorva.wasm'] && names['zorva.data'], `the map names ${Object.keys(names)}`);
  return names;
}
const size = (name) => statSync(join(siteDir, siteNames()[name])).size;

// Bytes each file of the site took on the wire, from the browser's own
// network record, and how many responses each had.
function wire(cdp) {
  const urls = new Map(), bytes = new Map();
  bytes.responses = new Map();
  cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
  cdp.on('Network.loadingFinished', (e) => {
    const name = (urls.get(e.requestId) || '').replace(/^.*\//, '');
    bytes.set(name, (bytes.get(name) || 0) + e.encodedDataLength);
    bytes.responses.set(name, (bytes.responses.get(name) || 0) + 1);
  });
  return bytes;
}

test('a slow link: the loading bar moves with the bytes of the program and the data until the start screen', async () => {
  await withBrowser(async (browser) => {
    let bytes, started;
    await withGame(browser, {
      name: 'slow-link',
      // The throttle is in place before the page asks for anything.
      beforeLoad: async (page) => {
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {
          offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
        });
        bytes = wire(cdp);
        started = Date.now();
      },
    }, async (g) => {
      // The bar, looked at every 250 ms without a user activation.
      const seen = [];
      for (const end = Date.now() + 240000; Date.now() < end;) {
        const look = await g.evaluateWithoutGesture(`({
          state: window.zorvaState,
          value: document.getElementById('progress').value,
          determinate: document.getElementById('progress').hasAttribute('value'),
          shown: getComputedStyle(document.getElementById('loading')).display !== 'none',
          text: document.getElementById('progress-bytes').textContent,
        })`);
        if (look.state !== 'loading') break;
        if (look.shown && look.determinate) seen.push(look);
        await sleep(250);
      }
      await g.waitState('waiting', 60, { gesture: false });
      const seconds = (Date.now() - started) / 1000;
      const values = seen.map((s) => s.value);
      const rising = values.filter((v, i) => i > 0 && v > values[i - 1]).length;
      console.log(`slow link: start screen after ${seconds.toFixed(1)} s; the bar at ${values.length} looks, rising ${rising} times, ` +
        `from ${values[0]?.toFixed(3)} to ${values[values.length - 1]?.toFixed(3)}; last text "${seen[seen.length - 1]?.text}"; ` +
        `on the wire: ${[...bytes].map(([n, b]) => `${n} ${b}`).join(', ')}`);
      assert.ok(values.length >= 10, `the bar was shown at only ${values.length} looks`);
      assert.ok(rising >= 8, `the bar rose only ${rising} times`);
      assert.ok(values.every((v, i) => i === 0 || v >= values[i - 1]), `the bar went back: ${values}`);
      assert.ok(values[0] < 0.2 && values[values.length - 1] > 0.9, `the bar did not go from start to end: ${values[0]} .. ${values[values.length - 1]}`);
      // The bytes it counts are the program's and the data's.
      const total = size('zorva.wasm') + size('zorva.data');
      assert.match(seen[seen.length - 1].text, new RegExp(`of ${(total / 1e6).toFixed(1)} MB`), 'the bar does not count the program and the data');
      // The early fetches of index.html are the ones the loader takes: each
      // file came over the wire once.
      for (const name of Object.values(siteNames()))
        assert.equal(bytes.responses.get(name), 1, `${name} came ${bytes.responses.get(name) || 0} times`);
      await g.start();
      await g.waitShot('menu', showsMenu, 60);
    });
  });
});

test('a host that sends the program as application/octet-stream: it is fetched once, and the game starts', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'octet-stream', serveOptions: { types: { '.wasm': 'application/octet-stream' } } }, async (g) => {
      await g.start();
      await g.waitShot('menu', showsMenu, 60);
      const names = siteNames();
      const fetched = (name) => g.server.requests.filter((r) => r.path.endsWith('/' + names[name])).length;
      console.log(`octet-stream host: ${names['zorva.wasm']} asked for ${fetched('zorva.wasm')} time(s), ` +
        `${names['zorva.data']} ${fetched('zorva.data')}; the log says nothing of a fallback: ` +
        `${!g.logs.some((l) => /streaming compil|falling back/i.test(l))}`);
      assert.equal(fetched('zorva.wasm'), 1, `the program was fetched ${fetched('zorva.wasm')} times`);
      assert.equal(fetched('zorva.data'), 1, `the data package was fetched ${fetched('zorva.data')} times`);
      assert.ok(!g.logs.some((l) => /falling back to ArrayBuffer/.test(l)), 'Emscripten fell back to a second fetch');
    });
  });
});
