// Shared helpers of the asset tests: where the build put Info/, a plain
// reading of the resource script's blocks (to find the files it names and
// their groups), decoding of the generated sounds, a temporary folder and
// the shared whole-file reader.
#pragma once

#include "support/read_file.h"
#include "support/scratch_dir.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace assettest {

inline std::string BuildDir() { return ZORVA_BUILD_DIR; }
inline std::string InfoDir() { return BuildDir() + "/Info"; }
inline std::string ScriptPath() { return InfoDir() + "/resources.txt"; }
inline std::string GeneratorPath() { return BuildDir() + "/tools/zorva-assetgen"; }
inline std::string KosmosFont() { return InfoDir() + "/fonts/kosmos.otf"; }

// A game path ("Info\\sfx\\a.ogg") as a file of the build.
inline std::string GameFile(std::string game) {
  for (char& c : game)
    if (c == '\\') c = '/';
  return BuildDir() + "/" + game;
}

struct Block {
  std::string kind, name;
  int line = 0;
  std::map<std::string, std::string> keys;
};

// Kind, name and key = value lines of each block, comments dropped.
inline std::vector<Block> ReadBlocks(const std::string& path) {
  std::ifstream in(path);
  std::vector<Block> blocks;
  std::string raw;
  Block current;
  bool inside = false;
  int number = 0;
  auto trim = [](std::string s) {
    std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  while (std::getline(in, raw)) {
    ++number;
    std::string line = trim(raw.substr(0, std::min(raw.find('#'), raw.find(';'))));
    if (line.empty()) continue;
    if (line == "{") {
      inside = true;
    } else if (line == "}") {
      blocks.push_back(current);
      current = Block{};
      inside = false;
    } else if (inside) {
      std::size_t eq = line.find('=');
      if (eq != std::string::npos) current.keys[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    } else {
      std::istringstream words(line);
      words >> current.kind >> current.name;
      current.line = number;
    }
  }
  return blocks;
}

inline const Block* FindBlock(const std::vector<Block>& blocks, const std::string& kind, const std::string& name) {
  for (const Block& b : blocks)
    if (b.kind == kind && b.name == name) return &b;
  return nullptr;
}

struct Decoded {
  bool ok = false;
  int channels = 0, rate = 0;
  std::vector<float> samples;  // interleaved
  std::size_t Frames() const { return channels ? samples.size() / std::size_t(channels) : 0; }
  double Seconds() const { return rate ? double(Frames()) / rate : 0.0; }
};

inline Decoded Decode(const std::string& path) {
  Decoded d;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return d;
  d.channels = info.channels;
  d.rate = info.samplerate;
  d.samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
  sf_count_t got = sf_readf_float(f, d.samples.data(), info.frames);
  sf_close(f);
  d.ok = got == info.frames && info.frames > 0;
  return d;
}


using TempDir = zorva_testing::ScratchDir;

}  // namespace assettest
