// The engine's sound in the page, measured at the page's own output as the
// desktop's mixer test measures OpenAL Soft's captured wave, against the
// desktop's bounds: pitch, volume, pan, a pan and volume that follow a
// playing sound, a looped effect and a looped stereo stream without gaps,
// and a stream's length. The probe page (tests/web/sound_probe.cpp, in the
// game's own page) plays the cases one after another with silence between
// them, from the start click on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { withBrowser } from './chromium.mjs';
import { GamePage, recording, saveWav } from './support.mjs';

const probeDir = process.env.ZORVA_WEB_PROBE;
const kSilence = 1e-3; // -60 dBFS

// Stretches of sound, [begin, end) in samples, split where the output is
// silent for more than 30 ms.
function spans(rec) {
  const out = [], gap = Math.round(0.03 * rec.rate);
  let begin = -1, lastLoud = -1;
  for (let i = 0; i < rec.l.length; ++i) {
    const loud = Math.abs(rec.l[i]) >= kSilence || Math.abs(rec.r[i]) >= kSilence;
    if (!loud) continue;
    if (begin < 0) begin = i;
    else if (i - lastLoud > gap) { out.push({ begin, end: lastLoud + 1 }); begin = i; }
    lastLoud = i;
  }
  if (begin >= 0) out.push({ begin, end: lastLoud + 1 });
  return out;
}

const inner = (s, m) => ({ begin: s.begin + m, end: Math.max(s.begin + m, s.end - m) });
const rms = (v, s) => { let a = 0; for (let i = s.begin; i < s.end; ++i) a += v[i] * v[i]; return s.end > s.begin ? Math.sqrt(a / (s.end - s.begin)) : 0; };
function frequency(v, s, rate) {
  let first = 0, last = 0, n = 0;
  for (let i = s.begin + 1; i < s.end; ++i) {
    if (v[i - 1] < 0 && v[i] >= 0) { if (n === 0) first = i; last = i; ++n; }
  }
  return n < 2 ? 0 : ((n - 1) * rate) / (last - first);
}
function quietWindows(rec, s, window, floor) {
  let q = 0;
  for (let b = s.begin; b + window <= s.end; b += window) {
    const w = { begin: b, end: b + window };
    if (Math.max(rms(rec.l, w), rms(rec.r, w)) < floor) ++q;
  }
  return q;
}
const maxStep = (v, s) => { let m = 0; for (let i = s.begin + 1; i < s.end; ++i) m = Math.max(m, Math.abs(v[i] - v[i - 1])); return m; };

// The cases the probe plays, in order, with sound; "volume 0" plays none.
const audible = ['pitch 1', 'pitch 0.5', 'pitch 2', 'volume 100', 'volume 25', 'pan -100', 'pan 100', 'pan -25', 'pan 25',
  'pan follows', 'looped effect', 'looped stream', 'stream'];

// The page's main thread kept busy for 100 ms at a time, with a short
// breath between: every animation frame, and Emscripten's OpenAL timer that
// hands queued sound to Web Audio, comes up to 100 ms late, as on a slow
// device.
function holdUpFrames() {
  const hold = () => {
    const until = performance.now() + 100;
    while (performance.now() < until);
    window.__zorvaHeld = (window.__zorvaHeld || 0) + 1;
    window.__zorvaHold = setTimeout(hold, 20);
  };
  hold();
}

// The page's main thread stopped once for 700 ms, 300 ms into the 2 s
// stream, as a loaded machine stops it (stalls of 600 to 850 ms were seen at
// load 70): neither the frame loop that feeds the stream nor the browser's
// OpenAL timer runs, and the stream plays on from what it was handed.
function stallInTheStream() {
  const log = console.log;
  console.log = function (...args) {
    if (/(^|: )case stream\s*$/.test(String(args[0]))) {
      setTimeout(() => {
        const until = performance.now() + 700;
        while (performance.now() < until);
        window.__zorvaStalled = true;
      }, 300);
    }
    return log.apply(this, args);
  };
}

