// The page's sound over a whole session, judged as the desktop's session
// test judges OpenAL Soft's capture: the title music, Play (the title music
// stops and the match music starts), a match with its hits, walls, clouds
// and explosions until the computer's four goals, the handle entry and its
// gasp, the dialog and its sound, "No" and the title music again with the
// menu's clicks, recorded at the page's output. It integrates near -18 LUFS
// (EBU R128), its true peak stays under -1 dBTP, no sample reaches full
// scale, and nothing starts or stops on a step.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser } from './chromium.mjs';
import { backgroundPixels, decodePng, showsDialog, showsHandleEntry, showsMenu } from './pixels.mjs';
import { recording, saveWav, sleep, withGame } from './support.mjs';

// BS.1770's K-weighting at the given rate: its high shelf and high-pass,
// from their analogue prototypes.
function kWeighting(rate) {
  let k = Math.tan((Math.PI * 1681.974450955533) / rate), q = 0.7071752369554196;
  const vh = Math.pow(10, 3.999843853973347 / 20), vb = Math.pow(vh, 0.4996667741545416);
  let a0 = 1 + k / q + k * k;
  const shelf = [(vh + (vb * k) / q + k * k) / a0, (2 * (k * k - vh)) / a0, (vh - (vb * k) / q + k * k) / a0,
    (2 * (k * k - 1)) / a0, (1 - k / q + k * k) / a0];
  k = Math.tan((Math.PI * 38.13547087602444) / rate);
  q = 0.5003270373238773;
  a0 = 1 + k / q + k * k;
  const high = [1, -2, 1, (2 * (k * k - 1)) / a0, (1 - k / q + k * k) / a0];
  return [shelf, high];
}

// Integrated loudness (EBU R128: 400 ms blocks every 100 ms, the -70 LUFS
// and the -10 LU gates) of the two channels.
function integratedLoudness(channels, rate) {
  const hop = Math.round(rate / 10), hops = new Float64Array(Math.floor(channels[0].length / hop));
  for (const x of channels) {
    const st = kWeighting(rate).map((c) => ({ c, x1: 0, x2: 0, y1: 0, y2: 0 }));
    for (let i = 0; i < hops.length * hop; ++i) {
      let v = x[i];
      for (const s of st) {
        const y = s.c[0] * v + s.c[1] * s.x1 + s.c[2] * s.x2 - s.c[3] * s.y1 - s.c[4] * s.y2;
        s.x2 = s.x1; s.x1 = v; s.y2 = s.y1; s.y1 = y;
        v = y;
      }
      hops[Math.floor(i / hop)] += (v * v) / hop;
    }
  }
  const blocks = [];
  for (let h = 0; h + 4 <= hops.length; ++h) blocks.push((hops[h] + hops[h + 1] + hops[h + 2] + hops[h + 3]) / 4);
  const lufs = (p) => -0.691 + 10 * Math.log10(Math.max(p, 1e-30));
  const gated = (gate) => {
    const kept = blocks.filter((b) => lufs(b) > gate);
    return kept.length ? kept.reduce((a, b) => a + b, 0) / kept.length : 0;
  };
  const absolute = gated(-70);
  return absolute > 0 ? lufs(gated(lufs(absolute) - 10)) : -200;
}

// The largest magnitude between samples too: 4x interpolation by a
// windowed sinc (48 taps a phase, Kaiser beta 8), as a true-peak meter does.
function truePeak(x) {
  const half = 24, up = 4;
  const i0 = (v) => { let s = 1, t = 1; for (let k = 1; k < 30; ++k) { t *= (v / (2 * k)) ** 2; s += t; } return s; };
  const phases = [];
  for (let ph = 1; ph < up; ++ph) {
    const taps = new Float64Array(2 * half);
    for (let j = 0; j < 2 * half; ++j) {
      const t = j - half + 1 - ph / up, r = t / half;
      const sinc = t === 0 ? 1 : Math.sin(Math.PI * t) / (Math.PI * t);
      taps[j] = Math.abs(r) >= 1 ? 0 : (sinc * i0(8 * Math.sqrt(1 - r * r))) / i0(8);
    }
    phases.push(taps);
  }
  let peak = 0;
  for (let i = 0; i < x.length; ++i) {
    peak = Math.max(peak, Math.abs(x[i]));
    for (const taps of phases) {
      let v = 0;
      for (let j = 0; j < 2 * half; ++j) {
        const at = i + j - half + 1;
        if (at >= 0 && at < x.length) v += x[at] * taps[j];
      }
      peak = Math.max(peak, Math.abs(v));
    }
  }
  return peak;
}

