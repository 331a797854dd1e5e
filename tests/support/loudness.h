// Loudness and peak figures of a recording as sound engineers quote them:
// integrated loudness after EBU R128 / ITU-R BS.1770 (K-weighting, 400 ms
// blocks overlapping by 75 %, the -70 LUFS absolute and -10 LU relative
// gates), true peak at 4x oversampling, clipped samples and the largest
// sample-to-sample step (a click).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zorva_testing {

// One second-order section, direct form I in doubles.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Process(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The K-weighting filter at any rate: BS.1770's high shelf (+4 dB above
// about 1.7 kHz) and its high-pass at 38 Hz, from their analogue
// prototypes by the bilinear transform (at 48 kHz these are the
// recommendation's own coefficients).
inline std::vector<Biquad> KWeighting(double rate) {
  constexpr double kPi = 3.141592653589793;
  double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(kPi * f0 / rate);
  const double vh = std::pow(10.0, gain / 20.0), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
               2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  f0 = 38.13547087602444;
  q = 0.5003270373238773;
  k = std::tan(kPi * f0 / rate);
  a0 = 1.0 + k / q + k * k;
  Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  return {shelf, highPass};
}

// Integrated loudness in LUFS of the channels given (each weighted 1, as
// left and right are); -70 or lower for silence.
inline double IntegratedLoudness(const std::vector<const std::vector<float>*>& channels, int rate) {
  if (channels.empty()) return -200.0;
  const std::size_t n = channels.front()->size();
  const std::size_t hop = std::size_t(rate) / 10, block = 4 * hop;
  // Mean square of the weighted signal per 100 ms hop, summed over channels.
  std::vector<double> hops(n / hop, 0.0);
  for (const std::vector<float>* ch : channels) {
    std::vector<Biquad> k = KWeighting(rate);
    for (std::size_t i = 0; i < hops.size() * hop; ++i) {
      double v = (*ch)[i];
      for (Biquad& f : k) v = f.Process(v);
      hops[i / hop] += v * v / double(hop);
    }
  }
  std::vector<double> blocks;
  for (std::size_t h = 0; h + 4 <= hops.size(); ++h)
    blocks.push_back((hops[h] + hops[h + 1] + hops[h + 2] + hops[h + 3]) / 4.0);
  (void)block;
  auto lufs = [](double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-30)); };
  auto gatedMean = [&](double gate) {
    double sum = 0;
    int count = 0;
    for (double b : blocks)
      if (lufs(b) > gate) sum += b, ++count;
    return count > 0 ? sum / count : 0.0;
  };
  const double absolute = gatedMean(-70.0);
  if (absolute <= 0.0) return -200.0;
  const double relative = gatedMean(lufs(absolute) - 10.0);
  return lufs(relative);
}

// The largest magnitude of the signal between its samples, found by
// interpolating 4x with a windowed sinc (48 taps a phase, Kaiser beta 8),
// as a true-peak meter does.
inline double TruePeak(const std::vector<float>& x) {
  constexpr int kUp = 4, kHalf = 24;
  constexpr double kPi = 3.141592653589793;
  static const std::vector<std::vector<double>> phases = [] {
    auto bessel0 = [](double v) {
      double sum = 1, term = 1;
      for (int k = 1; k < 30; ++k) {
        term *= (v / (2.0 * k)) * (v / (2.0 * k));
        sum += term;
      }
      return sum;
    };
    std::vector<std::vector<double>> p(kUp, std::vector<double>(2 * kHalf));
    const double beta = 8.0;
    for (int ph = 0; ph < kUp; ++ph)
      for (int j = 0; j < 2 * kHalf; ++j) {
        const double t = double(j - kHalf + 1) - double(ph) / kUp;  // distance in input samples
        const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
        const double r = t / double(kHalf);
        const double w = std::fabs(r) >= 1.0 ? 0.0 : bessel0(beta * std::sqrt(1.0 - r * r)) / bessel0(beta);
        p[std::size_t(ph)][std::size_t(j)] = sinc * w;
      }
    return p;
  }();
  double peak = 0;
  const std::ptrdiff_t n = std::ptrdiff_t(x.size());
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    peak = std::max(peak, double(std::fabs(x[std::size_t(i)])));
    for (int ph = 1; ph < kUp; ++ph) {
      double v = 0;
      for (int j = 0; j < 2 * kHalf; ++j) {
        const std::ptrdiff_t at = i + j - kHalf + 1;
        if (at >= 0 && at < n) v += x[std::size_t(at)] * phases[std::size_t(ph)][std::size_t(j)];
      }
      peak = std::max(peak, std::fabs(v));
    }
  }
  return peak;
}

inline double ToDb(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

// Samples at or beyond full scale of 16-bit audio (|v| >= 32767/32768).
inline std::size_t ClippedSamples(const std::vector<float>& x) {
  return std::size_t(std::count_if(x.begin(), x.end(), [](float v) { return std::fabs(v) >= 32767.0f / 32768.0f; }));
}

}  // namespace zorva_testing
