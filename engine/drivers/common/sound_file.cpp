#include "sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace zorva::audio {
namespace {

SNDFILE* OpenRead(const std::string& path, SF_INFO* sfinfo) {
  *sfinfo = SF_INFO{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, sfinfo);
  if (file == nullptr) return nullptr;
  if (sfinfo->channels <= 0 || sfinfo->samplerate <= 0) {
    sf_close(file);
    return nullptr;
  }
  // Float files are read normalised to -1..1 like integer ones.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return file;
}

std::int16_t ToPcm16(float v) {
  const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(std::lrint(scaled));
}

}  // namespace

bool ProbeSoundFile(const std::string& path, SoundInfo* info) {
  SF_INFO sfinfo;
  SNDFILE* file = OpenRead(path, &sfinfo);
  if (file == nullptr) return false;
  info->frames = sfinfo.frames;
  info->rate = sfinfo.samplerate;
  info->channels = sfinfo.channels;
  sf_close(file);
  return true;
}

bool DecodeMono16(const std::string& path, std::vector<std::int16_t>* pcm, int* rate) {
  SF_INFO sfinfo;
  SNDFILE* file = OpenRead(path, &sfinfo);
  if (file == nullptr) return false;
  const int channels = sfinfo.channels;
  pcm->clear();
  // A damaged file (an OGG cut short) may report any length: reserve only
  // for a plausible one (up to ten minutes) and let the vector grow else.
  const sf_count_t plausible = static_cast<sf_count_t>(sfinfo.samplerate) * 600;
  if (sfinfo.frames > 0 && sfinfo.frames <= plausible) pcm->reserve(static_cast<std::size_t>(sfinfo.frames));
  constexpr int kPiece = 4096;
  std::vector<float> piece(static_cast<std::size_t>(kPiece) * channels);
  for (;;) {
    const sf_count_t got = sf_readf_float(file, piece.data(), kPiece);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += piece[static_cast<std::size_t>(f * channels + c)];
      pcm->push_back(ToPcm16(sum / static_cast<float>(channels)));
    }
  }
  sf_close(file);
  *rate = sfinfo.samplerate;
  return !pcm->empty();
}

StreamDecoder::~StreamDecoder() {
  if (file_ != nullptr) sf_close(file_);
}

bool StreamDecoder::Open(const std::string& path) {
  if (file_ != nullptr) {
    sf_close(file_);
    file_ = nullptr;
  }
  SF_INFO sfinfo;
  file_ = OpenRead(path, &sfinfo);
  if (file_ == nullptr) return false;
  info_.frames = sfinfo.frames;
  info_.rate = sfinfo.samplerate;
  info_.channels = sfinfo.channels;
  outChannels_ = info_.channels == 2 ? 2 : 1;
  return true;
}

int StreamDecoder::ReadRaw(std::int16_t* out, int frames) {
  const int in = info_.channels;
  scratch_.resize(static_cast<std::size_t>(frames) * in);
  const sf_count_t got = sf_readf_float(file_, scratch_.data(), frames);
  if (got <= 0) return 0;
  const int n = static_cast<int>(got);
  if (in == outChannels_) {
    for (int i = 0; i < n * in; ++i) out[i] = ToPcm16(scratch_[static_cast<std::size_t>(i)]);
  } else {
    for (int f = 0; f < n; ++f) {
      float sum = 0.0f;
      for (int c = 0; c < in; ++c) sum += scratch_[static_cast<std::size_t>(f * in + c)];
      out[f] = ToPcm16(sum / static_cast<float>(in));
    }
  }
  return n;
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
    if (!loop || wrapped || sf_seek(file_, 0, SEEK_SET) < 0) break;
    wrapped = true;
  }
  return done;
}

}  // namespace zorva::audio
