// Sound-file decoding shared by the mixer and the headless twin: probing a
// file, decoding a whole effect to mono, and reading a stream piece by piece.
// libsndfile decodes on the desktop (sound_file.cpp); the page reads its
// Ogg/Vorbis files with libvorbisfile (sound_file_web.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorva::audio {

struct SoundInfo {
  std::int64_t frames = 0;
  int rate = 0;
  int channels = 0;

  // Length in seconds at the file's own rate.
  double Seconds() const { return rate > 0 ? double(frames) / rate : 0.0; }
};

// A sample in -1..1 as 16-bit PCM (clamped, rounded to nearest).
std::int16_t Pcm16FromFloat(float v);

// True when the file opens as audio; fills info.
bool ProbeSoundFile(const std::string& path, SoundInfo* info);

// Decodes the whole file, every channel mixed down to one (effects are
// panned, and OpenAL only pans mono sources). False when the file cannot be
// read or holds no audio.
bool DecodeMono16(const std::string& path, std::vector<std::int16_t>* pcm, int* rate);

// One open file read forwards in pieces; mono stays mono, two channels stay
// stereo, more are mixed down to mono.
class StreamDecoder {
 public:
  StreamDecoder() = default;
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  int rate() const { return info_.rate; }
  int outChannels() const { return outChannels_; }
  const SoundInfo& info() const { return info_; }

  // Reads up to `frames` frames into out (interleaved outChannels()). With
  // loop, the end of the file wraps to its start within the same call, so
  // the piece has no gap. Returns the frames written; fewer than asked only
  // at the end of a non-looping file (0 once it is over).
  int Read(std::int16_t* out, int frames, bool loop);

 private:
  int ReadRaw(std::int16_t* out, int frames);
  bool Rewind();
  void Close();

  struct File;  // the decoder library's open file
  File* file_ = nullptr;
  SoundInfo info_;
  int outChannels_ = 0;
  std::vector<float> scratch_;
};

}  // namespace zorva::audio
