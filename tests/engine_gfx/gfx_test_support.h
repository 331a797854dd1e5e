// Shared set-up of the support-class tests: a headless engine on a fresh
// temporary data directory, the quads and texts it recorded, and small
// helpers that write fixture files into that directory.
#pragma once

#include "support/scratch_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hge.h"
#include "hge_headless.h"

namespace gfxtest {

using TempDir = zorva_testing::ScratchDir;

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A BMP of the given 0xAARRGGBB pixels, row by row.
inline void WriteBmp(const std::string& path, int w, int h, const std::vector<DWORD>& pixels) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < h; ++y) {
    std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch, &pixels[size_t(y) * size_t(w)], size_t(w) * 4);
  }
  ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(s);
}

inline void WriteBmp(const std::string& path, int w, int h, DWORD fill = 0xFF808080) {
  WriteBmp(path, w, h, std::vector<DWORD>(size_t(w) * size_t(h), fill));
}

// A font file from the system's font packages (scripts/packages/base.txt).
inline std::string FontFile() {
  for (const char* p : {"/usr/share/fonts/truetype/beteckna/BetecknaGS-Bold.ttf",
                        "/usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Regular.otf"}) {
    if (std::filesystem::exists(p)) return p;
  }
  return {};
}

// A headless engine, initiated, with a scene open for drawing.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hgeHeadless::Options o;
    o.dataDir = dir.path();
    o.writeDir = dir.path();
    hge = hgeHeadless::Create(o);
    ASSERT_NE(hge, nullptr);
    ASSERT_TRUE(hge->System_Initiate());
    ASSERT_TRUE(hge->Gfx_BeginScene());
  }
  void TearDown() override {
    if (hge != nullptr) {
      hge->Gfx_EndScene();
      hge->System_Shutdown();
      hge->Release();
    }
    hgeHeadless::Disable();
  }

  // The quads (or texts) drawn since the scene began.
  static std::vector<hgeHeadless::DrawCall> Drawn(hgeHeadless::DrawCall::Kind kind) {
    std::vector<hgeHeadless::DrawCall> out;
    for (const auto& d : hgeHeadless::CurrentDraws()) {
      if (d.kind == kind) out.push_back(d);
    }
    return out;
  }
  static std::vector<hgeHeadless::DrawCall> Quads() { return Drawn(hgeHeadless::DrawCall::Quad); }
  static std::vector<hgeHeadless::DrawCall> Texts() { return Drawn(hgeHeadless::DrawCall::Text); }
  void NewScene() {
    hge->Gfx_EndScene();
    hge->Gfx_BeginScene();
  }
  // Log lines holding the text, followed by the line's end or a colon.
  static int LogCount(const std::string& text) {
    int n = 0;
    for (const std::string& line : hgeHeadless::LogLines()) {
      const size_t at = line.find(text);
      if (at == std::string::npos) continue;
      const size_t after = at + text.size();
      n += after == line.size() || line[after] == ':';
    }
    return n;
  }

  TempDir dir;
  HGE* hge = nullptr;
};

}  // namespace gfxtest
