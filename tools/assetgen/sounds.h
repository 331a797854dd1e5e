// The game's sound effects and its two music loops, as float samples.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct Sound {
  std::string file;          // path under the output directory
  int channels = 1;
  std::vector<float> samples;  // interleaved, -1..1
  double quality = 0.4;        // Vorbis quality, 0..1
};

// Mono effects at 44.1 kHz, each peaking at -1 dBFS.
std::vector<Sound> MakeEffects();

// The ambient hum's length in frames: a whole number of periods of each of
// its components, so it loops without a seam.
constexpr std::size_t kAmbientFrames = 2 * 44100;

// Stereo music loops at 44.1 kHz, peaking at -1 dBFS.
Sound MakeMenuMusic();
Sound MakeMatchMusic();

}  // namespace assetgen
