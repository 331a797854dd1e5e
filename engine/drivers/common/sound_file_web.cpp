// Decoding in the page: every sound in the data package is Ogg/Vorbis, read
// with libvorbisfile, the Vorbis reference decoder's own file reader (the
// same decoder libsndfile drives on the desktop, so the samples are the
// same). libsndfile would bring its whole container machinery along: 112 KiB
// of the program's wasm, and a 94 KB sf_open that the browser compiles on
// the way to the menu's music. A file that is not Ogg/Vorbis does not open.
#include <vorbis/vorbisfile.h>


#include "sound_file.h"

namespace zorva::audio {

struct StreamDecoder::File {
  OggVorbis_File vf;
};

namespace {

// Opens path into *file and fills info; false (file left closed) when it is
// no readable Ogg/Vorbis file.
bool OpenVorbis(const std::string& path, OggVorbis_File* vf, SoundInfo* info) {
  if (ov_fopen(path.c_str(), vf) != 0) return false;
  const vorbis_info* vi = ov_info(vf, -1);
  const ogg_int64_t frames = ov_pcm_total(vf, -1);
  if (vi == nullptr || vi->channels <= 0 || vi->rate <= 0) {
    ov_clear(vf);
    return false;
  }
  info->frames = frames > 0 ? frames : 0;
  info->rate = static_cast<int>(vi->rate);
  info->channels = vi->channels;
  return true;
}

// Up to `frames` frames, planar (pcm[channel][frame]); 0 at the end or on a
// read error. A hole in the stream (damaged or missing pages) is skipped,
// as libsndfile skips it.
long ReadFloat(OggVorbis_File* vf, float*** pcm, int frames) {
  int section = 0;
  for (;;) {
    const long got = ov_read_float(vf, pcm, frames, &section);
    if (got != OV_HOLE) return got > 0 ? got : 0;
  }
}

}  // namespace

bool ProbeSoundFile(const std::string& path, SoundInfo* info) {
  OggVorbis_File vf;
  if (!OpenVorbis(path, &vf, info)) return false;
  ov_clear(&vf);
  return true;
}

bool DecodeMono16(const std::string& path, std::vector<std::int16_t>* pcm, int* rate) {
  OggVorbis_File vf;
  SoundInfo info;
  if (!OpenVorbis(path, &vf, &info)) return false;
  pcm->clear();
  // A damaged file may report any length: reserve only for a plausible one
  // (up to ten minutes) and let the vector grow else.
  if (info.frames > 0 && info.frames <= static_cast<std::int64_t>(info.rate) * 600)
    pcm->reserve(static_cast<std::size_t>(info.frames));
  const int channels = info.channels;
  float** piece = nullptr;
  while (const long got = ReadFloat(&vf, &piece, 4096)) {
    for (long f = 0; f < got; ++f) {
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += piece[c][f];
      pcm->push_back(Pcm16FromFloat(sum / static_cast<float>(channels)));
    }
  }
  ov_clear(&vf);
  *rate = info.rate;
  return !pcm->empty();
}

StreamDecoder::~StreamDecoder() { Close(); }

void StreamDecoder::Close() {
  if (file_ == nullptr) return;
  ov_clear(&file_->vf);
  delete file_;
  file_ = nullptr;
}

bool StreamDecoder::Rewind() { return ov_pcm_seek(&file_->vf, 0) == 0; }

bool StreamDecoder::Open(const std::string& path) {
  Close();
  auto* file = new File;
  if (!OpenVorbis(path, &file->vf, &info_)) {
    delete file;
    return false;
  }
  file_ = file;
  outChannels_ = info_.channels == 2 ? 2 : 1;
  return true;
}

int StreamDecoder::ReadRaw(std::int16_t* out, int frames) {
  const int in = info_.channels;
  float** piece = nullptr;
  const long got = ReadFloat(&file_->vf, &piece, frames);
  const int n = static_cast<int>(got);
  for (int f = 0; f < n; ++f) {
    if (in == outChannels_) {
      for (int c = 0; c < in; ++c) out[f * in + c] = Pcm16FromFloat(piece[c][f]);
    } else {
      float sum = 0.0f;
      for (int c = 0; c < in; ++c) sum += piece[c][f];
      out[f] = Pcm16FromFloat(sum / static_cast<float>(in));
    }
  }
  return n;
}

}  // namespace zorva::audio
