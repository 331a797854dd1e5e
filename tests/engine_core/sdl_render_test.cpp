// The SDL driver on SDL's offscreen driver with the software renderer:
// merged quads must give the very picture the unmerged ones give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "sdl/sdl_video.h"

namespace {

using zorva::SdlVideo;

hgeQuad Rect(float x, float y, float w, float h, HTEXTURE tex, float u0, float v0, float u1, float v1, DWORD col,
             int blend = BLEND_DEFAULT) {
  hgeQuad q;
  q.tex = tex;
  q.blend = blend;
  float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
  float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) {
    q.v[i].x = xs[i];
    q.v[i].y = ys[i];
    q.v[i].tx = us[i];
    q.v[i].ty = vs[i];
    q.v[i].col = col;
  }
  return q;
}

class SdlRender : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    zorva::VideoSettings s;
    s.title = "ZORVA test";
    s.textureFilter = false;
    std::string err;
    if (!video.Open(s, &err)) GTEST_SKIP() << "SDL offscreen driver not available: " << err;
  }
  void TearDown() override { video.Close(); }

  // A texture made on the driver, named in quads by its place in devices
  // from 1 (the core's handles are not part of this test).
  HTEXTURE Pattern(int w, int h, unsigned seed) {
    std::vector<DWORD> px(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < px.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      px[i] = ARGB(128 + ((seed >> 8) & 127), seed >> 16, seed >> 4, seed >> 24);
    }
    const zorva::DeviceTexture device = video.CreateTexture(w, h, px.data());
    if (device == 0) return 0;
    devices.push_back(device);
    return static_cast<HTEXTURE>(devices.size());
  }

  void Render(const hgeQuad& q) { video.RenderQuad(q, {q.tex != 0 ? devices[q.tex - 1] : 0}); }

  // The match-like scene: a tiled background continuing over one texture,
  // two bands of blocks, and assorted sprites, glows and a turned quad.
  std::vector<Uint32> Draw(bool merge, zorva::QuadBatcher::Stats* stats) {
    video.Batcher().SetMerging(merge);
    video.Batcher().ResetStats();
    EXPECT_TRUE(video.BeginScene());
    video.Clear(0xFF102030);
    for (int ty = 0; ty < 30; ++ty) {
      for (int tx = 0; tx < 40; ++tx) {
        float x = tx * 20.0f, y = ty * 20.0f;
        Render(Rect(x, y, 20, 20, background, x / 1024.0f, y / 1024.0f, (x + 20) / 1024.0f,
                              (y + 20) / 1024.0f, 0xFFFFFFFF));
      }
    }
    for (float band : {0.0f, 590.0f}) {
      for (int bx = 0; bx < 40; ++bx) {
        float x = bx * 20.0f;
        Render(Rect(x, band, 20, 10, blocks, x / 1024.0f, 0, (x + 20) / 1024.0f, 10 / 16.0f, 0xFF000000));
      }
    }
    // Sprites at fractional positions, a colour tint, glows added on top.
    Render(Rect(100.5f, 200.25f, 64, 64, sprite, 0, 0, 1, 1, 0xC0FFFFFF));
    Render(Rect(164.5f, 200.25f, 64, 64, sprite, 0, 0, 1, 1, 0xC0FF8080));
    Render(Rect(300, 300, 48, 48, sprite, 0, 0, 0.75f, 0.75f, 0x80FFFFFF, BLEND_ALPHAADD));
    Render(Rect(348, 300, 48, 48, sprite, 0.75f, 0, 1.5f, 0.75f, 0x80FFFFFF, BLEND_ALPHAADD));
    Render(Rect(500, 100, 30, 30, 0, 0, 0, 0, 0, 0x8000FF00));
    Render(Rect(530, 100, 30, 30, 0, 0, 0, 0, 0, 0x8000FF00));
    hgeQuad turned = Rect(600, 400, 80, 40, sprite, 0, 0, 1, 1, 0xFFFFFFFF);
    for (hgeVertex& v : turned.v) {
      float dx = v.x - 640, dy = v.y - 420;
      v.x = 640 + dx * 0.8f - dy * 0.6f;
      v.y = 420 + dx * 0.6f + dy * 0.8f;
    }
    Render(turned);
    video.Batcher().Flush();
    std::vector<Uint32> pixels(800 * 600);
    EXPECT_EQ(SDL_RenderReadPixels(video.Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 800 * 4), 0)
        << SDL_GetError();
    *stats = video.Batcher().GetStats();
    video.EndScene();
    return pixels;
  }

  SdlVideo video{nullptr};
  std::vector<zorva::DeviceTexture> devices;
  HTEXTURE background = 0, blocks = 0, sprite = 0;
};

