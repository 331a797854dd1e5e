// What the match draws in each phase: the background, the field with
// its popups, the banners, the wall bands and the goal marks.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "match/match_harness.h"

namespace {

using hgeHeadless::DrawCall;
using match_test::Down;
using match_test::MatchTest;

// Renders single frames of a match on the headless engine and checks the recorded draw calls
// against what each phase should show. Tests set the match up through StartRally or SetPhase, take
// one frame with Draw and narrow it down with Quads. The calls come back in drawing order, so a
// position in the list also tells what lies on top of what. Sprites are recognised by comparing a
// quad with the box the sprite itself reports for a given position.
class RenderTest : public MatchTest {
 protected:
  // Draws one frame of the match and returns its draw calls.
  std::vector<DrawCall> Draw() {
    // Render has to run between begin and end of a scene, and the calls are read only once the
    // scene is closed. The check is an EXPECT because gtest's ASSERT macros return without a value
    // and can't be used in a function that returns one.
    EXPECT_TRUE(hge->Gfx_BeginScene(0));
    match->Render();
    hge->Gfx_EndScene();
    return hgeHeadless::LastFrameDraws();
  }
  static std::vector<DrawCall> Quads(const std::vector<DrawCall>& draws) {
    std::vector<DrawCall> quads;
    for (const DrawCall& d : draws)
      if (d.kind == DrawCall::Quad) quads.push_back(d);
    return quads;
  }
  // The quad a sprite draws with its hot spot at (x, y).
  static bool IsSpriteAt(const DrawCall& d, const hgeSprite* sprite, float x, float y) {
    // The expected box comes from the sprite's current size and hot spot, so a sprite resized by a
    // test is still matched. Position and size are compared exactly; texture region and colour
    // play no part.
    hgeRect box;
    sprite->GetBoundingBox(x, y, &box);
    return d.kind == DrawCall::Quad && d.tex == sprite->GetTexture() && d.x == box.x1 && d.y == box.y1 &&
           d.w == box.x2 - box.x1 && d.h == box.y2 - box.y1;
  }
  static int CountSpriteAt(const std::vector<DrawCall>& draws, const hgeSprite* sprite, float x, float y) {
    int n = 0;
    for (const DrawCall& d : draws) n += IsSpriteAt(d, sprite, x, y);
    return n;
  }
};

// The background comes first and shows the texture's top-left 800 x 600
// pixels 1:1, each screen pixel drawn once, in as many quads as it takes.
TEST_F(RenderTest, BackgroundThenFieldThenWalls) {
  StartRally();
  // The fractions show how the puck reaches whole pixels: 300.7 must give 300 where rounding would
  // give 301, and 200.2 must give 200.
  match->puck->SetPosition(300.7f, 200.2f);
  match->leftPlayer->SetGoals(3);
  match->rightPlayer->SetGoals(2);
  const auto quads = Quads(Draw());
  const HTEXTURE bg = match->resources->GetTexture("bg");
  // Untextured quads carry texture 0, as the wall blocks below do, so a zero handle would make the
  // background indistinguishable from them.
  ASSERT_NE(bg, 0u);
  // n ends as the length of the leading run of background quads and is the base index for
  // everything drawn after it.
  std::size_t n = 0;
  while (n < quads.size() && quads[n].tex == bg) ++n;
  ASSERT_GT(n, 0u) << "the picture starts with the background";
  // One counter per screen pixel, stored row by row: pixel (x, y) is at y * 800 + x.
  std::vector<int> drawn(800 * 600, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const DrawCall& q = quads[k];
    // Each quad shows the texture region under its own screen box. The
    // region comes back from texture coordinates: near, not exact.
    ASSERT_NEAR(q.tx, q.x, 1e-3f) << k;
    ASSERT_NEAR(q.ty, q.y, 1e-3f) << k;
    ASSERT_NEAR(q.tw, q.w, 1e-3f) << k;
    ASSERT_NEAR(q.th, q.h, 1e-3f) << k;
    // Edges are rounded to whole pixels and the far edge is left out below, so two quads that meet
    // at one x don't both count that column.
    const int x0 = static_cast<int>(std::lround(q.x)), y0 = static_cast<int>(std::lround(q.y));
    const int x1 = static_cast<int>(std::lround(q.x + q.w)), y1 = static_cast<int>(std::lround(q.y + q.h));
    // This must hold before the loops below run, since they use the box as an index into the
    // counters.
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= 800 && y1 <= 600) << k << ": off the screen";
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) ++drawn[static_cast<std::size_t>(y) * 800 + x];
  }
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0), 0) << "pixels the background leaves out";
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](int d) { return d > 1; }), 0)
      << "pixels the background draws more than once";

  // Then 2 paddles + puck + 400 wall blocks + 5 marks.
  ASSERT_EQ(quads.size() - n, 3u + 400u + 5u);
  // The left paddle's sprite serves for both checks: the two paddles are expected with the same
  // texture and size, mirrored about x = 400 (33 and 767).
  const hgeSprite* paddle = match->leftPaddle->sprite;
  EXPECT_TRUE(IsSpriteAt(quads[n], paddle, 33, 300));
  EXPECT_TRUE(IsSpriteAt(quads[n + 1], paddle, 767, 300));
  EXPECT_TRUE(IsSpriteAt(quads[n + 2], match->puck->sprite, 300, 200)) << "drawn at whole pixels";

  // Two black bands, y 0..50 and 550..600, across the full width.
  float top = 0, bottom = 0;
  // A band of 800 x 50 takes 200 blocks of 20 x 10, so both bands take 400, at indices n + 3 to n
  // + 402.
  for (std::size_t k = n + 3; k < n + 403; ++k) {
    const DrawCall& block = quads[k];
    ASSERT_EQ(block.tex, 0u);
    ASSERT_EQ(block.color, 0xFF000000u);
    ASSERT_EQ(std::make_pair(block.w, block.h), std::make_pair(20.0f, 10.0f));
    (block.y < 300 ? top : bottom) += block.w * block.h;
    ASSERT_TRUE((block.y >= 0 && block.y + 10 <= 50) || (block.y >= 550 && block.y + 10 <= 600));
  }
  // The areas are whole numbers small enough for a float to hold exactly, so the sums can be
  // compared without a tolerance.
  EXPECT_EQ(top, 800.0f * 50.0f);
  EXPECT_EQ(bottom, 800.0f * 50.0f);

  // Goal marks on the top band, 12 px apart.
  const std::vector<DrawCall> marks(quads.begin() + static_cast<std::ptrdiff_t>(n + 403), quads.end());
  // The left row grows to the right from 50 and the right row to the left from 750, so 3 goals end
  // at 74 and 2 goals at 738.
  for (float x : {50.0f, 62.0f, 74.0f}) EXPECT_EQ(CountSpriteAt(marks, match->leftGoalMarker, x, 32), 1) << x;
  for (float x : {750.0f, 738.0f}) EXPECT_EQ(CountSpriteAt(marks, match->rightGoalMarker, x, 32), 1) << x;
}

