// Writes float samples as OGG Vorbis through libsndfile, then gives the Ogg
// stream a fixed serial number so the same samples always give the same file
// (libsndfile picks a time-seeded serial).
#pragma once

#include <string>
#include <vector>

namespace assetgen {

// samples are interleaved frames of `channels` values in -1..1. Returns false
// and fills error when the file cannot be written.
bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, int channels,
                    int sampleRate, double quality, std::string* error);

// Rewrites every Ogg page of the file in place with the given serial and a
// fresh page checksum. Returns false when the data is not an Ogg stream.
bool FixOggSerial(std::vector<unsigned char>& bytes, unsigned serial);

}  // namespace assetgen
