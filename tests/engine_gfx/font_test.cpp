// hgeFont as the glyph quads and text records it produces. Expected advances
// and line heights come from SDL_ttf, asked directly by the test.
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "font_atlas.h"
#include "gfx_test_support.h"
#include "hgefont.h"

namespace {

using gfxtest::EngineTest;
using hgeHeadless::DrawCall;

constexpr int kSize = 24;

class Font : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    path = gfxtest::FontFile();
    ASSERT_FALSE(path.empty()) << "no font from the font packages is installed";
    ASSERT_EQ(TTF_Init(), 0);
    ttf = TTF_OpenFont(path.c_str(), kSize);
    ASSERT_NE(ttf, nullptr);
    font = std::make_unique<hgeFont>(path.c_str(), kSize);
    ASSERT_TRUE(font->IsValid());
  }
  void TearDown() override {
    font.reset();
    if (ttf != nullptr) TTF_CloseFont(ttf);
    TTF_Quit();
    EngineTest::TearDown();
  }
  float Advance(unsigned char c) const {
    int minx, maxx, miny, maxy, adv = 0;
    TTF_GlyphMetrics32(ttf, c, &minx, &maxx, &miny, &maxy, &adv);
    return float(adv);
  }
  float Advances(const std::string& s) const {
    float sum = 0;
    for (unsigned char c : s) sum += Advance(c);
    return sum;
  }
  std::vector<DrawCall> Draw(float x, float y, int align, const char* text) {
    NewScene();
    font->Render(x, y, align, text);
    return Quads();
  }

  std::string path;
  TTF_Font* ttf = nullptr;
  std::unique_ptr<hgeFont> font;
};

TEST_F(Font, HeightAndWidthFollowTheFontMetrics) {
  EXPECT_FLOAT_EQ(font->GetHeight(), float(TTF_FontHeight(ttf)));
  EXPECT_FLOAT_EQ(font->GetStringWidth("AHW"), Advances("AHW"));
  font->SetScale(1.5f);
  EXPECT_FLOAT_EQ(font->GetHeight(), float(TTF_FontHeight(ttf)));  // unscaled
  EXPECT_FLOAT_EQ(font->GetStringWidth("AHW"), 1.5f * Advances("AHW"));
  font->SetTracking(4);
  EXPECT_FLOAT_EQ(font->GetStringWidth("AHW"), 1.5f * (Advances("AHW") + 2 * 4));
  // The widest line counts.
  EXPECT_FLOAT_EQ(font->GetStringWidth("AH\nAHWA\nW"), 1.5f * (Advances("AHWA") + 3 * 4));
}

TEST_F(Font, EachGlyphStartsAtThePenAdvancedByTheCharactersBefore) {
  const DrawCall w = Draw(0, 0, HGETEXT_LEFT, "W")[0];
  const DrawCall h = Draw(0, 0, HGETEXT_LEFT, "H")[0];
  const auto q = Draw(0, 0, HGETEXT_LEFT, "AWH");
  ASSERT_EQ(q.size(), 3u);
  EXPECT_FLOAT_EQ(q[1].x, Advance('A') + w.x);
  EXPECT_FLOAT_EQ(q[2].x, Advance('A') + Advance('W') + h.x);
  EXPECT_FLOAT_EQ(q[2].y, h.y);
  EXPECT_EQ(q[0].tex, q[2].tex);
  EXPECT_NE(q[0].tex, 0u);
}

