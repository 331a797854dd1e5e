// Helpers for the sound tests: per-test temp directories, generated tones,
// and measurements of captured audio.
#pragma once

#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorva::audio::testing {

namespace fs = std::filesystem;

using TempDir = zorva_testing::ScratchDir;

struct Tone {
  double frequency = 440.0;
  double frequencyRight = 0.0;  // second channel's tone; 0: the same
  double seconds = 0.5;
  int channels = 1;
  int rate = 44100;
  int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  double amplitude = 0.5;
};

// Writes a sine tone (the same on every channel); false on failure.
inline bool WriteTone(const std::string& path, const Tone& tone) {
  SF_INFO info{};
  info.samplerate = tone.rate;
  info.channels = tone.channels;
  info.format = tone.format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const auto frames = static_cast<std::int64_t>(std::llround(tone.seconds * tone.rate));
  constexpr std::int64_t kPiece = 8192;
  std::vector<float> piece(static_cast<std::size_t>(kPiece * tone.channels));
  const double step = 2.0 * 3.14159265358979323846 * tone.frequency / tone.rate;
  const double stepRight =
      tone.frequencyRight > 0.0 ? 2.0 * 3.14159265358979323846 * tone.frequencyRight / tone.rate : step;
  for (std::int64_t start = 0; start < frames; start += kPiece) {
    const std::int64_t n = std::min(kPiece, frames - start);
    for (std::int64_t f = 0; f < n; ++f) {
      const double t = double(start + f);
      for (int c = 0; c < tone.channels; ++c)
        piece[static_cast<std::size_t>(f * tone.channels + c)] =
            static_cast<float>(tone.amplitude * std::sin((c == 1 ? stepRight : step) * t));
    }
    if (sf_writef_float(file, piece.data(), n) != n) {
      sf_close(file);
      return false;
    }
  }
  return sf_close(file) == 0;
}

// A captured stereo recording.
struct Recording {
  int rate = 0;
  std::vector<float> left;
  std::vector<float> right;
};

inline bool ReadRecording(const std::string& path, Recording* out) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return false;
  if (info.channels != 2) {
    sf_close(file);
    return false;
  }
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  std::vector<float> all(static_cast<std::size_t>(info.frames) * 2);
  const sf_count_t got = sf_readf_float(file, all.data(), info.frames);
  sf_close(file);
  out->rate = info.samplerate;
  out->left.clear();
  out->right.clear();
  for (sf_count_t f = 0; f < got; ++f) {
    out->left.push_back(all[static_cast<std::size_t>(2 * f)]);
    out->right.push_back(all[static_cast<std::size_t>(2 * f + 1)]);
  }
  return true;
}

// Samples [begin, end) of one channel.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end > begin ? end - begin : 0; }
};

constexpr float kSilence = 1e-3f;  // -60 dBFS

// From the first to the last sample louder than kSilence on either channel.
inline Span ActiveSpan(const Recording& r) {
  Span s;
  const std::size_t n = r.left.size();
  std::size_t i = 0;
  while (i < n && std::fabs(r.left[i]) < kSilence && std::fabs(r.right[i]) < kSilence) ++i;
  std::size_t j = n;
  while (j > i && std::fabs(r.left[j - 1]) < kSilence && std::fabs(r.right[j - 1]) < kSilence) --j;
  s.begin = i;
  s.end = j;
  return s;
}

inline double Rms(const std::vector<float>& v, Span s) {
  if (s.size() == 0) return 0.0;
  double sum = 0.0;
  for (std::size_t i = s.begin; i < s.end; ++i) sum += double(v[i]) * v[i];
  return std::sqrt(sum / double(s.size()));
}

// The span shrunk by `margin` samples at both ends (onsets and cut-offs).
inline Span Inner(Span s, std::size_t margin) {
  if (s.size() <= 2 * margin) return Span{s.begin, s.begin};
  return Span{s.begin + margin, s.end - margin};
}

// Frequency from the count of rising zero crossings.
inline double MeasureFrequency(const std::vector<float>& v, Span s, int rate) {
  std::size_t first = 0, last = 0;
  int crossings = 0;
  for (std::size_t i = s.begin + 1; i < s.end; ++i) {
    if (v[i - 1] < 0.0f && v[i] >= 0.0f) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return double(crossings - 1) * rate / double(last - first);
}

// Number of windows of `window` samples in s whose RMS on the louder channel
// lies below `floor`.
inline int QuietWindows(const Recording& r, Span s, std::size_t window, double floor) {
  int quiet = 0;
  for (std::size_t b = s.begin; b + window <= s.end; b += window) {
    const Span w{b, b + window};
    if (std::max(Rms(r.left, w), Rms(r.right, w)) < floor) ++quiet;
  }
  return quiet;
}

// Largest jump between neighbouring samples of one channel in s.
inline float MaxStep(const std::vector<float>& v, Span s) {
  float m = 0.0f;
  for (std::size_t i = s.begin + 1; i < s.end; ++i) m = std::max(m, std::fabs(v[i] - v[i - 1]));
  return m;
}

}  // namespace zorva::audio::testing