TEST_F(RenderTest, EachPhaseShowsItsOwnPicture) {
  struct Case {
    MatchPhase phase;
    bool field;
    hgeSprite* banner;
    const char* text;  // a text only this phase draws
  } cases[] = {
      {MatchPhase::Serve, true, match->startBanner, nullptr},
      {MatchPhase::Play, true, nullptr, nullptr},
      {MatchPhase::PointScored, true, match->scoreBanner, nullptr},
      {MatchPhase::MatchLost, false, nullptr, "Play Again"},
      {MatchPhase::MatchWon, false, nullptr, "Play Again"},
      {MatchPhase::HandleEntry, false, nullptr, "Enter Your Handle"},
  };
  // The cases share one match and their order matters: Serve comes first and puts the puck at
  // (400, 300), and with no Update in between it is still there for the later phases.
  for (const Case& c : cases) {
    match->SetPhase(c.phase);
    // A banner has zero width when its phase begins. Giving it 100 x 20, with the sprite's size
    // following the region, makes it a visible box to look for.
    if (c.banner != nullptr) c.banner->SetTextureRect(0, c.banner == match->startBanner ? 158 : 119, 100, 20, true);
    // The fourth mark sits at 50 + 3 * 12 = 86, the position checked at the end of each case.
    match->leftPlayer->SetGoals(4);
    const auto draws = Draw();
    const auto quads = Quads(draws);
    const int phase = static_cast<int>(c.phase);
    EXPECT_EQ(CountSpriteAt(quads, match->puck->sprite, 400, 300), c.field ? 1 : 0) << phase;
    for (hgeSprite* banner : {match->startBanner, match->scoreBanner})
      EXPECT_EQ(CountSpriteAt(quads, banner, 400, 300), banner == c.banner ? 1 : 0) << phase;
    int texts = 0;
    // The null test comes before the comparison because a string must not be compared with a null
    // pointer.
    for (const DrawCall& d : draws) texts += d.kind == DrawCall::Text && c.text != nullptr && d.text == c.text;
    EXPECT_EQ(texts, c.text != nullptr ? 1 : 0) << phase;
    // The winner's marks stay visible above the dialog; the walls come last.
    EXPECT_EQ(CountSpriteAt(quads, match->leftGoalMarker, 86, 32), 1) << phase;
    EXPECT_TRUE(IsSpriteAt(quads.back(), match->leftGoalMarker, 86, 32)) << phase;
  }
}

