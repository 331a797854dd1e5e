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
//   -18.5 LUFS, so the match music's file is 2.5 dB louder;
// - the effects peak at -5.5 dBTP (the hum at -24.5), 4.5 dB under where
//   they were against the music's -14 LUFS: their balance with the music
//   is the same, with the headroom the match needs. At volume 100, centred,
//   OpenAL puts 0.596 of an effect on each side: a hit reaches 0.32, the
//   match music 0.41 at most, so a hit on a music peak stays under
//   -2.5 dBFS.

// Mono effects at 44.1 kHz.
std::vector<Sound> MakeEffects();

// The ambient hum's length in frames: a whole number of periods of each of
// its components, so it loops without a seam.
constexpr std::size_t kAmbientFrames = 2 * 44100;

// Stereo music loops at 44.1 kHz, at their loudness above.
Sound MakeMenuMusic();
Sound MakeMatchMusic();

}  // namespace assetgen
