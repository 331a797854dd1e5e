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
  // The true peak (4x) the decoded file may reach: the writer lowers a
  // sound that the codec took over it and encodes it again.
  double ceilingDb = -1.0;
};

// The mix these are mastered for, as the game plays them (a session
// integrates at about -18 LUFS, and its true peak stays under -1 dBTP):
// - the title music at volume 100 and the match music at 75 both play at
//   -18.5 LUFS, so the match music's file is 2.5 dB louder; the match
//   music's gentle saturation keeps its true peak at -6.6 dBTP there;
// - the effects peak at -5.5 dBTP (the hum at -24.5): against the music's
//   fall from -14 LUFS by 4.5 dB, the effects' balance with it is the same.
//   The wall and paddle hits peak at -6.2, so that both hit in one frame on
//   the match music's loudest place stay under -1 dBTP; the gasp (-4),
//   the cheer and the groan (-5.2) higher, so that each stands as far over
//   the match music as before the mix was mastered (effects.cpp);
// - the serve and point cues (volume 12) are set by their loudness
//   (effects.cpp).

// Mono effects at 44.1 kHz.
std::vector<Sound> MakeEffects();

// The ambient hum's length in frames: a whole number of periods of each of
// its components, so it loops without a seam.
constexpr std::size_t kAmbientFrames = 2 * 44100;

// Stereo music loops at 44.1 kHz, at their loudness above.
Sound MakeMenuMusic();
Sound MakeMatchMusic();

}  // namespace assetgen
