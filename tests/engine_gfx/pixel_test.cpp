// Sprites and text as pixels: the real engine on SDL's offscreen video
// driver with the software renderer. Each expected picture is computed from
// the known inputs (a flat colour, the texture's own pixels, SDL_ttf's own
// rendering of the string); on a mismatch both pictures are written as PNGs
// into the build directory.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "gfx_test_support.h"
#include "hgefont.h"
#include "hgesprite.h"

namespace {

constexpr int kW = 800, kH = 600;
using Picture = std::vector<DWORD>;

class Pixels : public ::testing::Test {
 protected:
  void SetUp() override {
    hgeHeadless::Disable();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    hge = hgeCreate(HGE_VERSION);
    hge->System_SetState(HGE_WINDOWED, true);
    hge->System_SetState(HGE_USESOUND, false);
    hge->System_SetState(HGE_TEXTUREFILTER, false);
    hge->System_SetState(HGE_SCREENWIDTH, kW);
    hge->System_SetState(HGE_SCREENHEIGHT, kH);
    ASSERT_TRUE(hge->System_Initiate()) << hge->System_GetErrorMessage();
  }
  void TearDown() override {
    if (hge != nullptr) {
      hge->System_Shutdown();
      hge->Release();
    }
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
  }

  // The engine's one window's picture after the scene was presented.
  static Picture Screen() {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 10000 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
    EXPECT_NE(window, nullptr);
    Picture px(size_t(kW) * kH);
    if (window == nullptr) return px;
    SDL_Renderer* r = SDL_GetRenderer(window);
    EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kW * 4), 0) << SDL_GetError();
    return px;
  }

  static void Save(const Picture& p, const std::string& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<DWORD*>(p.data()), kW, kH, 32, kW * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
  }

  // Compares opaque RGB with a per-channel tolerance; writes both pictures
  // on a mismatch.
  static void ExpectPicture(const Picture& actual, const Picture& expected, int tolerance, const std::string& name) {
    int bad = 0, firstX = -1, firstY = -1;
    for (int i = 0; i < kW * kH; ++i) {
      const DWORD a = actual[size_t(i)], e = expected[size_t(i)];
      const bool off = std::abs(int(GETR(a)) - int(GETR(e))) > tolerance ||
                       std::abs(int(GETG(a)) - int(GETG(e))) > tolerance ||
                       std::abs(int(GETB(a)) - int(GETB(e))) > tolerance;
      if (off && bad++ == 0) {
        firstX = i % kW;
        firstY = i / kW;
      }
    }
    EXPECT_EQ(bad, 0) << "first at (" << firstX << ", " << firstY << ")";
    if (bad != 0) {
      const std::string dir = std::string(ZORVA_BUILD_DIR) + "/test-pictures";
      std::filesystem::create_directories(dir);
      Save(actual, dir + "/" + name + "-actual.png");
      Save(expected, dir + "/" + name + "-expected.png");
    }
  }

  HGE* hge = nullptr;
};

TEST_F(Pixels, FlatColourSpritesFillTheirRectangle) {
  hgeSprite a(0, 0, 0, 30, 20);
  a.SetColor(0xFF20C040);
  a.SetHotSpot(15, 10);
  hgeSprite b(0, 0, 0, 7, 50);
  b.SetColor(0xFFFF8000);
  ASSERT_TRUE(hge->Gfx_BeginScene());
  hge->Gfx_Clear(0xFF000000);
  a.Render(115, 60);   // covers x 100..129, y 50..69
  b.Render(300, 400);  // covers x 300..306, y 400..449
  hge->Gfx_EndScene();

  Picture expected(size_t(kW) * kH, 0xFF000000);
  for (int y = 50; y < 70; ++y)
    for (int x = 100; x < 130; ++x) expected[size_t(y * kW + x)] = 0xFF20C040;
  for (int y = 400; y < 450; ++y)
    for (int x = 300; x < 307; ++x) expected[size_t(y * kW + x)] = 0xFFFF8000;
  ExpectPicture(Screen(), expected, 0, "flat-sprites");
}

TEST_F(Pixels, ATexturedSpriteShowsItsRegionOfTheTexture) {
  // Every texel its own colour.
  constexpr int kT = 32;
  Picture texels(size_t(kT) * kT);
  for (int y = 0; y < kT; ++y)
    for (int x = 0; x < kT; ++x) texels[size_t(y * kT + x)] = ARGB(255, x * 8, y * 8, (x * 5 + y * 3) & 255);
  const HTEXTURE tex = hge->Texture_Create(kT, kT, texels.data());
  ASSERT_NE(tex, 0u);
  hgeSprite s(tex, 4, 6, 12, 10);
  hgeSprite whole(tex, 0, 0, kT, kT);
  ASSERT_TRUE(hge->Gfx_BeginScene());
  hge->Gfx_Clear(0xFF000000);
  s.Render(200, 100);
  whole.Render(500, 300);
  hge->Gfx_EndScene();

  Picture expected(size_t(kW) * kH, 0xFF000000);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) expected[size_t((100 + y) * kW + 200 + x)] = texels[size_t((6 + y) * kT + 4 + x)];
  for (int y = 0; y < kT; ++y)
    for (int x = 0; x < kT; ++x) expected[size_t((300 + y) * kW + 500 + x)] = texels[size_t(y * kT + x)];
  ExpectPicture(Screen(), expected, 0, "textured-sprite");
  hge->Texture_Free(tex);
}

TEST_F(Pixels, TextMatchesSdlTtfsOwnRenderingOfTheString) {
  const std::string path = gfxtest::FontFile();
  ASSERT_FALSE(path.empty());
  constexpr int kSize = 32;
  // No glyph here reaches below the line box: SDL_ttf's string rendering
  // clips such a glyph (the tip of this font's V) where its single-glyph
  // rendering, which the atlas uses, keeps it whole.
  const char* text = "ZORBA 42";
  const DWORD colour = 0xFFFFC000;

  // The reference: SDL_ttf lays the string out itself (no kerning, as the
  // atlas does not kern) and the picture is that coverage in the colour.
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* ttf = TTF_OpenFont(path.c_str(), kSize);
  ASSERT_NE(ttf, nullptr);
  TTF_SetFontKerning(ttf, 0);
  SDL_Surface* rendered = TTF_RenderText_Blended(ttf, text, SDL_Color{255, 255, 255, 255});
  ASSERT_NE(rendered, nullptr);
  SDL_Surface* ref = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  TTF_CloseFont(ttf);
  TTF_Quit();

  const int left = 120, top = 200;
  Picture expected(size_t(kW) * kH, 0xFF000000);
  for (int y = 0; y < ref->h; ++y) {
    const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const Uint8*>(ref->pixels) + y * ref->pitch);
    for (int x = 0; x < ref->w; ++x) {
      const unsigned a = GETA(row[x]);
      expected[size_t((top + y) * kW + left + x)] =
          ARGB(255, GETR(colour) * a / 255, GETG(colour) * a / 255, GETB(colour) * a / 255);
    }
  }
  SDL_FreeSurface(ref);

  hgeFont font(path.c_str(), kSize);
  ASSERT_TRUE(font.IsValid());
  font.SetColor(colour);
  ASSERT_TRUE(hge->Gfx_BeginScene());
  hge->Gfx_Clear(0xFF000000);
  font.Render(float(left), float(top), HGETEXT_LEFT, text);
  hge->Gfx_EndScene();
  ExpectPicture(Screen(), expected, 3, "text");
}

}  // namespace
