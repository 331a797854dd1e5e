// zorva-assetgen: draws and synthesises every picture and sound of the game
// into an output directory (the build's Info/). The same program always
// writes the same bytes.
//
//   zorva-assetgen --font FONT.otf [--only pictures|effects|music] OUTDIR
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "ogg_writer.h"
#include "pictures.h"
#include "sounds.h"
#include "synth.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zorva-assetgen --font FONT [--only pictures|effects|music] OUTDIR\n");
  return 2;
}

// The true peak of a written file as the game decodes it; -1 when it
// cannot be read.
double DecodedTruePeak(const std::string& path, int channels) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return -1.0;
  std::vector<float> samples(std::size_t(info.frames) * std::size_t(info.channels));
  const sf_count_t got = sf_readf_float(f, samples.data(), info.frames);
  sf_close(f);
  if (got != info.frames || info.channels != channels) return -1.0;
  return assetgen::TruePeak(samples, channels);
}

// Encodes, decodes and measures: the codec's error can lift a peak, so a
// file above its ceiling is made again from the sound scaled down by what
// it overshot (once or twice is enough; each try is the same bytes on every
// run).
bool WriteSound(const std::string& dir, assetgen::Sound s, std::string* error) {
  const std::string path = dir + "/" + s.file;
  const double ceiling = assetgen::DbToGain(float(s.ceilingDb));
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!assetgen::WriteOggVorbis(path, s.samples, s.channels, assetgen::kRate, s.quality, error)) return false;
    const double peak = DecodedTruePeak(path, s.channels);
    if (peak < 0.0) {
      *error = path + ": cannot decode what was written";
      return false;
    }
    if (peak <= ceiling) return true;
    const float k = float(ceiling / peak * 0.995);
    for (float& v : s.samples) v *= k;
  }
  *error = path + ": its true peak stays over " + std::to_string(s.ceilingDb) + " dBTP after encoding";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string font, only, outDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
      font = argv[++i];
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
      if (only != "pictures" && only != "effects" && only != "music") return Usage();
    } else if (argv[i][0] == '-' || !outDir.empty()) {
      return Usage();
    } else {
      outDir = argv[i];
    }
  }
  bool pictures = only.empty() || only == "pictures";
  bool effects = only.empty() || only == "effects";
  bool music = only.empty() || only == "music";
  if (outDir.empty() || (pictures && font.empty())) return Usage();

  // A font that cannot be opened fails the run before anything is made.
  if (pictures) {
    if (SDL_Init(0) != 0 || TTF_Init() != 0) {
      std::fprintf(stderr, "zorva-assetgen: SDL_Init/TTF_Init: %s\n", SDL_GetError());
      return 1;
    }
    TTF_Font* probe = TTF_OpenFont(font.c_str(), 12);
    if (!probe) {
      std::fprintf(stderr, "zorva-assetgen: %s: %s\n", font.c_str(), TTF_GetError());
      return 1;
    }
    TTF_CloseFont(probe);
  }

  std::error_code ec;
  for (const char* sub : {"", "/sfx", "/music"}) {
    std::filesystem::create_directories(outDir + sub, ec);
    if (ec) {
      std::fprintf(stderr, "zorva-assetgen: %s%s: %s\n", outDir.c_str(), sub, ec.message().c_str());
      return 1;
    }
  }

  // The tunes take longest; they render on their own threads while the
  // pictures and effects are made. Each is independent, so the bytes do not
  // depend on the scheduling.
  std::future<assetgen::Sound> menuTune, matchTune;
  if (music) {
    menuTune = std::async(std::launch::async, assetgen::MakeMenuMusic);
    matchTune = std::async(std::launch::async, assetgen::MakeMatchMusic);
  }

  std::string error;
  bool ok = true;
  if (pictures) {
    assetgen::Canvas atlas(1, 1);
    ok = assetgen::MakeBackground().SavePng(outDir + "/bg.png", &error) &&
         assetgen::MakeAtlas(font, &atlas, &error) && atlas.SavePng(outDir + "/sprites.png", &error);
    TTF_Quit();
    SDL_Quit();
  }
  if (ok && effects)
    for (const assetgen::Sound& s : assetgen::MakeEffects())
      if (!(ok = WriteSound(outDir, s, &error))) break;
  if (music) {
    assetgen::Sound menu = menuTune.get(), match = matchTune.get();
    ok = ok && WriteSound(outDir, menu, &error) && WriteSound(outDir, match, &error);
  }
  if (!ok) {
    std::fprintf(stderr, "zorva-assetgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
