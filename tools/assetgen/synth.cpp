#include "synth.h"

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

// PolyBLEP correction for a discontinuity at phase 0 (phase in 0..1).
float PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return float(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return float(t * t + t + t + 1.0);
  }
  return 0.0f;
}

float EnvelopeAt(const Envelope& e, double t, double hold) {
  auto level = [&](double u) -> double {
    if (u < e.attack) return u / std::max(1e-6f, e.attack);
    u -= e.attack;
    if (u < e.decay) return 1.0 - (1.0 - e.sustain) * (u / std::max(1e-6f, e.decay));
    return e.sustain;
  };
  if (t < hold) return float(level(t));
  double r = t - hold;
  if (r >= e.release) return 0.0f;
  return float(level(hold) * std::pow(1.0 - r / e.release, 2.0));
}

}  // namespace

std::size_t SampleCount(double seconds) {
  volatile double product = seconds * kRate;  // stored: rounded to double even in wider registers
  return std::size_t(product);
}

double NoteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

void Svf::Set(float cutoffHz, float resonance) {
  cutoffHz = std::clamp(cutoffHz, 20.0f, 0.45f * float(kRate));
  g = float(std::tan(3.141592653589793 * cutoffHz / kRate));
  k = 2.0f - 1.9f * std::clamp(resonance, 0.0f, 1.0f);
}

float Svf::Process(float x) {
  float v1 = (s1 + g * (x - s2)) / (1.0f + g * (g + k));
  float v2 = s2 + g * v1;
  s1 = 2.0f * v1 - s1;
  s2 = 2.0f * v2 - s2;
  band = v1;
  high = x - k * v1 - v2;
  return v2;
}

std::vector<float> RenderNote(const Instrument& inst, double freq, double hold, float velocity) {
  double total = hold + inst.env.release;
  std::size_t n = SampleCount(total) + 1;
  std::vector<float> out(n, 0.0f);
  int copies = (inst.wave == Wave::Saw || inst.wave == Wave::Pulse) ? std::max(1, inst.unison) : 1;
  std::vector<double> phase(std::size_t(copies), 0.0), ratio(std::size_t(copies), 1.0);
  for (int c = 0; c < copies; ++c) {
    double spread = copies == 1 ? 0.0 : (double(c) / (copies - 1) - 0.5) * inst.detuneCents;
    ratio[std::size_t(c)] = std::pow(2.0, spread / 1200.0);
    phase[std::size_t(c)] = double(c) / copies;  // fixed start phases keep the copies apart
  }
  double modPhase = 0.0, triState = -1.0;  // the triangle starts at its trough
  Svf filter;
  bool filtered = inst.cutoff > 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double f = freq;
    if (inst.vibratoDepth > 0.0f && t > inst.vibratoDelay) {
      double depth = inst.vibratoDepth * std::min(1.0, (t - inst.vibratoDelay) / 0.2);
      f *= std::pow(2.0, depth * std::sin(kTwoPi * inst.vibratoRate * (t - inst.vibratoDelay)) / 12.0);
    }
    double s = 0.0;
    switch (inst.wave) {
      case Wave::Sine:
        s = std::sin(kTwoPi * phase[0]);
        phase[0] += f / kRate;
        break;
      case Wave::Triangle: {
        double dt = f / kRate;
        double sq = phase[0] < 0.5 ? 1.0 : -1.0;
        sq += PolyBlep(phase[0], dt);
        sq -= PolyBlep(std::fmod(phase[0] + 0.5, 1.0), dt);
        triState = dt * 4.0 * sq + (1.0 - dt * 0.5) * triState;  // leaky integral of a square
        s = triState;
        phase[0] += dt;
        break;
      }
      case Wave::Saw:
      case Wave::Pulse:
        for (int c = 0; c < copies; ++c) {
          double& p = phase[std::size_t(c)];
          double dt = f * ratio[std::size_t(c)] / kRate;
          double v;
          if (inst.wave == Wave::Saw) {
            v = 2.0 * p - 1.0 - PolyBlep(p, dt);
          } else {
            v = p < inst.pulseWidth ? 1.0 : -1.0;
            v += PolyBlep(p, dt);
            v -= PolyBlep(std::fmod(p + 1.0 - inst.pulseWidth, 1.0), dt);
            v -= 2.0 * inst.pulseWidth - 1.0;  // a narrow pulse carries DC; take it out
          }
          s += v / copies;
          p += dt;
          if (p >= 1.0) p -= 1.0;
        }
        break;
      case Wave::Fm: {
        double index = inst.fmIndex * (inst.fmIndexDecay > 0.0f ? std::exp(-t / inst.fmIndexDecay) : 1.0);
        s = std::sin(kTwoPi * phase[0] + index * std::sin(kTwoPi * modPhase));
        phase[0] += f / kRate;
        modPhase += f * inst.fmRatio / kRate;
        if (modPhase >= 1.0) modPhase -= 1.0;
        break;
      }
    }
    if (phase[0] >= 1.0) phase[0] -= 1.0;
    float v = float(s);
    if (filtered) {
      float cut = inst.cutoff + inst.cutoffEnv * float(std::exp(-t / std::max(1e-3f, inst.cutoffDecay)));
      filter.Set(cut, inst.resonance);
      v = filter.Process(v);
    }
    out[i] = v * EnvelopeAt(inst.env, t, hold) * velocity * inst.gain;
  }
  return out;
}

