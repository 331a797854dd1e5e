// Puck and paddle: motion, rectangle collision, hit points, drawing.
#include <cmath>

#include <gtest/gtest.h>

#include "field/field_object.h"
#include "hgesprite.h"
#include "match/match_harness.h"

namespace {

using match_test::EngineTest;

// The sprites belong to the fixture. Field objects only borrow them: a loop below builds one puck
// after another on the same disc, so destroying an object must leave its sprite alone.
class FieldObjectTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    StartEngine();
    // A 16 x 96 bar and a 16 x 16 disc, hot spots at their centres.
    bar = new hgeSprite(0, 0, 0, 16, 96);
    bar->SetHotSpot(8, 48);
    disc = new hgeSprite(0, 0, 0, 16, 16);
    disc->SetHotSpot(8, 8);
  }
  // The sprites go before the base fixture's own teardown, in the reverse order of SetUp.
  void TearDown() override {
    delete bar;
    delete disc;
    EngineTest::TearDown();
  }
  hgeSprite* bar = nullptr;
  hgeSprite* disc = nullptr;
};

// Move scales the velocity by the step: 400 - 200 * 0.5 = 300 and 300 + 300 * 0.5 = 450. MoveBy
// adds plain pixels, whatever the velocity.
TEST_F(FieldObjectTest, MovesByVelocityTimesStep) {
  FieldObject puck(400, 300, disc);
  EXPECT_EQ(puck.GetVelocity(), std::make_pair(0.0f, 0.0f));
  EXPECT_FALSE(puck.IsDriven());
  puck.SetVelocity(-200, 300);
  puck.Move(0.5f);
  EXPECT_EQ(puck.GetPosition(), std::make_pair(300.0f, 450.0f));
  puck.MoveBy(2, -3);
  EXPECT_EQ(puck.GetPosition(), std::make_pair(302.0f, 447.0f));
}

TEST_F(FieldObjectTest, BoundingBoxComesFromHotSpotAndSize) {
  Paddle paddle(33, 300, bar);
  hgeRect box = paddle.GetBoundingBox();
  EXPECT_FLOAT_EQ(box.x1, 25);
  EXPECT_FLOAT_EQ(box.y1, 252);
  EXPECT_FLOAT_EQ(box.x2, 41);
  EXPECT_FLOAT_EQ(box.y2, 348);
  EXPECT_FLOAT_EQ(paddle.GetWidth(), 16);
  EXPECT_FLOAT_EQ(paddle.GetHeight(), 96);
}

// The paddle covers x 25..41 and y 252..348. A puck at x 49 has its left edge at 41, so the edges
// only touch and nothing is hit; at 48.9 they overlap.
TEST_F(FieldObjectTest, CollisionIsStrictRectangleOverlap) {
  struct Case {
    float puckX, puckY;
    bool hit;
  } cases[] = {
      {49.0f, 300.0f, false},   // edges touch on the paddle's face
      {48.9f, 300.0f, true},    // a tenth of a pixel inside
      {40.0f, 356.0f, false},   // corners touch below
      {40.0f, 355.9f, true},
      {17.0f, 300.0f, false},   // touching the back face
      {100.0f, 300.0f, false},
  };
  // A hit credits the owner through the paddle's pointer, so the player is declared first and
  // outlives the paddle.
  Player owner(1);
  Paddle paddle(33, 300, bar);
  paddle.SetOwner(&owner);
  for (const Case& c : cases) {
    FieldObject puck(c.puckX, c.puckY, disc);
    EXPECT_EQ(puck.Collide(paddle), c.hit) << c.puckX << "," << c.puckY;
    EXPECT_EQ(paddle.Collide(puck), c.hit) << c.puckX << "," << c.puckY;
  }
}

// The sign and the fraction of vx are dropped before the multiplication: -37.9 counts as 37 and
// earns 370, not 379. The points are added to the 5 already there.
TEST_F(FieldObjectTest, PaddleHitCreditsTruncatedSpeedTimesTen) {
  struct Case {
    float vx, vy;
    bool overlap;
    int points;
  } cases[] = {
      {-37.9f, 0.0f, true, 370},
      {37.9f, 500.0f, true, 370},  // only vx counts
      {-0.99f, 300.0f, true, 0},   // a hit worth nothing still counts
      {420.7f, 0.0f, true, 4200},
      {-1000.0f, 0.0f, false, 0},  // no overlap: nothing credited
  };
  for (const Case& c : cases) {
    Player owner(2);
    owner.SetScore(5);
    Paddle paddle(767, 300, bar);
    paddle.SetOwner(&owner);
    // At x 755 the puck reaches 763, 4 px past the paddle's face at 759; at 700 it ends at 708,
    // well short.
    FieldObject puck(c.overlap ? 755.0f : 700.0f, 300, disc);
    puck.SetVelocity(c.vx, c.vy);
    EXPECT_EQ(paddle.Collide(puck), c.overlap) << c.vx;
    EXPECT_EQ(owner.GetScore(), 5 + c.points) << c.vx;
    EXPECT_EQ(puck.GetVelocity(), std::make_pair(c.vx, c.vy)) << "the hit is answered by the caller";
  }
}

// The position is rounded down, not to the nearest pixel: 10.9 becomes 10, and taking off the hot
// spot's 8 puts the sprite's left edge at 2.
TEST_F(FieldObjectTest, DrawsAtPositionRoundedDown) {
  FieldObject puck(10.9f, 20.2f, disc);
  ASSERT_TRUE(hge->Gfx_BeginScene(0));
  puck.Render();
  hge->Gfx_EndScene();
  const auto& draws = hgeHeadless::LastFrameDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0].x, 10.0f - 8.0f);
  EXPECT_FLOAT_EQ(draws[0].y, 20.0f - 8.0f);
  EXPECT_FLOAT_EQ(draws[0].w, 16.0f);
}

// A plain TEST without the fixture, as a Player needs no running engine.
TEST(PlayerTest, StartsAtZeroWithItsNumber) {
  Player right(2);
  EXPECT_EQ(right.GetNumber(), 2);
  EXPECT_EQ(right.GetScore(), 0);
  EXPECT_EQ(right.GetGoals(), 0);
}

}  // namespace
