/*
 * Encodes float frames to a Vorbis file, reads that file back whole, renumbers its Ogg pages in
 * memory and writes the bytes over the same path. The page walk needs only a byte vector, so it
 * works apart from the encoder. The encoder must be closed before the file is read back, because
 * closing writes out the end of the stream.
 */
#include "ogg_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace assetgen {
namespace {

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, not reflected,
// initial value 0, no final xor, computed with the checksum field zeroed.
std::uint32_t OggCrc(const unsigned char* data, std::size_t size) {
  // Holds the remainder for each possible top byte, so the loop below takes one lookup per data
  // byte. It is built once, on the first call.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

// Stores v lowest byte first, the order of Ogg header fields, whatever the host's own order.
void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

bool FixOggSerial(std::vector<unsigned char>& bytes, unsigned serial) {
  std::size_t pos = 0;
  if (bytes.size() < 27) return false;
  while (pos < bytes.size()) {
    // Pages before a bad one are already changed when this returns false; WriteOggVorbis then
    // leaves the file on disk as the encoder wrote it.
    if (bytes.size() - pos < 27 || bytes[pos] != 'O' || bytes[pos + 1] != 'g' || bytes[pos + 2] != 'g' ||
        bytes[pos + 3] != 'S')
      return false;
    unsigned char* page = bytes.data() + pos;
    std::size_t segments = page[26];
    if (bytes.size() - pos < 27 + segments) return false;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += page[27 + i];
    // The body size is the sum of the segment lengths: segments of 255 and 10 bytes make a page of
    // 27 + 2 + 265 = 294.
    std::size_t length = 27 + segments + body;
    if (bytes.size() - pos < length) return false;
    // The serial goes in first because the checksum covers it.
    Put32(page + 14, serial);
    Put32(page + 22, 0);
    Put32(page + 22, OggCrc(page, length));
    pos += length;
  }
  return true;
}

bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, int channels,
                    int sampleRate, double quality, std::string* error) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    *error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  // Fed in small blocks: libsndfile's Vorbis writer fails on one large write.
  const sf_count_t frames = sf_count_t(samples.size() / std::size_t(channels)), block = 4096;
  sf_count_t written = 0;
  while (written < frames) {
    sf_count_t n = std::min(block, frames - written);
    sf_count_t done = sf_writef_float(file, samples.data() + written * channels, n);
    // A short write ends the loop here and is reported after the handle is closed.
    if (done != n) break;
    written += done;
  }
  sf_close(file);
  if (written != frames) {
    *error = path + ": short write";
    return false;
  }

  std::vector<unsigned char> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (!FixOggSerial(bytes, 0x5A4F5256u)) {
    *error = path + ": not an Ogg stream after encoding";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    *error = path + ": cannot rewrite";
    return false;
  }
  return true;
}

}  // namespace assetgen