// A side jumping between digital silence (5 ms under -80 dBFS) and sound
// above -40 dBFS in one sample: a sound started or stopped dead.
function hardEdges(x, rate) {
  const quiet = 1e-4, loud = 0.01, hold = Math.round(rate / 200);
  let edges = 0, silentRun = 0;
  for (let i = 0; i < x.length; ++i) {
    const silent = Math.abs(x[i]) < quiet;
    if (!silent && Math.abs(x[i]) >= loud && silentRun >= hold) ++edges;
    if (silent && i > 0 && Math.abs(x[i - 1]) >= loud) {
      let j = i;
      while (j < x.length && j < i + hold && Math.abs(x[j]) < quiet) ++j;
      if (j === i + hold) ++edges;
    }
    silentRun = silent ? silentRun + 1 : 0;
  }
  return edges;
}

test('the page\'s session: loudness near -18 LUFS, true peak under -1 dBTP, no clipped sample, no dead start or stop', async () => {
  await withBrowser(async (browser) => {
    await withGame(browser, { name: 'mix-session' }, async (g) => {
      await g.start();
      const bg = decodePng(await g.gameFile('Info/bg.png'));
      await g.waitShot('menu', showsMenu, 30);
      await sleep(3000); // the title music
      await g.press('Enter');
      await g.waitShot('match', (i) => backgroundPixels(i, bg, { x0: 0, y0: 50, x1: 800, y1: 550 }) > 300000, 30);
      // The idle human lets the computer score four goals; explosions and a
      // lunge now and then, and the walls, paddles and clouds of the rally.
      const keys = ['r', 'g', 'b', 'ArrowRight'];
      const matchStart = Date.now();
      for (let i = 0; ; ++i) {
        assert.ok(Date.now() - matchStart < 240000, 'no handle entry within 240 s');
        await sleep(500);
        await g.press(keys[i % 4]);
        if (showsHandleEntry(await g.shot('rally'))) break;
      }
      // The handle entry: a few letters, Enter, the dialog and its sound.
      await sleep(1000);
      await g.page.keyboard.type('Zu', { delay: 60 });
      await sleep(300);
      await g.press('Enter');
      await g.waitShot('dialog', showsDialog, 30);
      await sleep(2500);
      // "No": back to the menu, whose music starts again, with its clicks.
      await g.press('ArrowRight');
      await sleep(200);
      await g.press('Enter');
      await g.waitShot('menu-again', showsMenu, 30);
      await sleep(1200);
      for (let i = 0; i < 6; ++i) {
        await g.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
        await sleep(350);
      }
      await sleep(1000);
      const rec = await recording(g);
      saveWav(rec, 'mix-session.wav');
      const seconds = rec.l.length / rec.rate;
      assert.ok(seconds > 30, `only ${seconds.toFixed(1)} s recorded`);
      const lufs = integratedLoudness([rec.l, rec.r], rec.rate);
      const peak = Math.max(truePeak(rec.l), truePeak(rec.r));
      const clipped = [rec.l, rec.r].reduce((n, x) => n + x.filter((v) => Math.abs(v) >= 32767 / 32768).length, 0);
      const edges = hardEdges(rec.l, rec.rate) + hardEdges(rec.r, rec.rate);
      const db = (v) => 20 * Math.log10(Math.max(v, 1e-12));
      console.log(`page session of ${seconds.toFixed(1)} s at ${rec.rate} Hz: ${lufs.toFixed(2)} LUFS, true peak ${db(peak).toFixed(2)} dBTP, ` +
        `${clipped} clipped samples, ${edges} hard edges`);
      assert.ok(Math.abs(lufs + 18) <= 1.5, `${lufs.toFixed(2)} LUFS`);
      assert.ok(db(peak) <= -1, `true peak ${db(peak).toFixed(2)} dBTP`);
      assert.equal(clipped, 0);
      assert.equal(edges, 0);
    });
  });
});