TEST_F(Font, AlignmentScaleAndTrackingPlaceTheGlyphs) {
  const auto base = Draw(0, 0, HGETEXT_LEFT, "AHW");  // scale 1, no tracking, at the origin
  ASSERT_EQ(base.size(), 3u);
  struct Case {
    int align;
    float scale, tracking;
  } cases[] = {
      {HGETEXT_LEFT, 1, 0},   {HGETEXT_RIGHT, 1, 0},   {HGETEXT_CENTER, 1, 0},
      {HGETEXT_LEFT, 2, 0},   {HGETEXT_RIGHT, 0.5f, 0}, {HGETEXT_CENTER, 2, 3},
      {HGETEXT_LEFT, 1, -2},  {HGETEXT_RIGHT, 1.35f, 1.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "align " << c.align << " scale " << c.scale << " tracking " << c.tracking);
    font->SetScale(c.scale);
    font->SetTracking(c.tracking);
    const float width = c.scale * (Advances("AHW") + 2 * c.tracking);
    const float start = c.align == HGETEXT_LEFT ? 300 : c.align == HGETEXT_RIGHT ? 300 - width : 300 - width / 2;
    const auto q = Draw(300, 40, c.align, "AHW");
    ASSERT_EQ(q.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(q[i].x, start + c.scale * (base[i].x + float(i) * c.tracking), 1e-3) << i;
      EXPECT_NEAR(q[i].y, 40 + c.scale * base[i].y, 1e-3) << i;
      EXPECT_NEAR(q[i].w, c.scale * base[i].w, 1e-3) << i;
      EXPECT_NEAR(q[i].h, c.scale * base[i].h, 1e-3) << i;
    }
  }
}

TEST_F(Font, NewLinesStartBelowAndAreAlignedEachOnTheirOwn) {
  font->SetScale(2);
  const auto one = Draw(0, 0, HGETEXT_LEFT, "A");
  const auto q = Draw(400, 100, HGETEXT_CENTER, "A\nAHW");
  ASSERT_EQ(q.size(), 4u);
  const float lineStep = 2.0f * float(TTF_FontHeight(ttf));
  EXPECT_NEAR(q[0].x, 400 - Advance('A') + one[0].x, 1e-3);  // 2 * advance / 2
  EXPECT_NEAR(q[0].y, 100 + one[0].y, 1e-3);
  EXPECT_NEAR(q[1].x, 400 - Advances("AHW") + one[0].x, 1e-3);
  EXPECT_NEAR(q[1].y, 100 + lineStep + one[0].y, 1e-3);
}

TEST_F(Font, CharactersTheAtlasLacksDrawNothingAndTakeNoRoom) {
  const auto plain = Draw(10, 10, HGETEXT_LEFT, "AH");
  struct Case {
    unsigned char c;
    bool drawn;
  } cases[] = {
      {0x81, false}, {0x9F, false}, {0x7F, false}, {0x1F, false}, {'\r', false}, {'\t', false},
      // Latin-1 letters are drawn exactly when the font has them.
      {0xE9, TTF_GlyphIsProvided32(ttf, 0xE9) != 0},
      {0xFF, TTF_GlyphIsProvided32(ttf, 0xFF) != 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.c));
    const std::string text = std::string("A") + char(c.c) + "H";
    const auto q = Draw(10, 10, HGETEXT_LEFT, text.c_str());
    if (!c.drawn) {
      ASSERT_EQ(q.size(), 2u);
      EXPECT_FLOAT_EQ(q[1].x, plain[1].x);
      EXPECT_FLOAT_EQ(font->GetStringWidth(text.c_str()), font->GetStringWidth("AH"));
    } else {
      ASSERT_EQ(q.size(), 3u);
      EXPECT_FLOAT_EQ(q[2].x, plain[1].x + Advance(c.c));
    }
  }
}

TEST_F(Font, ColourPersistsAndEveryRenderIsTracedOnce) {
  font->SetColor(0xFF10FF20);
  font->SetScale(1.25f);
  font->Render(100, 50, HGETEXT_RIGHT, "HW");
  const auto q = Quads();
  ASSERT_EQ(q.size(), 2u);
  for (const auto& d : q) EXPECT_EQ(d.color, 0xFF10FF20u);
  ASSERT_EQ(Texts().size(), 1u);
  const DrawCall t = Texts()[0];
  EXPECT_EQ(t.text, "HW");
  EXPECT_FLOAT_EQ(t.x, 100);
  EXPECT_FLOAT_EQ(t.y, 50);
  EXPECT_EQ(t.align, HGETEXT_RIGHT);
  EXPECT_EQ(t.color, 0xFF10FF20u);
  EXPECT_FLOAT_EQ(t.scale, 1.25f);
}

