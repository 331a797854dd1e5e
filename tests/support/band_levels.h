// Levels of sounds per third-octave band, for judging one sound against
// another the way the ear does: a cue is heard over music when, in some
// band, it is louder than the music there, whatever the totals say.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace zorva_testing {

constexpr int kBandRate = 44100;
constexpr std::size_t kFftSize = 4096;  // 10.8 Hz bins: every band from 50 Hz holds one

// Third-octave centre frequencies, 50 Hz to 10 kHz.
inline const std::vector<double>& BandCentres() {
  static const std::vector<double> c = [] {
    std::vector<double> v;
    for (int i = -13; i <= 10; ++i) v.push_back(1000.0 * std::pow(2.0, i / 3.0));
    return v;
  }();
  return c;
}

inline double PowerDb(double power) { return 10.0 * std::log10(std::max(power, 1e-20)); }

// In-place radix-2 FFT.
inline void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * 3.141592653589793 / double(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Mean power per band of x[from, to) times gain: Hann-windowed frames, half
// overlapping, inside the span (a span shorter than a frame is one frame,
// padded with silence and scaled back). The window has unit mean square, so
// a sine of amplitude a reads a*a/2 in its band, as its mean square does.
inline std::vector<double> BandPowers(const std::vector<float>& x, std::size_t from, std::size_t to, double gain) {
  static const std::vector<double> window = [] {
    std::vector<double> w(kFftSize);
    for (std::size_t i = 0; i < kFftSize; ++i)
      w[i] = std::sqrt(8.0 / 3.0) * 0.5 * (1.0 - std::cos(2.0 * 3.141592653589793 * double(i) / kFftSize));
    return w;
  }();
  // The band of each bin, or -1 outside them all.
  static const std::vector<int> bandOf = [] {
    std::vector<int> b(kFftSize / 2, -1);
    const std::vector<double>& centres = BandCentres();
    for (std::size_t k = 1; k < kFftSize / 2; ++k)
      for (std::size_t c = 0; c < centres.size(); ++c) {
        const double f = double(k) * kBandRate / kFftSize;
        if (f >= centres[c] * std::pow(2.0, -1.0 / 6.0) && f < centres[c] * std::pow(2.0, 1.0 / 6.0)) b[k] = int(c);
      }
    return b;
  }();
  std::vector<double> bands(BandCentres().size(), 0.0);
  to = std::min(to, x.size());
  const double padding = to > from && to - from < kFftSize ? double(kFftSize) / double(to - from) : 1.0;
  int frames = 0;
  std::vector<std::complex<double>> a(kFftSize);
  for (std::size_t start = from; start == from || start + kFftSize <= to; start += kFftSize / 2) {
    for (std::size_t i = 0; i < kFftSize; ++i) a[i] = start + i < to ? gain * x[start + i] * window[i] : 0.0;
    Fft(a);
    ++frames;
    for (std::size_t k = 1; k < kFftSize / 2; ++k)
      if (bandOf[k] >= 0) bands[std::size_t(bandOf[k])] += 2.0 * std::norm(a[k]) / (double(kFftSize) * kFftSize);
  }
  for (double& b : bands) b *= padding / frames;
  return bands;
}

// Per band, the larger of two band levels: the louder side of a stereo sound.
inline std::vector<double> LouderSide(std::vector<double> left, const std::vector<double>& right) {
  for (std::size_t b = 0; b < left.size(); ++b) left[b] = std::max(left[b], right[b]);
  return left;
}

// The band where a stands highest over b: how far, in dB.
inline double MostAboveDb(const std::vector<double>& a, const std::vector<double>& b) {
  double most = -1e9;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, PowerDb(a[i]) - PowerDb(b[i]));
  return most;
}

// a over b in dB, all bands together.
inline double WholeAboveDb(const std::vector<double>& a, const std::vector<double>& b) {
  double sa = 0, sb = 0;
  for (double p : a) sa += p;
  for (double p : b) sb += p;
  return PowerDb(sa) - PowerDb(sb);
}

// The loud part of a one-shot: from its first sample to the last 10 ms
// block whose level is within 20 dB of its loudest block.
inline std::size_t LoudFrames(const std::vector<float>& x) {
  if (x.empty()) return 0;
  const std::size_t block = kBandRate / 100;
  std::vector<double> levels;
  for (std::size_t b = 0; b < x.size(); b += block) {
    double acc = 0;
    for (std::size_t i = b; i < std::min(x.size(), b + block); ++i) acc += double(x[i]) * x[i];
    levels.push_back(acc);
  }
  const double top = *std::max_element(levels.begin(), levels.end());
  std::size_t last = 0;
  for (std::size_t b = 0; b < levels.size(); ++b)
    if (levels[b] >= top * 0.01) last = b;
  return std::min(x.size(), (last + 1) * block);
}

}  // namespace zorva_testing