// ZORVA_WEB_LOOKAHEAD sets the browser's OpenAL lead (AL.QUEUE_LOOKAHEAD,
// in seconds) in place of the engine's, to measure which lead survives.
const lookahead = process.env.ZORVA_WEB_LOOKAHEAD;

for (const [busy, stall] of [[false, false], [true, false], [false, true]]) {
test(`the engine's sound in the page${busy ? ', its frames held up 100 ms at a time' : ''}${stall ? ', its main thread stopped for 700 ms in the stream' : ''}: ` +
  'pitch, volume, pan, loops and a stream as on the desktop', async () => {
  assert.ok(probeDir && existsSync(join(probeDir, 'zorva.js')), `no sound probe page in ${probeDir} (the web build's zorva_sound_probe)`);
  await withBrowser(async (browser) => {
    const name = busy ? 'sound-held-up' : stall ? 'sound-stalled' : 'sound';
    const g = await GamePage.open(browser, { site: probeDir, name });
    try {
      await g.start();
      if (lookahead) await g.frame.evaluate((s) => { window.AL.QUEUE_LOOKAHEAD = Number(s); }, lookahead);
      if (busy) await g.frame.evaluate(holdUpFrames);
      if (stall) await g.frame.evaluate(stallInTheStream);
      await g.waitLog('probe done', { seconds: busy ? 180 : 90 });
      if (busy) console.log(`held up ${await g.frame.evaluate(() => { clearTimeout(window.__zorvaHold); return window.__zorvaHeld; })} times for 100 ms`);
      if (stall) assert.ok(await g.frame.evaluate(() => window.__zorvaStalled), 'the main thread was not stopped in the stream');
      g.assertClean();
      const rec = await recording(g);
      saveWav(rec, `${name}-probe.wav`);
      const ms = (x) => Math.round((rec.rate * x) / 1000);
      const found = spans(rec);
      assert.equal(found.length, audible.length,
        `${found.length} stretches of sound, not ${audible.length}: ${found.map((s) => ((s.end - s.begin) / rec.rate).toFixed(3)).join(', ')} s`);
      const at = Object.fromEntries(audible.map((name, i) => [name, found[i]]));
      const seconds = (s) => (s.end - s.begin) / rec.rate;

      // Pitch scales the frequency and the length together.
      for (const [name, pitch] of [['pitch 1', 1], ['pitch 0.5', 0.5], ['pitch 2', 2]]) {
        const s = at[name], f = frequency(rec.l, inner(s, ms(10)), rec.rate);
        console.log(`${name}: ${f.toFixed(2)} Hz for ${seconds(s).toFixed(3)} s`);
        assert.ok(Math.abs(f - 440 * pitch) <= 440 * pitch * 0.01, `${name}: ${f} Hz`);
        assert.ok(Math.abs(seconds(s) - 0.3 / pitch) <= 0.01, `${name}: heard for ${seconds(s)} s`);
      }
      // Centred: as loud on both sides.
      const c = inner(at['pitch 1'], ms(20));
      const centre = rms(rec.r, c) / rms(rec.l, c);
      assert.ok(centre >= 0.9 && centre <= 1.1, `pan 0: right/left ${centre}`);

      // Volume is a linear gain (and 0 plays nothing: the gap after
      // "volume 25" spans the whole silent case).
      const level = (name) => { const s = inner(at[name], ms(20)); return rms(rec.l, s) + rms(rec.r, s); };
      const quarter = level('volume 25') / level('volume 100');
      console.log(`volume 25: ${quarter.toFixed(4)} of volume 100`);
      assert.ok(Math.abs(quarter - 0.25) <= 0.25 * 0.05, `volume 25 gives ${quarter} of volume 100`);
      const silentGap = (at['pan -100'].begin - at['volume 25'].end) / rec.rate;
      assert.ok(silentGap > 1.0, `volume 0 was heard (the gap after volume 25 is ${silentGap} s)`);

      // Pan, by the desktop's bounds on the right/left ratio.
      for (const [name, lo, hi] of [['pan 100', 8, 1e9], ['pan -100', 0, 1 / 8], ['pan 25', 1.5, 8], ['pan -25', 1 / 8, 1 / 1.5]]) {
        const s = inner(at[name], ms(20)), ratio = rms(rec.r, s) / Math.max(rms(rec.l, s), 1e-9);
        console.log(`${name}: right/left ${ratio.toPrecision(3)}`);
        assert.ok(ratio >= lo && ratio <= hi, `${name}: right/left ${ratio}, not in [${lo}, ${hi}]`);
      }

      // Pan and volume changed on a playing sound.
      {
        const s = at['pan follows'];
        const before = { begin: s.begin + ms(20), end: s.begin + ms(170) }, after = { begin: s.end - ms(170), end: s.end - ms(20) };
        assert.ok(rms(rec.l, before) > 8 * rms(rec.r, before), 'the sound did not start on the left');
        assert.ok(rms(rec.r, after) > 8 * rms(rec.l, after), 'the sound did not move to the right');
        const half = rms(rec.r, after) / rms(rec.l, before);
        console.log(`pan follows: ${half.toFixed(3)} of the level after the volume went to 50`);
        assert.ok(Math.abs(half - 0.5) <= 0.5 * 0.05, `volume 50 on a playing sound gives ${half}`);
      }

      // Loops: no gap, no click where they join, as long as they were let run.
      // Each is stopped 1 s after it started; a stream is heard 50 ms
      // later than an effect, after the page's lead-in of silence.
      for (const [name, least] of [['looped effect', 0.95], ['looped stream', 0.9]]) {
        const s = inner(at[name], ms(10));
        const quiet = quietWindows(rec, s, ms(5), 0.1), step = Math.max(maxStep(rec.l, s), maxStep(rec.r, s));
        console.log(`${name}: ${seconds(at[name]).toFixed(3)} s, ${quiet} quiet 5 ms windows, largest step ${step.toFixed(3)}`);
        assert.ok(seconds(at[name]) > least, `${name}: heard only ${seconds(at[name])} s of 1 s`);
        assert.equal(quiet, 0, `${name}: gaps`);
        assert.ok(step < 0.1, `${name}: a click (step ${step})`);
      }
      {
        const s = inner(at['looped stream'], ms(10));
        const l = frequency(rec.l, s, rec.rate), r = frequency(rec.r, s, rec.rate);
        console.log(`looped stream: ${l.toFixed(1)} Hz left, ${r.toFixed(1)} Hz right`);
        assert.ok(Math.abs(l - 440) <= 4.4 && Math.abs(r - 660) <= 6.6, `the stereo stream gives ${l} / ${r} Hz`);
      }

      // The 2 s stream plays once, whole and in order: its sweep's frequency
      // in every 100 ms is where it should be.
      {
        const s = at.stream;
        console.log(`stream: ${seconds(s).toFixed(4)} s`);
        assert.ok(Math.abs(seconds(s) - 2.0) <= 0.01, `the 2 s stream lasts ${seconds(s)} s`);
        for (let t = 0.05; t + 0.1 < 1.95; t += 0.1) {
          const w = { begin: s.begin + ms(t * 1000), end: s.begin + ms((t + 0.1) * 1000) };
          const want = 300 + (600 * (t + 0.05)) / 2, f = frequency(rec.l, w, rec.rate);
          assert.ok(Math.abs(f - want) <= want * 0.02, `the stream at ${t.toFixed(2)} s: ${f.toFixed(1)} Hz, not ${want.toFixed(1)}`);
        }
      }
    } finally {
      await g.close();
    }
  });
});
}