TEST_F(Font, RenderIsLiteralAndPrintfFormatsAnyLength) {
  font->Render(0, 0, HGETEXT_LEFT, "100%d%s%%");
  font->printf(0, 0, HGETEXT_CENTER, "%d%%", 50);
  const std::string longText(5000, 'H');
  font->printf(0, 0, HGETEXT_LEFT, "%s!%.1i", longText.c_str(), 7);
  const auto t = Texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text, "100%d%s%%");
  EXPECT_EQ(t[1].text, "50%");
  EXPECT_EQ(t[2].text, longText + "!7");
  EXPECT_EQ(t[1].align, HGETEXT_CENTER);
  // The long text is drawn in full: one quad per inked character.
  NewScene();
  font->printf(0, 0, HGETEXT_LEFT, "%s", longText.c_str());
  EXPECT_EQ(Quads().size(), longText.size());
}

TEST_F(Font, FontsOfOneFileAndSizeShareTheAtlas) {
  hgeFont same(path.c_str(), kSize);
  hgeFont bigger(path.c_str(), kSize * 2);
  font->Render(0, 0, HGETEXT_LEFT, "A");
  same.Render(0, 0, HGETEXT_LEFT, "A");
  bigger.Render(0, 0, HGETEXT_LEFT, "A");
  const auto q = Quads();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].tex, q[1].tex);
  EXPECT_NE(q[0].tex, q[2].tex);
  EXPECT_GT(q[2].h, q[0].h);
  // The settings are each font's own.
  same.SetColor(0xFF0000FF);
  EXPECT_EQ(font->GetColor(), 0xFFFFFFFFu);
}

TEST_F(Font, AnUnreadableFileGivesAFontThatDrawsNothing) {
  gfxtest::WriteText(dir / "zeros.ttf", std::string(4096, '\0'));
  struct Case {
    std::string file, logged;
  } cases[] = {
      {dir / "missing.ttf", "file not found: " + (dir / "missing.ttf")},
      {dir / "zeros.ttf", "font: cannot read " + (dir / "zeros.ttf")},
      {dir.path().string(), "file not found: " + dir.path().string()},  // a directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    NewScene();
    hgeFont bad(c.file.c_str(), kSize);
    EXPECT_FALSE(bad.IsValid());
    bad.Render(10, 10, HGETEXT_LEFT, "AHW");
    bad.printf(10, 10, HGETEXT_LEFT, "%d", 12);
    EXPECT_TRUE(Quads().empty());
    EXPECT_FLOAT_EQ(bad.GetHeight(), 0);
    EXPECT_FLOAT_EQ(bad.GetStringWidth("AHW"), 0);
    EXPECT_EQ(LogCount(c.logged), 1);
  }
}

// The atlas texture belongs to one engine: a font built after the engine
// was shut down and created again gets a texture of the new engine.
TEST_F(Font, AtlasIsRebuiltForANewEngine) {
  font.reset();
  hge->Gfx_EndScene();
  hge->System_Shutdown();
  hge->Release();
  hgeHeadless::Disable();
  hgeHeadless::Options o;
  o.dataDir = dir.path();
  o.writeDir = dir.path();
  hge = hgeHeadless::Create(o);
  ASSERT_TRUE(hge->System_Initiate());
  ASSERT_TRUE(hge->Gfx_BeginScene());
  hgeFont again(path.c_str(), kSize);
  again.Render(0, 0, HGETEXT_LEFT, "A");
  ASSERT_EQ(Quads().size(), 1u);
  EXPECT_GT(hge->Texture_GetWidth(Quads()[0].tex), 0);
}

// A crafted font of rectangles made by make_rect_font.py (which needs
// Python's fontTools) in the test's directory; false when it cannot be made.
bool MakeRectFont(const std::string& file, const std::string& set = "") {
  const std::string args = " \"" + std::string(ZORVA_TEST_DATA_DIR) + "/../engine_gfx/make_rect_font.py\" \"" + file +
                           "\" " + set + " 2>/dev/null";
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (std::system((python + args).c_str()) == 0 && std::filesystem::exists(file)) return true;
  }
  return false;
}