TEST_F(SdlRender, MergedQuadsDrawTheSamePictureInFewerPieces) {
  background = Pattern(1024, 1024, 1);
  blocks = Pattern(1024, 16, 2);
  sprite = Pattern(64, 64, 3);
  ASSERT_NE(background * blocks * sprite, 0u);
  zorva::QuadBatcher::Stats plain, merged;
  std::vector<Uint32> a = Draw(false, &plain);
  std::vector<Uint32> b = Draw(true, &merged);

  std::set<Uint32> colours(a.begin(), a.end());
  EXPECT_GT(colours.size(), 1000u);  // a real picture, not a cleared screen
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  EXPECT_EQ(differing, 0u);

  const int drawn = 1200 + 80 + 7;
  EXPECT_EQ(plain.quadsIn, drawn);
  EXPECT_EQ(plain.quadsOut, drawn);
  EXPECT_EQ(merged.quadsIn, drawn);
  // Background 1, bands 2, the two tinted sprites stay apart (colours
  // differ), the glows join, the green boxes join, the turned quad alone.
  EXPECT_EQ(merged.quadsOut, 1 + 2 + 2 + 1 + 1 + 1);
  // Texture and blend changes decide the submissions, merging or not.
  EXPECT_EQ(plain.submissions, merged.submissions);
  EXPECT_EQ(plain.submissions, 6);
}

TEST_F(SdlRender, MergingKeepsDrawOrderAndDoesNotJoinGaps) {
  zorva::QuadBatcher::Stats stats;
  std::vector<std::pair<zorva::QuadBatcher::Texture, int>> seen;
  zorva::QuadBatcher batcher([&](zorva::QuadBatcher::Texture tex, int, const std::vector<SDL_Vertex>& v, const std::vector<int>&) {
    seen.push_back({tex, static_cast<int>(v.size() / 4)});
  });
  struct Case {
    const char* what;
    std::vector<hgeQuad> quads;
    int out;
  } cases[] = {
      {"edge to edge", {Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), Rect(10, 0, 10, 10, 1, .1f, 0, .2f, .1f, ~0u)}, 1},
      {"gap", {Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), Rect(11, 0, 10, 10, 1, .1f, 0, .2f, .1f, ~0u)}, 2},
      {"texture restarts", {Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), Rect(10, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u)}, 2},
      {"other scale", {Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), Rect(10, 0, 10, 10, 1, .1f, 0, .3f, .1f, ~0u)}, 2},
      {"other colour", {Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), Rect(10, 0, 10, 10, 1, .1f, 0, .2f, .1f, 1u)}, 2},
      {"row offset", {Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), Rect(10, 1, 10, 10, 1, .1f, 0, .2f, .1f, ~0u)}, 2},
      {"rows stack", {Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), Rect(0, 10, 10, 10, 1, 0, .1f, .1f, .2f, ~0u)}, 1},
      {"rows of other width",
       {Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), Rect(0, 10, 20, 10, 1, 0, .1f, .2f, .2f, ~0u)}, 2},
      {"moving left", {Rect(10, 0, 10, 10, 1, .1f, 0, .2f, .1f, ~0u), Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u)}, 2},
  };
  for (const Case& c : cases) {
    batcher.ResetStats();
    for (const hgeQuad& q : c.quads) batcher.Add(q, q.tex);
    batcher.Flush();
    EXPECT_EQ(batcher.GetStats().quadsOut, c.out) << c.what;
  }
  // A texture change between two otherwise joinable quads splits them, in order.
  seen.clear();
  batcher.Add(Rect(0, 0, 10, 10, 1, 0, 0, .1f, .1f, ~0u), 1);
  batcher.Add(Rect(10, 0, 10, 10, 2, .1f, 0, .2f, .1f, ~0u), 2);
  batcher.Add(Rect(20, 0, 10, 10, 1, .2f, 0, .3f, .1f, ~0u), 1);
  batcher.Flush();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, 1u);
  EXPECT_EQ(seen[1].first, 2u);
  EXPECT_EQ(seen[2].first, 1u);
  (void)stats;
}

}  // namespace