std::vector<float> Kick(float punch) {
  std::size_t n = SampleCount(0.42);
  std::vector<float> out(n);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double f = 46.0 + 110.0 * std::exp(-t / 0.035) + 40.0 * std::exp(-t / 0.006);
    phase += f / kRate;
    double body = std::sin(kTwoPi * phase) * std::exp(-t / 0.16);
    double click = std::exp(-t / 0.0015) * punch;
    double v = body + 0.6 * click;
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
    band.Process(rng.Noise());
    float noise = band.band * 2.2f + band.high * 0.4f;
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
    for (int b = 0; b < 3; ++b) {
      double tb = t - b * 0.011;
      if (tb >= 0) env = std::max(env, std::exp(-tb / 0.004));
    }
    env = std::max(env, 0.6 * std::exp(-(t - 0.022) / 0.06) * (t > 0.022 ? 1.0 : 0.0));
    out[i] = float(band.band * 2.5 * env);
  }
  return out;
}

void StereoLoop::Add(const std::vector<float>& mono, std::size_t start, float gain, float pan) {
  double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * 0.25 * 3.141592653589793;
  float gl = gain * float(std::cos(angle)) * 1.41421356f, gr = gain * float(std::sin(angle)) * 1.41421356f;
  std::size_t n = Frames();
  for (std::size_t i = 0; i < mono.size(); ++i) {
    std::size_t at = (start + i) % n;
    l[at] += mono[i] * gl;
    r[at] += mono[i] * gr;
  }
}

void StereoLoop::Mix(const StereoLoop& other, float gain) {
  for (std::size_t i = 0; i < Frames(); ++i) {
    l[i] += other.l[i] * gain;
    r[i] += other.r[i] * gain;
  }
}

StereoLoop LoopDelay(const StereoLoop& in, std::size_t delayFrames, float feedback, float damping) {
  std::size_t n = in.Frames();
  StereoLoop out(n);
  std::vector<float> bl(delayFrames, 0.0f), br(delayFrames, 0.0f);
  std::size_t at = 0;
  float lowL = 0.0f, lowR = 0.0f;
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < n; ++i) {
      float dl = bl[at], dr = br[at];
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
  float feedback = 0.7f + 0.28f * roomSize;
  std::size_t n = in.Frames();
  StereoLoop out(n);
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < n; ++i) {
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
  if (top <= 0.0f) return;
  float k = peak / top;
  for (float& s : samples) s *= k;
}

}  // namespace assetgen
