/*
 * Renders notes, drum hits and loop effects as float samples, and measures or shapes finished
 * sounds. RenderNote picks an oscillator by wave type, then passes each sample through an optional
 * Svf filter and the envelope; StereoLoop::Add lays such mono buffers into a loop. LoopDelay,
 * LoopReverb and LoopEq go round a loop twice, so the pass they keep starts from the state the
 * loop's end left behind. FM, saturation and true-peak metering share one low-pass for work at
 * four times the rate. The noise drums advance the caller's Rng, so their order and lengths decide
 * which numbers later draws get.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

constexpr double kPi = 3.141592653589793;

// Sums the power series, getting each term from the last by a factor (v / 2k) squared. For v = 2
// the terms run 1, 1, 0.25, 0.028 and the sum nears 2.28. For the shapes 8 and 9 used here the
// terms are negligible long before k reaches 40.
double BesselI0(double v) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40; ++k) {
    const double half = v / (2.0 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

// A Kaiser window of shape beta at r in -1..1.
double Kaiser(double r, double beta) {
  // Keeps the square root's argument positive and makes the window exactly zero at both ends.
  if (r <= -1.0 || r >= 1.0) return 0.0;
  return BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
}

// The band-limited step's residual: a step smoothed by a windowed sinc that
// passes up to 18.5 kHz, minus the ideal step, tabulated at 1024 points a
// sample over kBlepHalf samples each side of the edge. Added around each
// edge of a naive wave, it takes out the partials above the band that would
// otherwise fold back. Read between its points by linear interpolation,
// whose error is a floor of noise under every edge: at 64 points a sample
// the serve cue's lead (a 25 % pulse at 1046.5 Hz) had it 62 to 92 dB
// under the note between its harmonics, at 1024 points 77 to 145 dB
// (4096 points measure the same).
constexpr int kBlepHalf = 16, kBlepSteps = 1024;
const std::vector<double>& BlepResidual() {
  static const std::vector<double> table = [] {
    // The odd size, 32769, puts one entry exactly on the edge, at index 16384, with 16384 entries
    // on either side.
    const int size = 2 * kBlepHalf * kBlepSteps + 1;
    const double fc = 18500.0 / kRate;  // cycles per sample
    std::vector<double> impulse(static_cast<std::size_t>(size)), out(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
      const double t = double(i - kBlepHalf * kBlepSteps) / kBlepSteps;
      const double x = 2.0 * fc * t;
      const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
      impulse[std::size_t(i)] = sinc * Kaiser(t / kBlepHalf, 8.0);
    }
    // The running sum of the impulse is the smoothed step. Dividing by the total makes it end at
    // 1, so the residual is zero at both ends of the table and adding it leaves no offset beyond
    // its 32 samples.
    double sum = 0.0, total = 0.0;
    for (double v : impulse) total += v;
    for (int i = 0; i < size; ++i) {
      sum += impulse[std::size_t(i)];
      const double step = i >= kBlepHalf * kBlepSteps ? 1.0 : 0.0;
      out[std::size_t(i)] = sum / total - step;
    }
    return out;
  }();
  return table;
}

// Adds a band-limited step of height jump at time edge (in samples of buf,
// which is padded by kBlepHalf on each side).
void AddBlep(std::vector<double>& buf, double edge, double jump) {
  const std::vector<double>& r = BlepResidual();
  // The first whole sample inside the window. For edge = 10.25 it is -5, so tau is -15.25, the
  // table position is 0.75 * 1024 = 768, and the padded index is -5 + 16 = 11.
  const double first = std::ceil(edge - kBlepHalf);
  for (int k = 0; k < 2 * kBlepHalf; ++k) {
    const double at = first + k;
    const double tau = at - edge;  // -kBlepHalf .. kBlepHalf
    const double pos = (tau + kBlepHalf) * kBlepSteps;
    const double whole = std::floor(pos);
    const std::ptrdiff_t j = std::ptrdiff_t(whole);
    // Interpolation reads entries j and j + 1, so both must lie in the table.
    if (j < 0 || j + 1 >= std::ptrdiff_t(r.size())) continue;
    const double frac = pos - whole;
    const std::ptrdiff_t index = std::ptrdiff_t(at) + kBlepHalf;
    // Drops the part of a correction that falls outside the padded buffer. Edges from 0 to the
    // unpadded length fit whole.
    if (index < 0 || index >= std::ptrdiff_t(buf.size())) continue;
    buf[std::size_t(index)] += jump * (r[std::size_t(j)] * (1.0 - frac) + r[std::size_t(j) + 1] * frac);
  }
}

// The low-pass of the 4x paths: 192 taps, 18 kHz, Kaiser beta 9 (about
// 90 dB down from 20.6 kHz), unit gain at 0 Hz.
constexpr int kOver = 4, kOverTaps = 192;
const std::vector<double>& OverFilter() {
  static const std::vector<double> h = [] {
    std::vector<double> taps(kOverTaps);
    // The cutoff in cycles per sample of the 4x rate: 18000 / 176400, about 0.102.
    const double fc = 18000.0 / (kOver * kRate);
    double total = 0.0;
    for (int i = 0; i < kOverTaps; ++i) {
      const double t = double(i) - (kOverTaps - 1) / 2.0;
      const double x = 2.0 * fc * t;
      const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
      // The extra 1.0 in the divisor keeps the outermost taps, 95.5 from the centre, just inside
      // the window; at r = 1 they would be zero and wasted.
      taps[std::size_t(i)] = sinc * Kaiser(t / ((kOverTaps - 1) / 2.0 + 1.0), 9.0);
      total += taps[std::size_t(i)];
    }
    // Scales the taps to sum to 1, which is what gives unit gain at 0 Hz.
    for (double& v : taps) v /= total;
    return taps;
  }();
  return h;
}

// Every fourth sample of hi after the low-pass: hi holds 4 samples for each
// output sample, with the filter's delay taken out.
std::vector<double> Decimate(const std::vector<double>& hi, std::size_t outFrames) {
  const std::vector<double>& h = OverFilter();
  // 95, the whole part of the filter's centre at 95.5. Reading that far ahead in hi lines the
  // output up with its input.
  const std::ptrdiff_t delay = (kOverTaps - 1) / 2;
  std::vector<double> out(outFrames, 0.0);
  for (std::size_t i = 0; i < outFrames; ++i) {
    const std::ptrdiff_t centre = std::ptrdiff_t(i) * kOver;
    double acc = 0.0;
    for (int k = 0; k < kOverTaps; ++k) {
      const std::ptrdiff_t at = centre + delay - k;
      // Samples beyond either end count as zero, so the ends are filtered as if silence surrounded
      // them; nothing wraps as it does in the loop effects.
      if (at >= 0 && at < std::ptrdiff_t(hi.size())) acc += h[std::size_t(k)] * hi[std::size_t(at)];
    }
    out[i] = acc;
  }
  return out;
}

// x at four times the rate, band-limited by the same low-pass.
std::vector<double> Upsample(const std::vector<double>& x) {
  const std::vector<double>& h = OverFilter();
  const std::ptrdiff_t delay = (kOverTaps - 1) / 2;
  std::vector<double> hi(x.size() * kOver, 0.0);
  for (std::size_t m = 0; m < hi.size(); ++m) {
    // Only every fourth tap meets a nonzero sample of the zero-stuffed input.
    const std::ptrdiff_t t = std::ptrdiff_t(m) + delay;
    double acc = 0.0;
    // Starts at the tap for which t - k is a multiple of 4, then keeps to such taps. For m = 0, t
    // is 95 and k starts at 3, which reads x[23]; k = 95 reads x[0]. Each output therefore costs
    // 48 products instead of 192.
    for (std::ptrdiff_t k = t % kOver; k < kOverTaps; k += kOver) {
      const std::ptrdiff_t at = (t - k) / kOver;
      if (at >= 0 && at < std::ptrdiff_t(x.size())) acc += h[std::size_t(k)] * x[std::size_t(at)];
    }
    // Three of every four stuffed samples are zero, which cuts the level to a quarter; the factor
    // 4 restores it.
    hi[m] = acc * kOver;
  }
  return hi;
}

// Attack and decay are straight lines, and the release is a squared curve down from whatever level
// the note had reached at hold, so a note let go during its attack or decay does not jump. With
// attack 0.005, decay 0.1, sustain 0.7 and hold 0.055 the level at hold is 0.85; halfway through
// the release it is 0.85 * 0.25, about 0.21.
float EnvelopeAt(const Envelope& e, double t, double hold) {
  auto level = [&](double u) -> double {
    if (u < e.attack) return u / std::max(1e-6f, e.attack);
    u -= e.attack;
    if (u < e.decay) return 1.0 - (1.0 - e.sustain) * (u / std::max(1e-6f, e.decay));
    return e.sustain;
  };
  if (t < hold) return float(level(t));
  double r = t - hold;
  // Also catches a release of 0, so the division below never has a zero divisor.
  if (r >= e.release) return 0.0f;
  return float(level(hold) * std::pow(1.0 - r / e.release, 2.0));
}

}  // namespace

std::size_t SampleCount(double seconds) {
  volatile double product = seconds * kRate;  // stored: rounded to double even in wider registers
  return std::size_t(product);
}

// Note 69 is 440 Hz and each 12 notes double it: 57 gives 220 Hz, 81 gives 880 Hz.
double NoteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// An amplitude gain, hence the 20: 20 dB is 10, -6 dB is about 0.5.
float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// Changes only the coefficients and leaves s1 and s2 alone, so the cutoff can move on every sample
// of a running sound, as RenderNote does.
void Svf::Set(float cutoffHz, float resonance) {
  // The upper limit, 19845 Hz, keeps the tangent below well away from its pole at half the sample
  // rate.
  cutoffHz = std::clamp(cutoffHz, 20.0f, 0.45f * float(kRate));
  g = float(std::tan(3.141592653589793 * cutoffHz / kRate));
  // Resonance 0 gives a damping of 2 and resonance 1 gives 0.1. It never reaches zero, so the
  // filter's ringing dies away.
  k = 2.0f - 1.9f * std::clamp(resonance, 0.0f, 1.0f);
}

// Solves the two integrators and their feedback together for the current sample, so no delay of
// one sample sits in the loop. v1 is the band-pass and v2 the low-pass; s1 and s2 carry the
// integrators to the next call, so samples must come in order.
float Svf::Process(float x) {
  float v1 = (s1 + g * (x - s2)) / (1.0f + g * (g + k));
  float v2 = s2 + g * v1;
  s1 = 2.0f * v1 - s1;
  s2 = 2.0f * v2 - s2;
  band = v1;
  high = x - k * v1 - v2;
  return v2;
}

namespace {

// The note's frequency at time t, with its vibrato.
double NoteFrequencyAt(const Instrument& inst, double freq, double t) {
  if (inst.vibratoDepth <= 0.0f || t <= inst.vibratoDelay) return freq;
  // The depth grows from zero over 0.2 s and the sine starts at phase 0 when the delay ends, so
  // the pitch leaves the plain note without a jump.
  const double depth = inst.vibratoDepth * std::min(1.0, (t - inst.vibratoDelay) / 0.2);
  return freq * std::pow(2.0, depth * std::sin(kTwoPi * inst.vibratoRate * (t - inst.vibratoDelay)) / 12.0);
}

// Saw and pulse copies: the naive wave plus a band-limited step at every
// edge (the edge's time found from the phase past it), so no partial above
// the band folds back.
std::vector<double> EdgeWaves(const Instrument& inst, double freq, std::size_t n) {
  const int copies = std::max(1, inst.unison);
  std::vector<double> buf(n + 2 * kBlepHalf, 0.0);
  const double width = inst.pulseWidth;
  for (int c = 0; c < copies; ++c) {
    // Spreads the copies evenly about the note: 3 copies with 20 cents sit at -10, 0 and +10. A
    // single copy stays in tune, which also avoids dividing by zero.
    const double spread = copies == 1 ? 0.0 : (double(c) / (copies - 1) - 0.5) * inst.detuneCents;
    const double ratio = std::pow(2.0, spread / 1200.0);
    const double gain = 1.0 / copies;
    double p = double(c) / copies;  // fixed start phases keep the copies apart
    for (std::size_t i = 0; i < n; ++i) {
      const double t = double(i) / kRate;
      // The phase step in cycles per sample. The code below wraps at most once a sample, so this
      // must stay under 1.
      const double dt = NoteFrequencyAt(inst, freq, t) * ratio / kRate;
      double v;
      if (inst.wave == Wave::Saw) {
        v = 2.0 * p - 1.0;
      } else {
        // At width 0.25 the two levels become 1.5 and -0.5, whose mean over a cycle is 0.25 * 1.5
        // - 0.75 * 0.5 = 0. The step between them stays 2, the height passed to AddBlep.
        v = (p < width ? 1.0 : -1.0) - (2.0 * width - 1.0);  // a narrow pulse carries DC; take it out
      }
      buf[i + kBlepHalf] += v * gain;
      const double next = p + dt;
      // The pulse falls between this sample and the next when the phase passes width. With p =
      // 0.2, width 0.25 and dt = 0.1 the edge lies at i + 0.5.
      if (inst.wave == Wave::Pulse && p < width && next >= width)
        AddBlep(buf, double(i) + (width - p) / dt, -2.0 * gain);
      p = next;
      if (p >= 1.0) {
        p -= 1.0;
        // After the wrap p is the phase gone since the edge, so the edge lies p / dt before sample
        // i + 1: p = 0.02 with dt = 0.1 puts it at i + 0.8.
        const double edge = double(i) + 1.0 - p / dt;
        AddBlep(buf, edge, (inst.wave == Wave::Saw ? -2.0 : 2.0) * gain);
        // A short high part can begin and end within one sample step; its falling edge then needs
        // its own correction here, since the test above saw only the phase before the wrap.
        if (inst.wave == Wave::Pulse && p >= width) AddBlep(buf, double(i) + 1.0 - (p - width) / dt, -2.0 * gain);
      }
    }
  }
  // Cuts off the padding, which only caught corrections reaching past either end of the note.
  return std::vector<double>(buf.begin() + kBlepHalf, buf.begin() + kBlepHalf + std::ptrdiff_t(n));
}

// Frequency modulation; at four times the rate when its sidebands (index + 3
// of them past the carrier) would reach past the band.
std::vector<double> FmWave(const Instrument& inst, double freq, std::size_t n) {
  // For a 1000 Hz note with index 5, ratio 2 reaches 1000 * (1 + 2 * 8) = 17000 Hz and stays at
  // the plain rate; ratio 3 reaches 25000 Hz and is oversampled. The starting index is used
  // because the decay can only lower it.
  const bool over = freq * (1.0 + inst.fmRatio * (inst.fmIndex + 3.0)) > 18000.0;
  const int factor = over ? kOver : 1;
  const double rate = double(kRate) * factor;
  std::vector<double> out(n * std::size_t(factor));
  double phase = 0.0, modPhase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / rate;
    const double f = NoteFrequencyAt(inst, freq, t);
    const double index = inst.fmIndex * (inst.fmIndexDecay > 0.0f ? std::exp(-t / inst.fmIndexDecay) : 1.0);
    out[i] = std::sin(kTwoPi * phase + index * std::sin(kTwoPi * modPhase));
    phase += f / rate;
    // Keeping both phases within one cycle stops long notes from losing precision in the sine's
    // argument.
    if (phase >= 1.0) phase -= 1.0;
    modPhase += f * inst.fmRatio / rate;
    if (modPhase >= 1.0) modPhase -= 1.0;
  }
  return over ? Decimate(out, n) : out;
}

}  // namespace

std::vector<float> BandLimitedSaw(const std::vector<double>& hz) {
  std::vector<double> buf(hz.size() + 2 * kBlepHalf, 0.0);
  double p = 0.0;
  for (std::size_t i = 0; i < hz.size(); ++i) {
    const double dt = hz[i] / kRate;
    buf[i + kBlepHalf] = 2.0 * p - 1.0;
    p += dt;
    if (p >= 1.0) {
      p -= 1.0;
      AddBlep(buf, double(i) + 1.0 - p / dt, -2.0);
    }
  }
  return std::vector<float>(buf.begin() + kBlepHalf, buf.begin() + kBlepHalf + std::ptrdiff_t(hz.size()));
}

// Makes the raw wave for the whole note first, then filters it and applies the envelope in one
// run. The length covers hold plus release, with one extra sample so that the result is never
// empty.
std::vector<float> RenderNote(const Instrument& inst, double freq, double hold, float velocity) {
  double total = hold + inst.env.release;
  std::size_t n = SampleCount(total) + 1;
  std::vector<double> wave;
  switch (inst.wave) {
    case Wave::Saw:
    case Wave::Pulse:
      wave = EdgeWaves(inst, freq, n);
      break;
    case Wave::Fm:
      wave = FmWave(inst, freq, n);
      break;
    case Wave::Sine: {
      wave.resize(n);
      double phase = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        wave[i] = std::sin(kTwoPi * phase);
        phase += NoteFrequencyAt(inst, freq, double(i) / kRate) / kRate;
        if (phase >= 1.0) phase -= 1.0;
      }
      break;
    }
    case Wave::Triangle: {
      // A band-limited square, leakily integrated: its partials fall by
      // 12 dB an octave, so what the steps leave above the band is tiny.
      Instrument square = inst;
      // Works on a copy, so the vibrato carries over while width and unison are forced to what a
      // single symmetric square needs.
      square.wave = Wave::Pulse;
      square.pulseWidth = 0.5f;
      square.unison = 1;
      const std::vector<double> sq = EdgeWaves(square, freq, n);
      wave.resize(n);
      double tri = -1.0;  // the triangle starts at its trough
      for (std::size_t i = 0; i < n; ++i) {
        const double dt = NoteFrequencyAt(inst, freq, double(i) / kRate) / kRate;
        // Half a cycle lasts 0.5 / dt samples, so the factor 4 * dt climbs by 2 in that time, from
        // -1 to 1. The leak of dt / 2 a sample lets any offset fade over a couple of cycles
        // instead of building up.
        tri = dt * 4.0 * sq[i] + (1.0 - dt * 0.5) * tri;
        wave[i] = tri;
      }
      break;
    }
  }
  std::vector<float> out(n, 0.0f);
  Svf filter;
  const bool filtered = inst.cutoff > 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    float v = float(wave[i]);
    if (filtered) {
      // The cutoff starts at cutoff + cutoffEnv and falls exponentially to cutoff. The floor on
      // the decay time avoids a division by zero.
      float cut = inst.cutoff + inst.cutoffEnv * float(std::exp(-t / std::max(1e-3f, inst.cutoffDecay)));
      filter.Set(cut, inst.resonance);
      v = filter.Process(v);
    }
    out[i] = v * EnvelopeAt(inst.env, t, hold) * velocity * inst.gain;
  }
  return out;
}

// The beater's knock rises over about a millisecond and the whole drum
// over two: an instant attack is heard as a click on every beat.
std::vector<float> Kick(float punch) {
  std::size_t n = SampleCount(0.42);
  std::vector<float> out(n);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    // The pitch drops from 46 + 110 + 40 = 196 Hz to 46 Hz, the last term fading first. Summing f
    // into phase keeps the sine continuous while it falls.
    double f = 46.0 + 110.0 * std::exp(-t / 0.035) + 40.0 * std::exp(-t / 0.006);
    phase += f / kRate;
    double body = std::sin(kTwoPi * phase) * std::exp(-t / 0.16);
    double click = (1.0 - std::exp(-t / 0.0004)) * std::exp(-t / 0.002) * punch;
    double attack = t < 0.002 ? 0.5 - 0.5 * std::cos(kPi * t / 0.002) : 1.0;
    double v = (body + 0.6 * click) * attack;
    // The tanh rounds the peaks off below 1, and the last 20 ms ramp to zero so the cut end does
    // not click.
    out[i] = float(std::tanh(1.6 * v) * std::min(1.0, (0.42 - t) / 0.02));
  }
  return out;
}

std::vector<float> Snare(Rng& rng, float tone) {
  std::size_t n = SampleCount(0.3);
  std::vector<float> out(n);
  Svf band;
  band.Set(3200.0f, 0.35f);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    // The returned low-pass is ignored; the call is made for the band and high outputs it leaves
    // in the filter.
    band.Process(rng.Noise());
    float noise = band.band * 2.2f + band.high * 0.4f;
    // The body's pitch falls from 245 Hz to 185 Hz within a few hundredths of a second.
    phase += (185.0 + 60.0 * std::exp(-t / 0.01)) / kRate;
    double body = std::sin(kTwoPi * phase) * std::exp(-t / 0.045) * tone;
    out[i] = float((noise * std::exp(-t / 0.075) + body) * std::min(1.0, (0.3 - t) / 0.01));
  }
  return out;
}

std::vector<float> Hat(Rng& rng, bool open) {
  double len = open ? 0.35 : 0.06;
  std::size_t n = SampleCount(len);
  std::vector<float> out(n);
  Svf hp;
  hp.Set(7500.0f, 0.2f);
  // The open hat has only decayed to about 5 % at its end (0.35 s over 0.12 s), so the 5 ms ramp
  // below is needed to close it smoothly.
  double decay = open ? 0.12 : 0.018;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    hp.Process(rng.Noise());
    out[i] = float(hp.high * std::exp(-t / decay) * std::min(1.0, (len - t) / 0.005));
  }
  return out;
}

std::vector<float> Clap(Rng& rng) {
  std::size_t n = SampleCount(0.25);
  std::vector<float> out(n);
  Svf band;
  band.Set(1500.0f, 0.4f);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    band.Process(rng.Noise());
    // Three quick bursts, then a short tail.
    double env = 0.0;
    // Bursts start at 0, 11 and 22 ms. Taking the largest instead of the sum keeps the envelope at
    // 1 or less; when the second starts, the first is down to about 0.06.
    for (int b = 0; b < 3; ++b) {
      double tb = t - b * 0.011;
      if (tb >= 0) env = std::max(env, std::exp(-tb / 0.004));
    }
    // The tail begins at 0.6 with the third burst and overtakes it about 2 ms later, as it decays
    // 15 times more slowly.
    env = std::max(env, 0.6 * std::exp(-(t - 0.022) / 0.06) * (t > 0.022 ? 1.0 : 0.0));
    out[i] = float(band.band * 2.5 * env);
  }
  return out;
}

void StereoLoop::Add(const std::vector<float>& mono, std::size_t start, float gain, float pan) {
  // Maps pan -1..1 to an angle of 0 to 90 degrees, so the squares of the two gains have a constant
  // sum. The factor of root two below makes both gains equal to gain at the centre, and a
  // hard-panned side 1.41 times that.
  double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * 0.25 * 3.141592653589793;
  float gl = gain * float(std::cos(angle)) * 1.41421356f, gr = gain * float(std::sin(angle)) * 1.41421356f;
  std::size_t n = Frames();
  for (std::size_t i = 0; i < mono.size(); ++i) {
    // In a loop of 1000 frames with start 900, sample 150 lands on frame 50. A sound longer than
    // the loop goes round again and adds to itself. The loop must not be empty.
    std::size_t at = (start + i) % n;
    l[at] += mono[i] * gl;
    r[at] += mono[i] * gr;
  }
}

// Runs over this loop's frames, so other must be at least as long.
void StereoLoop::Mix(const StereoLoop& other, float gain) {
  for (std::size_t i = 0; i < Frames(); ++i) {
    l[i] += other.l[i] * gain;
    r[i] += other.r[i] * gain;
  }
}

// Returns the echoes alone, without the dry input, so the caller mixes them in. The input enters
// the left line only: it is heard on the left after delayFrames, then on the right after twice
// that, and so on. delayFrames must be at least 1.
StereoLoop LoopDelay(const StereoLoop& in, std::size_t delayFrames, float feedback, float damping) {
  std::size_t n = in.Frames();
  StereoLoop out(n);
  std::vector<float> bl(delayFrames, 0.0f), br(delayFrames, 0.0f);
  std::size_t at = 0;
  float lowL = 0.0f, lowR = 0.0f;
  // The lines, their position and the damping filters carry on from the first pass into the
  // second, so the loop length need not be a multiple of the delay.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < n; ++i) {
      float dl = bl[at], dr = br[at];
      // A one-pole low-pass in the feedback path, so each repeat is duller than the last. Damping
      // 0 passes everything; values nearer 1 remove more treble.
      lowL += (dl - lowL) * (1.0f - damping);
      lowR += (dr - lowR) * (1.0f - damping);
      // Ping-pong: the left echo feeds the right line and back.
      bl[at] = in.l[i] * 0.5f + in.r[i] * 0.5f + lowR * feedback;
      br[at] = lowL * feedback;
      at = (at + 1) % delayFrames;
      if (pass == 1) {
        out.l[i] = dl;
        out.r[i] = dr;
      }
    }
  return out;
}

namespace {

// A delay line that feeds its output back through a one-pole low-pass, so the echoes lose treble
// as they fade. The feedback must stay below 1 for them to die away, and the size must not be
// zero.
class Comb {
 public:
  explicit Comb(std::size_t size) : buffer(size, 0.0f) {}
  float Process(float x, float feedback, float damp) {
    float y = buffer[at];
    store = y * (1.0f - damp) + store * damp;
    buffer[at] = x + store * feedback;
    at = (at + 1) % buffer.size();
    return y;
  }

 private:
  std::vector<float> buffer;
  std::size_t at = 0;
  float store = 0.0f;
};

class Allpass {
 public:
  explicit Allpass(std::size_t size) : buffer(size, 0.0f) {}
  float Process(float x) {
    float b = buffer[at];
    buffer[at] = x + b * 0.5f;
    at = (at + 1) % buffer.size();
    return b - x;
  }

 private:
  std::vector<float> buffer;
  std::size_t at = 0;
};

}  // namespace

StereoLoop LoopReverb(const StereoLoop& in, float roomSize, float damping) {
  static const std::size_t combSizes[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const std::size_t allpassSizes[] = {556, 441, 341, 225};
  // The right side's lines are 23 samples longer, so the same mono input gives two different tails
  // and the reverb sounds wide.
  const std::size_t spread = 23;
  std::vector<Comb> combL, combR;
  std::vector<Allpass> apL, apR;
  for (std::size_t s : combSizes) {
    combL.emplace_back(s);
    combR.emplace_back(s + spread);
  }
  for (std::size_t s : allpassSizes) {
    apL.emplace_back(s);
    apR.emplace_back(s + spread);
  }
  // Room size 0 gives 0.7, 0.5 gives 0.84 and 1 gives 0.98, so the tail decays for any size in
  // 0..1.
  float feedback = 0.7f + 0.28f * roomSize;
  std::size_t n = in.Frames();
  StereoLoop out(n);
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < n; ++i) {
      // Scaled well down because eight combs with strong feedback are summed on each side.
      float x = (in.l[i] + in.r[i]) * 0.015f;
      float yl = 0.0f, yr = 0.0f;
      for (std::size_t c = 0; c < combL.size(); ++c) {
        yl += combL[c].Process(x, feedback, damping);
        yr += combR[c].Process(x, feedback, damping);
      }
      for (std::size_t a = 0; a < apL.size(); ++a) {
        yl = apL[a].Process(yl);
        yr = apR[a].Process(yr);
      }
      if (pass == 1) {
        out.l[i] = yl;
        out.r[i] = yr;
      }
    }
  return out;
}

void LoopEq(StereoLoop& loop, float centreHz, float gainDb, float resonance) {
  // Adding (gain - 1) of the normalised band output scales the centre by
  // exactly gain and leaves frequencies far from it alone.
  const float change = DbToGain(gainDb) - 1.0f;
  for (std::vector<float>* side : {&loop.l, &loop.r}) {
    Svf f;
    f.Set(centreHz, resonance);
    const float damping = f.Damping();
    std::vector<float>& x = *side;
    // The first pass only settles the filter and leaves the samples unchanged. The second changes
    // each sample after the filter has read it, so the filter hears the original loop both times.
    for (int pass = 0; pass < 2; ++pass)
      for (float& v : x) {
        f.Process(v);
        if (pass == 1) v += change * damping * f.band;
      }
  }
}

void Normalise(std::vector<float>& samples, float peak) {
  float top = 0.0f;
  for (float s : samples) top = std::max(top, std::fabs(s));
  // Leaves silence, or an empty buffer, alone instead of dividing by zero.
  if (top <= 0.0f) return;
  float k = peak / top;
  for (float& s : samples) s *= k;
}

void SaturateOversampled(std::vector<float>& samples, int channels, float drive) {
  const std::size_t frames = samples.size() / std::size_t(channels);
  // Dividing by this maps an input of 1 back to 1, while quiet samples gain more: about 1.31 times
  // at drive 1. The drive must not be 0.
  const double shape = std::tanh(double(drive));
  for (int c = 0; c < channels; ++c) {
    std::vector<double> x(frames);
    for (std::size_t i = 0; i < frames; ++i) x[i] = samples[i * std::size_t(channels) + std::size_t(c)];
    std::vector<double> hi = Upsample(x);
    for (double& v : hi) v = std::tanh(double(drive) * v) / shape;
    const std::vector<double> y = Decimate(hi, frames);
    for (std::size_t i = 0; i < frames; ++i) samples[i * std::size_t(channels) + std::size_t(c)] = float(y[i]);
  }
}

double TruePeak(const std::vector<float>& samples, int channels) {
  const std::size_t frames = samples.size() / std::size_t(channels);
  double peak = 0.0;
  for (int c = 0; c < channels; ++c) {
    std::vector<double> x(frames);
    for (std::size_t i = 0; i < frames; ++i) x[i] = samples[i * std::size_t(channels) + std::size_t(c)];
    for (double v : Upsample(x)) peak = std::max(peak, std::fabs(v));
    // The interpolated values come from a low-pass and need not hit the original samples exactly,
    // so those are checked as well.
    for (double v : x) peak = std::max(peak, std::fabs(v));
  }
  return peak;
}

double IntegratedLoudness(const std::vector<float>& samples, int channels) {
  // BS.1770's two K-weighting sections at this rate, from their analogue
  // prototypes (the recommendation's coefficients at 48 kHz).
  struct Section {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(double x) {
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      return y;
    }
  };
  double k = std::tan(kPi * 1681.974450955533 / kRate), q = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  const Section shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                      2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  k = std::tan(kPi * 38.13547087602444 / kRate);
  q = 0.5003270373238773;
  a0 = 1.0 + k / q + k * k;
  const Section highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  const std::size_t frames = samples.size() / std::size_t(channels), hop = kRate / 10;
  // Mean power per 100 ms, from which the overlapping 400 ms blocks are built. A remainder shorter
  // than 100 ms at the end is not measured.
  std::vector<double> hops(frames / hop, 0.0);
  for (int c = 0; c < channels; ++c) {
    // Each channel starts with fresh copies, so no filter state leaks from one to the next. Their
    // powers then add up in the same hops.
    Section s1 = shelf, s2 = highPass;
    for (std::size_t i = 0; i < hops.size() * hop; ++i) {
      const double v = s2.Run(s1.Run(samples[i * std::size_t(channels) + std::size_t(c)]));
      hops[i / hop] += v * v / double(hop);
    }
  }
  std::vector<double> blocks;
  // Each block starts 100 ms after the last, so neighbours share three of their four hops. One
  // second gives 10 hops and 7 blocks.
  for (std::size_t h = 0; h + 4 <= hops.size(); ++h) blocks.push_back((hops[h] + hops[h + 1] + hops[h + 2] + hops[h + 3]) / 4.0);
  auto lufs = [](double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-30)); };
  // Averages the power, not the decibels, of the blocks louder than gate, and returns 0 when none
  // is.
  auto gated = [&](double gate) {
    double sum = 0.0;
    int count = 0;
    for (double b : blocks)
      if (lufs(b) > gate) sum += b, ++count;
    return count > 0 ? sum / count : 0.0;
  };
  const double absolute = gated(-70.0);
  if (absolute <= 0.0) return -200.0;
  // The second gate sits 10 below the loudness of the first average, so quiet passages do not pull
  // the result down.
  return lufs(gated(lufs(absolute) - 10.0));
}

void FadeEnds(std::vector<float>& samples, int channels, double inSeconds, double outSeconds) {
  const std::size_t frames = samples.size() / std::size_t(channels);
  // The added 1 keeps the divisor below from being zero when the fade time is 0; the end sample is
  // then still silenced.
  const std::size_t in = std::min(frames, SampleCount(inSeconds) + 1);
  const std::size_t out = std::min(frames, SampleCount(outSeconds) + 1);
  for (std::size_t i = 0; i < frames; ++i) {
    double g = 1.0;
    if (i < in) g *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(in));
    const std::size_t fromEnd = frames - 1 - i;
    // A separate factor, so when the two fades overlap in a short sound they multiply, and both
    // ends still reach zero.
    if (fromEnd < out) g *= 0.5 - 0.5 * std::cos(kPi * double(fromEnd) / double(out));
    for (int c = 0; c < channels; ++c) samples[i * std::size_t(channels) + std::size_t(c)] *= float(g);
  }
}

}  // namespace assetgen