TEST_F(RenderTest, BannersStartWithNothingShown) {
  struct Case {
    MatchPhase phase;
    float ty, h;
  } cases[] = {{MatchPhase::Serve, 158.0f, 47.0f}, {MatchPhase::PointScored, 119.0f, 34.0f}};
  for (const Case& c : cases) {
    match->SetPhase(c.phase);
    // Both banners are cut from the same texture, so the start banner's handle serves for the
    // score banner too. With zero width, they are told apart by the region's top row and height.
    const HTEXTURE atlas = match->startBanner->GetTexture();
    std::vector<DrawCall> banners;
    for (const DrawCall& d : Quads(Draw()))
      if (d.tex == atlas && std::fabs(d.ty - c.ty) < 1e-3f && std::fabs(d.th - c.h) < 1e-3f) banners.push_back(d);
    ASSERT_EQ(banners.size(), 1u) << "one banner quad, phase " << static_cast<int>(c.phase);
    EXPECT_EQ(banners[0].w, 0.0f);
    EXPECT_EQ(banners[0].h, c.h);
    EXPECT_NEAR(banners[0].tx, 0.0f, 1e-3f);
  }
}

TEST_F(RenderTest, AnExplosionSetOffWhilePausedShowsAtOnceAndStandsStill) {
  for (int key : {HGEK_R, HGEK_G, HGEK_B}) {
    StartRally();
    // Each key starts without particles and unpaused; the pause key toggles, so a match still
    // paused would be resumed by the press below.
    match->particles->KillAll();
    match->paused = false;
    Send(Down(HGEK_PAUSE));
    ASSERT_TRUE(match->paused);
    // The explosions' particles: quads of the particle sprite's region.
    float sx, sy, sw, sh;
    match->resources->GetParticleSystem("Explode")->info.sprite->GetTextureRect(&sx, &sy, &sw, &sh);
    auto burst = [&] {
      std::vector<DrawCall> found;
      for (const DrawCall& d : Quads(Draw()))
        if (std::fabs(d.tx - sx) < 0.01f && std::fabs(d.ty - sy) < 0.01f) found.push_back(d);
      return found;
    };
    ASSERT_TRUE(burst().empty());
    Send(Down(key));
    // No Update runs between the key and this frame, so the particles must already exist when the
    // key has been handled.
    const std::vector<DrawCall> shown = burst();
    ASSERT_FALSE(shown.empty()) << key << ": shown in the frame of the key";
    for (const DrawCall& d : shown) {
      EXPECT_FLOAT_EQ(d.x + d.w / 2, 400.0f) << key;
      EXPECT_FLOAT_EQ(d.y + d.h / 2, 300.0f) << key;
    }
    // Frames go by while paused: the same picture.
    for (int i = 0; i < 30; ++i) match->Update(0.02f);
    const std::vector<DrawCall> later = burst();
    ASSERT_EQ(later.size(), shown.size()) << key;
    for (std::size_t i = 0; i < later.size(); ++i) {
      // Quads are compared index by index, so the drawing order has to stay the same as well.
      EXPECT_EQ(std::make_pair(later[i].x, later[i].y), std::make_pair(shown[i].x, shown[i].y));
      EXPECT_EQ(later[i].color, shown[i].color);
    }
    // Play resumes: the burst spreads from where it stood.
    Send(Down(HGEK_PAUSE));
    match->Update(0.05f);
    // Counts particles whose centre is more than 5 px from (400, 300) on either axis. One is
    // enough, as some may be slow.
    int moved = 0;
    for (const DrawCall& d : burst())
      moved += std::fabs(d.x + d.w / 2 - 400.0f) > 5.0f || std::fabs(d.y + d.h / 2 - 300.0f) > 5.0f;
    EXPECT_GT(moved, 0) << key;
  }
}

