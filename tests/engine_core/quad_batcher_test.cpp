// The quad batcher joining quads that continue a pending quad further back:
// the match's wall bands, laid block by block in turns, become two quads;
// a quad drawn in between that overlaps stops the join.
#include <gtest/gtest.h>

#include <vector>

#include "sdl/quad_batcher.h"

namespace {

hgeQuad Box(float x, float y, float w, float h, DWORD col, HTEXTURE tex = 0, float u0 = 0, float v0 = 0,
            float u1 = 0, float v1 = 0) {
  hgeQuad q;
  q.tex = tex;
  q.blend = BLEND_DEFAULT;
  const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) {
    q.v[i].x = xs[i];
    q.v[i].y = ys[i];
    q.v[i].tx = us[i];
    q.v[i].ty = vs[i];
    q.v[i].col = col;
  }
  return q;
}

// A submitted quad as its screen box and first texture coordinate pair.
struct Out {
  float x0, y0, x1, y1, u0, v0, u1, v1;
  Uint8 alpha;
};

class Batcher : public ::testing::Test {
 protected:
  zorva::QuadBatcher batcher{[this](zorva::QuadBatcher::Texture, int, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
    ASSERT_EQ(idx.size() * 4, v.size() * 6);
    for (std::size_t i = 0; i + 3 < v.size(); i += 4)
      out.push_back({v[i].position.x, v[i].position.y, v[i + 2].position.x, v[i + 2].position.y, v[i].tex_coord.x,
                     v[i].tex_coord.y, v[i + 2].tex_coord.x, v[i + 2].tex_coord.y, v[i].color.a});
  }};
  // The quad's handle stands for the driver's texture.
  void Add(const hgeQuad& q) { batcher.Add(q, q.tex); }
  std::vector<Out> out;
};

TEST_F(Batcher, BandsLaidInTurnsBecomeTwoQuads) {
  // The match's walls: for each row, each column, a block on top, then one
  // at the bottom.
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 40; ++j) {
      Add(Box(20.0f * j, 10.0f * i, 20, 10, 0xFF000000));
      Add(Box(20.0f * j, 550.0f + 10.0f * i, 20, 10, 0xFF000000));
    }
  }
  batcher.Flush();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(batcher.GetStats().quadsIn, 400);
  const float want[2][4] = {{0, 0, 800, 50}, {0, 550, 800, 600}};
  for (int b = 0; b < 2; ++b) {
    EXPECT_FLOAT_EQ(out[b].x0, want[b][0]) << b;
    EXPECT_FLOAT_EQ(out[b].y0, want[b][1]) << b;
    EXPECT_FLOAT_EQ(out[b].x1, want[b][2]) << b;
    EXPECT_FLOAT_EQ(out[b].y1, want[b][3]) << b;
  }
}

TEST_F(Batcher, TexturedTurnsJoinWithTheirOwnTextureRegions) {
  // Two textured strips in turns, each continuing its own region.
  for (int j = 0; j < 4; ++j) {
    Add(Box(10.0f * j, 0, 10, 10, ~0u, 1, 0.1f * j, 0, 0.1f * (j + 1), 0.5f));
    Add(Box(10.0f * j, 100, 10, 10, ~0u, 1, 0.1f * j, 0.5f, 0.1f * (j + 1), 1));
  }
  batcher.Flush();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[0].x1, 40);
  EXPECT_FLOAT_EQ(out[0].u1, 0.4f);
  EXPECT_FLOAT_EQ(out[0].v1, 0.5f);
  EXPECT_FLOAT_EQ(out[1].y0, 100);
  EXPECT_FLOAT_EQ(out[1].u1, 0.4f);
  EXPECT_FLOAT_EQ(out[1].v0, 0.5f);
}

TEST_F(Batcher, AQuadIsNotJoinedPastOneItWouldThenBeDrawnUnder) {
  struct Case {
    const char* what;
    std::vector<hgeQuad> quads;
    std::size_t out;
  } cases[] = {
      {"in between, apart",
       {Box(0, 0, 10, 10, ~0u), Box(50, 50, 10, 10, 0x80FF0000), Box(10, 0, 10, 10, ~0u)}, 2},
      {"in between, overlapping the newcomer",
       {Box(0, 0, 10, 10, ~0u), Box(15, 5, 10, 10, 0x80FF0000), Box(10, 0, 10, 10, ~0u)}, 3},
      {"in between, only touching",
       {Box(0, 0, 10, 10, ~0u), Box(20, 0, 10, 10, 0x80FF0000), Box(10, 0, 10, 10, ~0u)}, 2},
      {"turned quad whose box overlaps",
       {Box(0, 0, 10, 10, ~0u),
        [] {
          hgeQuad q = Box(12, -2, 4, 4, 0x80FF0000);
          q.v[1].y += 1;  // no longer axis-aligned
          return q;
        }(),
        Box(10, 0, 10, 10, ~0u)},
       3},
      {"a grown row not moved past an overlap",
       {Box(0, 0, 10, 10, ~0u), Box(5, 15, 10, 10, 0x80FF0000), Box(0, 10, 5, 10, ~0u), Box(5, 10, 5, 10, ~0u)}, 3},
  };
  for (const Case& c : cases) {
    out.clear();
    for (const hgeQuad& q : c.quads) Add(q);
    batcher.Flush();
    EXPECT_EQ(out.size(), c.out) << c.what;
  }
  // Joined or not, the draw order of what overlaps is kept: the red quad
  // stays last over the white one it covers.
  out.clear();
  Add(Box(0, 0, 10, 10, ~0u));
  Add(Box(15, 5, 10, 10, 0x80FF0000));
  Add(Box(10, 0, 10, 10, ~0u));
  batcher.Flush();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].alpha, 0x80);
  EXPECT_FLOAT_EQ(out[2].x0, 10);
}

}  // namespace
