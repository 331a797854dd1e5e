// Decoding with libsndfile, on Linux and Windows.
#include "sound_file.h"

#include <sndfile.h>


namespace zorva::audio {
namespace {

// On success the caller owns the handle and must sf_close it; on nullptr nothing is left open.
SNDFILE* OpenRead(const std::string& path, SF_INFO* sfinfo) {
  *sfinfo = SF_INFO{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, sfinfo);
  if (file == nullptr) return nullptr;
  // Callers divide by the channel count and size buffers with it, so zero must not get past here.
  if (sfinfo->channels <= 0 || sfinfo->samplerate <= 0) {
    sf_close(file);
    return nullptr;
  }
  // Float files are read normalised to -1..1 like integer ones.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return file;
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
  // At 44100 Hz the limit is 26,460,000 frames.
  if (sfinfo.frames > 0 && sfinfo.frames <= plausible) pcm->reserve(static_cast<std::size_t>(sfinfo.frames));
  constexpr int kPiece = 4096;
  std::vector<float> piece(static_cast<std::size_t>(kPiece) * channels);
  for (;;) {
    // Counts frames, not samples, hence a buffer of kPiece times channels.
    const sf_count_t got = sf_readf_float(file, piece.data(), kPiece);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += piece[static_cast<std::size_t>(f * channels + c)];
      // Averaging keeps the mix in range: 0.5 and -0.1 give 0.2, stored as 6553.
      pcm->push_back(Pcm16FromFloat(sum / static_cast<float>(channels)));
    }
  }
  sf_close(file);
  *rate = sfinfo.samplerate;
  return !pcm->empty();
}

struct StreamDecoder::File {
  SNDFILE* sf;
};

StreamDecoder::~StreamDecoder() { Close(); }

void StreamDecoder::Close() {
  if (file_ == nullptr) return;
  sf_close(file_->sf);
  delete file_;
  // Makes a second Close harmless and lets IsOpen and Read see that no file is open.
  file_ = nullptr;
}

// Needs an open file, which Read checks first; a failed seek ends its loop.
bool StreamDecoder::Rewind() { return sf_seek(file_->sf, 0, SEEK_SET) >= 0; }

bool StreamDecoder::Open(const std::string& path) {
  // The earlier file is released first, so a failed Open leaves the decoder closed rather than on
  // the old file.
  Close();
  SF_INFO sfinfo;
  SNDFILE* sf = OpenRead(path, &sfinfo);
  if (sf == nullptr) return false;
  file_ = new File{sf};
  info_.frames = sfinfo.frames;
  info_.rate = sfinfo.samplerate;
  info_.channels = sfinfo.channels;
  outChannels_ = info_.channels == 2 ? 2 : 1;
  return true;
}

int StreamDecoder::ReadRaw(std::int16_t* out, int frames) {
  const int in = info_.channels;
  // Sized by the file's channels, not the output's: six channels need six floats per frame even
  // though one sample comes out.
  scratch_.resize(static_cast<std::size_t>(frames) * in);
  const sf_count_t got = sf_readf_float(file_->sf, scratch_.data(), frames);
  // The end of the file and a read error look the same to Read, which then rewinds or stops.
  if (got <= 0) return 0;
  const int n = static_cast<int>(got);
  // Holds for mono and stereo, whose interleaved samples convert one for one.
  if (in == outChannels_) {
    for (int i = 0; i < n * in; ++i) out[i] = Pcm16FromFloat(scratch_[static_cast<std::size_t>(i)]);
  } else {
    for (int f = 0; f < n; ++f) {
      float sum = 0.0f;
      for (int c = 0; c < in; ++c) sum += scratch_[static_cast<std::size_t>(f * in + c)];
      out[f] = Pcm16FromFloat(sum / static_cast<float>(in));
    }
  }
  // Frames again, so Read can advance its output by this times outChannels_.
  return n;
}

}  // namespace zorva::audio