TEST_F(RenderTest, PopupsShowPositiveValuesInTheirColour) {
  struct Case {
    int left, right;
    DWORD leftColour, rightColour;
  } cases[] = {
      {370, 0, 0xFF00FF0A, 0xFF00FF0A},
      {0, 4200, 0xFF00FF0A, 0x8000FF0A},
      {2500, 1, 0x0000FF0A, 0xFFF33FFF},  // faded out: drawn invisibly
      {0, 0, 0xFF00FF0A, 0xFF00FF0A},
  };
  for (const Case& c : cases) {
    StartRally();
    match->leftPopupValue = c.left;
    match->leftPopupX = 57.0f;
    match->leftPopupY = 140.0f;
    match->leftPopupColor = hgeColorRGB(c.leftColour);
    match->rightPopupValue = c.right;
    match->rightPopupX = 751.0f;
    match->rightPopupY = 410.0f;
    match->rightPopupColor = hgeColorRGB(c.rightColour);
    std::vector<DrawCall> texts;
    for (const DrawCall& d : Draw())
      if (d.kind == DrawCall::Text) texts.push_back(d);
    // A value of 0 hides its popup, so the number of texts is 0, 1 or 2.
    ASSERT_EQ(texts.size(), std::size_t(c.left > 0) + std::size_t(c.right > 0));
    // k steps past the left text only if there is one: with values 0 and 4200 the right popup is
    // texts[0], with 2500 and 1 it is texts[1].
    std::size_t k = 0;
    if (c.left > 0) {
      EXPECT_EQ(texts[k].text, std::to_string(c.left));
      EXPECT_EQ(std::make_pair(texts[k].x, texts[k].y), std::make_pair(57.0f, 140.0f));
      EXPECT_EQ(texts[k].align, HGETEXT_CENTER);
      // The expected colour takes the same trip through hgeColorRGB as the popup's, so any
      // rounding is the same on both sides.
      EXPECT_EQ(texts[k].color, hgeColorRGB(c.leftColour).GetHWColor());
      ++k;
    }
    if (c.right > 0) {
      EXPECT_EQ(texts[k].text, std::to_string(c.right));
      EXPECT_EQ(std::make_pair(texts[k].x, texts[k].y), std::make_pair(751.0f, 410.0f));
      EXPECT_EQ(texts[k].color, hgeColorRGB(c.rightColour).GetHWColor());
    }
  }
}

}  // namespace