using CraftedFont = EngineTest;

// At size 256, where a unit of the crafted font is a pixel: glyphs wider
// than a row of 512, two wider than 1024 (one in the atlas's last row), and
// two far larger than any real glyph. Every glyph kept lies whole inside the atlas, apart from the
// others; the two giants are left out and logged.
TEST_F(CraftedFont, EveryGlyphKeptLiesWholeInsideTheAtlas) {
  const std::string file = dir / "rects.ttf";
  if (!MakeRectFont(file)) GTEST_SKIP() << "python3 with fontTools (python3-fonttools) is needed to make the font";

  const std::shared_ptr<hgeFontAtlas> atlas = hgeFontAtlas::Get(hge, file, 256);
  ASSERT_NE(atlas, nullptr);
  struct Case {
    unsigned char c;
    int w, h;  // 0: left out
  } cases[] = {{'A', 100, 200}, {'a', 60, 120}, {'b', 90, 180}, {'c', 200, 150}, {'B', 700, 200},
               {'C', 1100, 200}, {'z', 2000, 100}, {'E', 0, 0}, {'F', 0, 0}};
  const std::vector<DWORD>& px = atlas->Pixels();
  ASSERT_EQ(px.size(), size_t(atlas->Width()) * size_t(atlas->Height()));
  long long covered = 0, inked = 0;
  for (DWORD p : px) covered += GETA(p) != 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    const hgeFontAtlas::Glyph& g = atlas->GetGlyph(c.c);
    if (c.w == 0) {
      EXPECT_FALSE(g.present);
      continue;
    }
    ASSERT_TRUE(g.present);
    EXPECT_EQ(g.w, float(c.w));
    EXPECT_EQ(g.h, float(c.h));
    ASSERT_GE(g.u, 0);
    ASSERT_GE(g.v, 0);
    ASSERT_LE(g.u + g.w, float(atlas->Width()));
    ASSERT_LE(g.v + g.h, float(atlas->Height()));
    // The whole rectangle is inked where the glyph says it is.
    int solid = 0;
    for (int y = int(g.v); y < int(g.v + g.h); ++y) {
      for (int x = int(g.u); x < int(g.u + g.w); ++x) solid += GETA(px[size_t(y) * size_t(atlas->Width()) + size_t(x)]) == 255;
    }
    EXPECT_EQ(solid, c.w * c.h);
    inked += c.w * c.h;
  }
  // Nothing outside the glyphs' boxes: none spilled, none overlaps another.
  EXPECT_EQ(covered, inked);
  EXPECT_EQ(LogCount("font: " + file + ": 2 glyphs larger than 4096 pixels at size 256 left out"), 1);

  // Drawn through a font: texture coordinates inside the texture.
  hgeFont font(file.c_str(), 256);
  font.Render(0, 0, HGETEXT_LEFT, "ABCzEF");
  const auto q = Quads();
  ASSERT_EQ(q.size(), 4u);
  for (const auto& d : q) EXPECT_LE(d.tx + d.tw, float(hge->Texture_GetWidth(d.tex)) + 1e-3f);
}

// Five glyphs of 4000 x 4000 pixels, each allowed: together more than an
// atlas may take (64 M pixels). The font is refused, not rasterised.
TEST_F(CraftedFont, GlyphsTooLargeTogetherAreRefused) {
  const std::string file = dir / "giants.ttf";
  if (!MakeRectFont(file, "giants")) GTEST_SKIP() << "python3 with fontTools (python3-fonttools) is needed";
  hgeFont font(file.c_str(), 256);
  EXPECT_FALSE(font.IsValid());
  EXPECT_EQ(LogCount("font: cannot read " + file + ": its glyphs need an atlas of 4002 x 20006 pixels, more than " +
                     "67108864 in all"),
            1);
}

}  // namespace
