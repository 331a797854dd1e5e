// hgeSprite as the quads it draws: hot spots, texture regions, colours,
// scaling, rotation and stretching.
#include <cmath>

#include "gfx_test_support.h"
#include "hgesprite.h"

namespace {

using gfxtest::EngineTest;
using Sprite = EngineTest;

// Draws sprites through the headless engine and checks the quads it recorded. Each test sets up an
// `hgeSprite`, renders it and reads the draw calls back with `Quads()`; loops call `NewScene()`
// first, so that each case sees its own quad alone. `Box` holds the expected left, top, width and
// height on screen, which `ExpectBox` compares with a recorded call. `Sprite` is another name for
// the shared fixture, which supplies `hge`.
struct Box {
  float x, y, w, h;
};

void ExpectBox(const hgeHeadless::DrawCall& d, Box b) {
  EXPECT_FLOAT_EQ(d.x, b.x);
  EXPECT_FLOAT_EQ(d.y, b.y);
  EXPECT_FLOAT_EQ(d.w, b.w);
  EXPECT_FLOAT_EQ(d.h, b.h);
}

TEST_F(Sprite, RenderPutsTheHotSpotAtThePoint) {
  const HTEXTURE tex = hge->Texture_Create(64, 32, nullptr);
  struct Case {
    float hotX, hotY, x, y;
    Box expected;
  } cases[] = {
      {0, 0, 100, 50, {100, 50, 16, 12}},
      {8, 6, 100, 50, {92, 44, 16, 12}},
      {16, 12, 0.5f, 0.25f, {-15.5f, -11.75f, 16, 12}},
  };
  // The quad's corner is the given point less the hot spot: 100 - 8 = 92 and 50 - 6 = 44. In the
  // third case it is 0.5 - 16 = -15.5, so fractions and negative positions are kept.
  for (const Case& c : cases) {
    hgeSprite s(tex, 8, 4, 16, 12);
    s.SetHotSpot(c.hotX, c.hotY);
    NewScene();
    s.Render(c.x, c.y);
    ASSERT_EQ(Quads().size(), 1u);
    ExpectBox(Quads()[0], c.expected);
    hgeRect r;
    s.GetBoundingBox(c.x, c.y, &r);
    EXPECT_FLOAT_EQ(r.x1, c.expected.x);
    // `y2` is the bottom edge, not a height: 44 + 12 = 56 in the second case.
    EXPECT_FLOAT_EQ(r.y2, c.expected.y + c.expected.h);
  }
}

TEST_F(Sprite, TextureRegionIsCarriedInTexturePixels) {
  const HTEXTURE tex = hge->Texture_Create(64, 32, nullptr);
  hgeSprite s(tex, 8, 4, 16, 12);
  s.Render(0, 0);
  // The region as adjusting and as keeping the size; the drawn box follows
  // the region only when asked to.
  s.SetTextureRect(20, 10, 5, 6, true);
  s.Render(0, 0);
  s.SetTextureRect(40, 0, 24, 32, false);
  s.Render(0, 0);

  const auto q = Quads();
  ASSERT_EQ(q.size(), 3u);
  struct Expect {
    float tx, ty, tw, th, w, h;
  } expected[] = {{8, 4, 16, 12, 16, 12}, {20, 10, 5, 6, 5, 6}, {40, 0, 24, 32, 5, 6}};
  for (size_t i = 0; i < q.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q[i].tex, tex);
    EXPECT_NEAR(q[i].tx, expected[i].tx, 1e-4);
    EXPECT_NEAR(q[i].ty, expected[i].ty, 1e-4);
    EXPECT_NEAR(q[i].tw, expected[i].tw, 1e-4);
    EXPECT_NEAR(q[i].th, expected[i].th, 1e-4);
    EXPECT_FLOAT_EQ(q[i].w, expected[i].w);
    EXPECT_FLOAT_EQ(q[i].h, expected[i].h);
  }
  float x, y, w, h;
  s.GetTextureRect(&x, &y, &w, &h);
  EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{40, 0, 24, 32}));
  EXPECT_FLOAT_EQ(s.GetWidth(), 5);
  EXPECT_FLOAT_EQ(s.GetHeight(), 6);
}

