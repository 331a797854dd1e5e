// What the platforms' decoders share (sound_file_desktop.cpp with
// libsndfile, sound_file_web.cpp with libvorbisfile): the sample format and
// the looping read.
#include "sound_file.h"

#include <algorithm>
#include <cmath>

namespace zorva::audio {

std::int16_t Pcm16FromFloat(float v) {
  const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(std::lrint(scaled));
}

int StreamDecoder::Read(std::int16_t* out, int frames, bool loop) {
  if (file_ == nullptr) return 0;
  int done = 0;
  bool wrapped = false;  // a wrap that reads nothing means an empty file
  while (done < frames) {
    const int got = ReadRaw(out + static_cast<std::ptrdiff_t>(done) * outChannels_, frames - done);
    if (got > 0) {
      done += got;
      wrapped = false;
      continue;
    }
    if (!loop || wrapped || !Rewind()) break;
    wrapped = true;
  }
  return done;
}

}  // namespace zorva::audio