TEST_F(Sprite, FlatColourSpriteHasNoTextureAndItsColours) {
  hgeSprite s(0, 0, 0, 20, 10);
  s.SetColor(0x80112233);
  s.SetBlendMode(BLEND_COLORMUL | BLEND_ALPHAADD);
  s.Render(5, 5);
  ASSERT_EQ(Quads().size(), 1u);
  EXPECT_EQ(Quads()[0].tex, 0u);
  EXPECT_EQ(Quads()[0].color, 0x80112233u);
  EXPECT_EQ(Quads()[0].blend, BLEND_COLORMUL | BLEND_ALPHAADD);
  ExpectBox(Quads()[0], {5, 5, 20, 10});
  // Without a corner index, `SetColor` sets all four corners.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.GetColor(i), 0x80112233u) << i;

  s.SetColor(0xFFFF0000, 2);  // one corner only
  EXPECT_EQ(s.GetColor(2), 0xFFFF0000u);
  EXPECT_EQ(s.GetColor(1), 0x80112233u);
  EXPECT_EQ(s.GetColor(3), 0x80112233u);
}

TEST_F(Sprite, RenderExScalesAndTurnsAboutTheHotSpot) {
  hgeSprite s(0, 0, 0, 20, 10);
  s.SetHotSpot(10, 5);
  struct Case {
    float rot, hs, vs;
    Box expected;
  } cases[] = {
      {0, 1, 0, {90, 95, 20, 10}},
      {0, 2, 0, {80, 90, 40, 20}},  // vscale 0: same as hscale
      {0, 2, 3, {80, 85, 40, 30}},
      {float(M_PI / 2), 1, 0, {95, 90, 10, 20}},  // a quarter turn swaps the sides
  };
  // The hot spot stays at 100, 100 while its distance to the edges scales: with scales 2 and 3 the
  // left edge is 100 - 10 * 2 = 80 and the top 100 - 5 * 3 = 85. The quarter turn leaves rounding
  // errors from sine and cosine, hence the tolerance.
  for (const Case& c : cases) {
    NewScene();
    s.RenderEx(100, 100, c.rot, c.hs, c.vs);
    ASSERT_EQ(Quads().size(), 1u);
    const auto d = Quads()[0];
    EXPECT_NEAR(d.x, c.expected.x, 1e-3);
    EXPECT_NEAR(d.y, c.expected.y, 1e-3);
    EXPECT_NEAR(d.w, c.expected.w, 1e-3);
    EXPECT_NEAR(d.h, c.expected.h, 1e-3);
  }
}

TEST_F(Sprite, RenderStretchFillsTheGivenCorners) {
  hgeSprite s(0, 0, 0, 20, 10);
  s.SetHotSpot(3, 3);  // plays no part in stretching
  s.RenderStretch(10, 20, 110, 70);
  ASSERT_EQ(Quads().size(), 1u);
  // The arguments are two corners, so the size is their difference: 110 - 10 = 100 by 70 - 20 =
  // 50.
  ExpectBox(Quads()[0], {10, 20, 100, 50});
}

TEST_F(Sprite, FlippingWithTheHotSpotMirrorsItAndFlippingBackRestoresIt) {
  hgeSprite s(0, 0, 0, 20, 10);
  s.SetHotSpot(4, 2);
  // The third argument makes the hot spot flip too, measured from the opposite edges: 20 - 4 = 16
  // and 10 - 2 = 8.
  s.SetFlip(true, true, true);
  float hx, hy;
  s.GetHotSpot(&hx, &hy);
  EXPECT_FLOAT_EQ(hx, 16);
  EXPECT_FLOAT_EQ(hy, 8);
  // The hot spot returns to 4, 2 even though the third argument is now false.
  s.SetFlip(false, false, false);
  s.GetHotSpot(&hx, &hy);
  EXPECT_FLOAT_EQ(hx, 4);
  EXPECT_FLOAT_EQ(hy, 2);
}

TEST_F(Sprite, CopyDrawsTheSameQuad) {
  const HTEXTURE tex = hge->Texture_Create(64, 32, nullptr);
  auto original = std::make_unique<hgeSprite>(tex, 8, 4, 16, 12);
  original->SetHotSpot(8, 6);
  original->SetColor(0xFF00FF00);
  hgeSprite copy(*original);
  original.reset();  // the copy holds its own engine reference
  copy.Render(50, 50);
  ASSERT_EQ(Quads().size(), 1u);
  // The copied hot spot of 8, 6 moves the corner from 50, 50 to 42, 44.
  ExpectBox(Quads()[0], {42, 44, 16, 12});
  EXPECT_EQ(Quads()[0].color, 0xFF00FF00u);
  EXPECT_NEAR(Quads()[0].tx, 8, 1e-4);
}

}  // namespace
