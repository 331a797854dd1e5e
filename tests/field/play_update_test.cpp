// The rally, one UpdatePlay at a time: rails, paddle hits and points, the
// lunge, goals and the end of a match, speed-ups, the computer's paddle,
// artifacts, popups and damping.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "match/match_harness.h"

namespace {

using match_test::Down;
using match_test::Frames;
using match_test::MatchTest;
using match_test::SoundsOf;
using match_test::Up;

using RallyTest = MatchTest;

TEST_F(RallyTest, RailsPutThePuckBackAndBounceIt) {
  struct Case {
    float y, vy, dt;
    float expectY, expectVy;
    std::size_t thuds;
  } cases[] = {
      {530.0f, 300.0f, 0.02f, 534.0f, -300.0f, 1},  // 536 after the move
      {534.0f, 100.0f, 0.0f, 534.0f, -100.0f, 1},   // exactly on the limit
      {66.0f, -100.0f, 0.0f, 66.0f, 100.0f, 1},
      {70.0f, -300.0f, 0.02f, 66.0f, 300.0f, 1},
      {533.0f, 40.0f, 0.02f, 533.8f, 40.0f, 0},
      {67.0f, 50.0f, 0.0f, 67.0f, 50.0f, 0},
  };
  for (const Case& c : cases) {
    StartRally();
    match->puck->SetPosition(300, c.y);
    match->puck->SetVelocity(0, c.vy);
    hgeHeadless::ClearSounds();
    match->UpdatePlay(c.dt);
    EXPECT_FLOAT_EQ(match->puck->GetPosition().second, c.expectY) << c.y;
    EXPECT_FLOAT_EQ(match->puck->GetVelocity().second, c.expectVy) << c.y;
    EXPECT_FLOAT_EQ(match->puck->GetPosition().first, 300.0f);
    EXPECT_EQ(Played("Impact_Boundary"), c.thuds) << c.y;
  }
}

TEST_F(RallyTest, PaddleHitsReturnThePuckAndScore) {
  struct Case {
    const char* what;
    bool left;
    float vx, vy;
    int lunge;  // 0 none, 1 outward half, 2 return half
    float expectVx;
    int points;
  } cases[] = {
      {"slow left hit", true, -37.9f, 120.0f, 0, 37.9f, 370},
      {"crawling puck", true, -0.5f, -80.0f, 0, 0.5f, 0},
      {"lunge bonus", true, -250.0f, 0.0f, 1, 350.0f, 2500},
      {"no bonus on the lunge's way back", true, -250.0f, 0.0f, 2, 250.0f, 2500},
      {"right hit", false, 420.7f, 20000.0f, 0, -420.7f, 4200},
      {"no bonus on the right", false, 250.0f, 20000.0f, 1, -250.0f, 2500},
  };
  for (const Case& c : cases) {
    StartRally();
    match->leftPlayer->SetScore(0);
    match->rightPlayer->SetScore(0);
    lungeOutTime = c.lunge == 1 ? 0.05f : -1.0f;
    lungeBackTime = c.lunge == 2 ? 0.05f : -1.0f;
    lungeArmed = c.lunge != 0;
    Paddle* paddle = c.left ? match->leftPaddle : match->rightPaddle;
    const float px = paddle->GetPosition().first;
    const float py = 300.0f + 20.0f;  // off the paddle's centre: where it strikes does not matter
    // Overlapping the paddle's face by a few pixels.
    match->puck->SetPosition(c.left ? px + PaddleW() / 2 : px - PaddleW() / 2 - 4.0f, py);
    match->puck->SetVelocity(c.vx, c.vy);
    if (!c.left) {
      // The computer is chasing this puck, so only the hit can let it coast.
      match->SteerComputerPaddle();
      ASSERT_TRUE(match->rightPaddle->IsDriven()) << c.what;
    }
    hgeHeadless::ClearSounds();
    match->UpdatePlay(0.0f);

    const float vyAfter = match->puck->GetVelocity().second;
    EXPECT_FLOAT_EQ(match->puck->GetVelocity().first, c.expectVx) << c.what;
    EXPECT_FLOAT_EQ(vyAfter, c.vy) << c.what;
    EXPECT_EQ(Played("Impact_Paddle"), 1u) << c.what;
    const float edge = PaddleW() / 2 + PuckW() / 2;
    if (c.left) {
      EXPECT_EQ(match->leftPlayer->GetScore(), c.points) << c.what;
      EXPECT_EQ(match->rightPlayer->GetScore(), 0) << c.what;
      EXPECT_EQ(match->leftPopupValue, c.points) << c.what;
      EXPECT_FLOAT_EQ(match->puck->GetPosition().first, px + edge) << c.what;
      EXPECT_FLOAT_EQ(match->leftPopupX, px + edge - PuckW() / 2) << c.what;
      EXPECT_FLOAT_EQ(match->leftPopupY, py) << c.what;
      EXPECT_EQ(match->leftPopupColor, hgeColorRGB(0xFF00FF0A)) << c.what;
    } else {
      EXPECT_EQ(match->rightPlayer->GetScore(), c.points) << c.what;
      EXPECT_EQ(match->leftPlayer->GetScore(), 0) << c.what;
      EXPECT_EQ(match->rightPopupValue, c.points) << c.what;
      EXPECT_FLOAT_EQ(match->puck->GetPosition().first, px - edge) << c.what;
      EXPECT_FLOAT_EQ(match->rightPopupX, px - edge + PuckW() / 2) << c.what;
      EXPECT_FALSE(match->rightPaddle->IsDriven()) << c.what;
      EXPECT_EQ(match->rightPopupColor, hgeColorRGB(0xFF00FF0A)) << c.what;
    }
    EXPECT_EQ(match->phase, MatchPhase::Play) << c.what;
  }
}

TEST_F(RallyTest, ALongStepThroughAPaddleIsAHit) {
  // Frames of a stall: the puck's step is longer than paddle and puck are
  // wide together, so it would land beyond the paddle without ever
  // overlapping it. Paddles at y 300 (their span 252..348), 16 x 96, the
  // puck 16 x 16.
  struct Case {
    const char* what;
    float x, y, vx, vy, dt;
    bool hit;
  } cases[] = {
      {"left, 0.11 s at 400 px/s", 60.0f, 300.0f, -400.0f, 0.0f, 0.11f, true},
      {"left, half a second", 300.0f, 280.0f, -600.0f, 100.0f, 0.5f, true},
      {"left, diagonally", 200.0f, 150.0f, -400.0f, 400.0f, 0.5f, true},
      {"left, path passes below the paddle", 200.0f, 150.0f, -400.0f, 600.0f, 0.5f, false},
      {"right, 0.11 s at 400 px/s", 740.0f, 300.0f, 400.0f, 0.0f, 0.11f, true},
      {"right, a second", 420.0f, 320.0f, 380.0f, 0.0f, 1.0f, true},
      {"right, path passes above the paddle", 700.0f, 100.0f, 400.0f, 0.0f, 0.25f, false},
      // A path that clips the paddle's corner in mid-step, with no overlap
      // before or after it: struck, as in many shorter frames.
      {"left, step past the corner", 58.0f, 340.0f, -300.0f, 300.0f, 0.1f, true},
      {"left, step just clear of the corner", 58.0f, 348.0f, -300.0f, 300.0f, 0.1f, false},
      // A puck leaving a paddle it still overlaps (just struck, the paddle
      // lunging after it) is not struck again.
      {"left, leaving the paddle", 45.0f, 300.0f, 400.0f, 0.0f, 0.11f, false},
      {"right, leaving the paddle", 755.0f, 300.0f, -400.0f, 0.0f, 0.11f, false},
  };
  ASSERT_EQ(PaddleW(), 16.0f);
  ASSERT_EQ(PaddleH(), 96.0f);
  ASSERT_EQ(PuckW(), 16.0f);
  for (const Case& c : cases) {
    StartRally();
    match->leftPlayer->SetScore(0);
    match->rightPlayer->SetScore(0);
    match->leftPlayer->SetGoals(0);
    match->rightPlayer->SetGoals(0);
    match->puck->SetPosition(c.x, c.y);
    match->puck->SetVelocity(c.vx, c.vy);
    hgeHeadless::ClearSounds();
    match->UpdatePlay(c.dt);
    const bool left = c.vx < 0;
    Player* striker = left ? match->leftPlayer : match->rightPlayer;
    Player* scorer = left ? match->rightPlayer : match->leftPlayer;
    if (c.hit) {
      EXPECT_EQ(striker->GetScore(), std::abs(int(c.vx)) * 10) << c.what;
      EXPECT_FLOAT_EQ(match->puck->GetVelocity().first, -c.vx) << c.what;
      EXPECT_FLOAT_EQ(match->puck->GetPosition().first, left ? 49.0f : 751.0f) << c.what << ": at the face";
      EXPECT_EQ(Played("Impact_Paddle"), 1u) << c.what;
      EXPECT_EQ(scorer->GetGoals(), 0) << c.what;
      EXPECT_EQ(match->phase, MatchPhase::Play) << c.what;
    } else {
      EXPECT_EQ(match->leftPlayer->GetScore(), 0) << c.what;
      EXPECT_EQ(match->rightPlayer->GetScore(), 0) << c.what;
      EXPECT_FLOAT_EQ(match->puck->GetVelocity().first, c.vx) << c.what;
      EXPECT_EQ(Played("Impact_Paddle"), 0u) << c.what;
    }
  }
}

TEST_F(RallyTest, AHitInMidStepCountsWherePaddleAndPuckBothWere) {
  // The human's paddle driven down from y 200 over a 0.2 s frame (to 270)
  // while the puck crosses its line: it passes the paddle's face a little
  // after the middle of the step, when the paddle was near y 258. A puck at
  // y 325 is then clear below it (it would overlap the paddle where the
  // paddle ends the step), one at y 255 meets it.
  struct Case {
    float y;
    bool hit;
  } cases[] = {{325.0f, false}, {255.0f, true}};
  for (const Case& c : cases) {
    StartRally();
    match->leftPlayer->SetScore(0);
    match->leftPaddle->SetPosition(33, 200);
    Send(Down(HGEK_DOWN));
    match->puck->SetPosition(200, c.y);
    match->puck->SetVelocity(-1000, 0);
    match->UpdatePlay(0.2f);
    Send(Up(HGEK_DOWN));
    ASSERT_NEAR(match->leftPaddle->GetPosition().second, 270.0f, 1e-3f);
    EXPECT_EQ(match->leftPlayer->GetScore() > 0, c.hit) << c.y;
    EXPECT_EQ(match->puck->GetVelocity().first > 0, c.hit) << c.y;
  }
}

TEST_F(RallyTest, GoalLines) {
  struct Case {
    const char* what;
    float offset;  // from the line
    bool leftLine;
    int leftGoals, rightGoals;
  } cases[] = {
      {"exactly on the left line", 0.0f, true, 0, 1},
      {"just inside the left line", 0.01f, true, 0, 0},
      {"beyond the left line", -5.0f, true, 0, 1},
      {"exactly on the right line", 0.0f, false, 0, 0},
      {"just past the right line", 0.01f, false, 1, 0},
  };
  for (const Case& c : cases) {
    StartRally();
    const float line = c.leftLine ? 45.0f + PaddleW() / 2 - PuckW() : 755.0f - PaddleW() / 2 + PuckW();
    // Well above the paddles, so no hit intervenes.
    match->puck->SetPosition(line + c.offset, 100.0f);
    match->leftPlayer->SetGoals(0);
    match->rightPlayer->SetGoals(0);
    hgeHeadless::ClearSounds();
    match->UpdatePlay(0.0f);
    EXPECT_EQ(match->leftPlayer->GetGoals(), c.leftGoals) << c.what;
    EXPECT_EQ(match->rightPlayer->GetGoals(), c.rightGoals) << c.what;
    const bool goal = c.leftGoals + c.rightGoals > 0;
    EXPECT_EQ(match->phase, goal ? MatchPhase::PointScored : MatchPhase::Play) << c.what;
    EXPECT_EQ(SoundsOf("Effect_PlayEx", Effect("Score")).size(), goal ? 1u : 0u) << c.what;
  }
}

TEST_F(RallyTest, FourthGoalRanksTheHumansScore) {
  struct Case {
    const char* what;
    bool humanScores;
    std::int32_t score;
    std::int32_t table[3];
    MatchPhase expectPhase;
    std::int32_t expectScore;
    int expectSlot;
    const char* sound;
  } cases[] = {
      {"computer wins, empty table", false, 0, {0, 0, 0}, MatchPhase::HandleEntry, 0, 0, "Gasp"},
      {"computer wins, score too low", false, 1000, {50000, 40000, 30000}, MatchPhase::MatchLost, 1000, -1,
       "Disappointed"},
      {"computer wins, score ties row 2", false, 40000, {50000, 40000, 30000}, MatchPhase::HandleEntry, 40000, 1,
       "Gasp"},
      {"human wins, bonus too low", true, 0, {50000, 40000, 30000}, MatchPhase::MatchWon, 20000, -1, "Cheer"},
      {"human wins, bonus alone enters", true, 0, {50000, 40000, 10000}, MatchPhase::HandleEntry, 20000, 2,
       "Gasp"},
      {"human wins, bonus lifts the score", true, 15000, {50000, 30000, 25000}, MatchPhase::HandleEntry, 35000, 1,
       "Gasp"},
  };
  for (const Case& c : cases) {
    StartRally();
    match->highScoreSlot = -1;
    for (int i = 0; i < 3; ++i) match->bestPoints[i] = c.table[i];
    match->leftPlayer->SetScore(c.score);
    match->leftPlayer->SetGoals(3);
    match->rightPlayer->SetGoals(3);
    const float line = c.humanScores ? 755.0f - PaddleW() / 2 + PuckW() + 1.0f : 45.0f + PaddleW() / 2 - PuckW();
    match->puck->SetPosition(line, 100.0f);
    hgeHeadless::ClearSounds();
    match->UpdatePlay(0.0f);
    EXPECT_EQ(match->leftPlayer->GetGoals(), c.humanScores ? 4 : 3) << c.what;
    EXPECT_EQ(match->rightPlayer->GetGoals(), c.humanScores ? 3 : 4) << c.what;
    EXPECT_EQ(match->phase, c.expectPhase) << c.what;
    EXPECT_EQ(match->leftPlayer->GetScore(), c.expectScore) << c.what;
    EXPECT_EQ(match->highScoreSlot, c.expectSlot) << c.what;
    if (c.expectSlot >= 0) {
      EXPECT_EQ(match->bestPoints[c.expectSlot], c.expectScore) << c.what;
    }
    const std::string op = c.expectPhase == MatchPhase::MatchLost ? "Effect_PlayEx" : "Effect_Play";
    EXPECT_EQ(SoundsOf(op, Effect(c.sound)).size(), 1u) << c.what;
    if (c.expectPhase == MatchPhase::MatchLost) {
      EXPECT_EQ(SoundsOf(op, Effect(c.sound))[0].volume, 50) << c.what;
    }
  }
}

TEST_F(RallyTest, SpeedUpEveryThreeSeconds) {
  struct Case {
    float vx, expectVx;
  } cases[] = {{200.0f, 250.0f}, {0.0f, 50.0f}, {-100.0f, -150.0f}, {-0.001f, -50.001f}};
  for (const Case& c : cases) {
    StartRally();
    match->musicPitch = 1.0f;
    match->puck->SetVelocity(c.vx, 0);
    match->phaseTime = 2.99f;
    hgeHeadless::ClearSounds();
    match->UpdatePlay(0.0f);
    EXPECT_FLOAT_EQ(match->puck->GetVelocity().first, c.vx) << "not yet at 2.99 s";
    match->UpdatePlay(0.02f);
    EXPECT_NEAR(match->puck->GetVelocity().first, c.expectVx, 1e-3f) << c.vx;
    EXPECT_NEAR(match->phaseTime, 0.01f, 1e-5f) << "the period's clock keeps what ran past 3 s";
    EXPECT_FLOAT_EQ(match->musicPitch, 0.985f);
    auto pitches = SoundsOf("Channel_SetPitch", match->musicChannel);
    ASSERT_EQ(pitches.size(), 1u);
    EXPECT_FLOAT_EQ(pitches[0].pitch, 0.985f);
  }
}

TEST_F(RallyTest, SpeedUpReleasesArtifactsByTheDraws) {
  // The draws in their order: release (51 in 100), kind, side, speed, x.
  int released = 0;
  for (int seed = 1; seed <= 60; ++seed) {
    StartRally();
    for (Artifact* artifact : match->artifacts) delete artifact;
    match->artifacts.clear();
    hge->Random_Seed(seed);
    const bool release = hge->Random_Int(1, 100) >= 50;
    hge->Random_Int(1, 100);
    const bool top = hge->Random_Int(1, 2) == 1;
    const float vy = top ? hge->Random_Float(30, 60) : hge->Random_Float(-60, -30);
    const float x = hge->Random_Float(200, 600);

    hge->Random_Seed(seed);
    match->phaseTime = 3.0f;
    match->UpdatePlay(0.0f);
    ASSERT_EQ(match->artifacts.size(), release ? 1u : 0u) << seed;
    if (!release) continue;
    ++released;
    Artifact* artifact = match->artifacts[0];
    EXPECT_EQ(artifact->GetPosition(), std::make_pair(x, top ? 10.0f : 600.0f)) << seed;
    EXPECT_FLOAT_EQ(artifact->vx, 0.0f);
    EXPECT_FLOAT_EQ(artifact->vy, vy) << seed;
    EXPECT_GE(std::fabs(vy), 30.0f);
    EXPECT_LE(std::fabs(vy), 60.0f);
    EXPECT_GE(x, 200.0f);
    EXPECT_LE(x, 600.0f);
  }
  EXPECT_GT(released, 15);
  EXPECT_LT(released, 45);
}

TEST_F(RallyTest, ArtifactKindsAtTheDrawsBoundaries) {
  // Kind draw t: 1..45 Green, 46..90 Red, 91..100 Blue. For each t below, a
  // seed whose release draw releases and whose kind draw gives that t.
  struct Case {
    int t;
    ArtifactKind kind;
  } cases[] = {{1, ArtifactKind::Green},  {45, ArtifactKind::Green}, {46, ArtifactKind::Red},
               {90, ArtifactKind::Red},   {91, ArtifactKind::Blue},  {100, ArtifactKind::Blue}};
  for (const Case& c : cases) {
    int seed = 1;
    for (; seed < 100000; ++seed) {
      hge->Random_Seed(seed);
      if (hge->Random_Int(1, 100) >= 50 && hge->Random_Int(1, 100) == c.t) break;
    }
    ASSERT_LT(seed, 100000) << "no seed draws t = " << c.t;
    StartRally();
    for (Artifact* artifact : match->artifacts) delete artifact;
    match->artifacts.clear();
    hge->Random_Seed(seed);
    match->phaseTime = 3.0f;
    match->UpdatePlay(0.0f);
    ASSERT_EQ(match->artifacts.size(), 1u) << "t = " << c.t;
    EXPECT_EQ(match->artifacts[0]->GetKind(), c.kind) << "t = " << c.t << ", seed " << seed;
  }
}

// The looping sounds started since the last ClearSounds (only an artifact's
// hum loops) that are still playing.
int HumsPlaying(HGE* hge) {
  int playing = 0;
  // A copy: asking a channel is itself a recorded call.
  const std::vector<hgeHeadless::SoundCall> calls = hgeHeadless::Sounds();
  for (const hgeHeadless::SoundCall& call : calls)
    playing += call.op == "Effect_PlayEx" && call.loop && hge->Channel_IsPlaying(call.result);
  return playing;
}

TEST_F(RallyTest, TheGoalThatEndsAMatchReleasesNothingInItsFrame) {
  // The fourth goal falls in the frame in which the speed-up period ends.
  // On these seeds a speed-up would release an artifact about every other
  // time; its hum would then play on through the dialog.
  struct Case {
    const char* what;
    bool humanScores;
    std::int32_t rowOne;  // the stored table's best row
    MatchPhase expect;
  } cases[] = {
      {"computer wins", false, 900000, MatchPhase::MatchLost},
      {"human wins", true, 900000, MatchPhase::MatchWon},
      {"new best score", true, 0, MatchPhase::HandleEntry},
  };
  for (const Case& c : cases) {
    for (int seed = 1; seed <= 20; ++seed) {
      StartRally();
      for (std::int32_t& row : match->bestPoints) row = c.rowOne;
      match->leftPlayer->SetGoals(3);
      match->rightPlayer->SetGoals(3);
      match->musicPitch = 0.97f;
      match->phaseTime = 2.995f;
      const float line = c.humanScores ? 755.0f - PaddleW() / 2 + PuckW() + 1.0f : 45.0f + PaddleW() / 2 - PuckW();
      match->puck->SetPosition(line, 100.0f);
      hge->Random_Seed(seed);
      hgeHeadless::ClearSounds();
      match->UpdatePlay(0.01f);
      ASSERT_EQ(match->phase, c.expect) << c.what;
      EXPECT_TRUE(match->artifacts.empty()) << c.what << ", seed " << seed;
      EXPECT_EQ(HumsPlaying(hge), 0) << c.what << ", seed " << seed;
      EXPECT_FLOAT_EQ(match->musicPitch, 0.97f) << "no speed-up after the goal: " << c.what;
      for (Artifact* artifact : match->artifacts) delete artifact;
      match->artifacts.clear();
    }
  }
}

TEST_F(RallyTest, NoHumOutlivesItsMatchIntoTheNextOneOrTheMenu) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    if (!yes) {
      // A fresh match, alone on the stack.
      while (GameState* state = StateManager::Instance().Pop()) delete state;
      match = new MatchState();
      StateManager::Instance().Push(match);
    }
    // A rally with one artifact drifting, the computer one goal from winning,
    // the speed-up period about to end: the last goal falls in that frame.
    StartRally();
    hgeHeadless::ClearSounds();
    match->artifacts.push_back(
        new Artifact(ArtifactKind::Red, 300, 10, 0, 40, match->resources->GetParticleSystem("Artifact1")));
    ASSERT_EQ(HumsPlaying(hge), 1);
    for (std::int32_t& row : match->bestPoints) row = 900000;
    match->rightPlayer->SetGoals(3);
    match->phaseTime = 2.995f;
    match->puck->SetPosition(45.0f + PaddleW() / 2 - PuckW(), 500.0f);
    hge->Random_Seed(1);  // a seed on which a speed-up releases
    Frames(1);
    ASSERT_EQ(match->phase, MatchPhase::MatchLost);
    EXPECT_EQ(HumsPlaying(hge), 0) << "in the dialog";

    Frames(110);  // the buttons have faded in; "Yes" has the focus
    if (!yes) {
      hgeHeadless::KeyDown(HGEK_RIGHT);
      Frames(1);
      hgeHeadless::KeyUp(HGEK_RIGHT);
      Frames(1);
    }
    hgeHeadless::KeyDown(HGEK_ENTER, 13);
    Frames(1);
    hgeHeadless::KeyUp(HGEK_ENTER);
    Frames(150);
    if (yes) {
      ASSERT_EQ(StateManager::Instance().Top(), match);
      ASSERT_NE(match->phase, MatchPhase::MatchLost) << "the next match has begun";
    } else {
      ASSERT_EQ(StateManager::Instance().Top(), nullptr) << "the match has left";
      match = nullptr;
    }
    EXPECT_EQ(HumsPlaying(hge), 0);
  }
}

class ArtifactHitTest : public MatchTest {
 protected:
  // An artifact whose cloud has grown round (x, y).
  Artifact* Grown(ArtifactKind kind, float x, float y, float vy = 0.0f) {
    auto* artifact = new Artifact(kind, x, y, 0.0f, 0.0f, match->resources->GetParticleSystem("Artifact1"));
    for (int i = 0; i < 30; ++i) artifact->Update(0.02f);
    artifact->vy = vy;
    return artifact;
  }
};

TEST_F(ArtifactHitTest, KindsChangeTheRally) {
  struct Case {
    ArtifactKind kind;
    float expectVx, expectVy;
    bool swapped;
  } cases[] = {
      {ArtifactKind::Red, -225.0f, 150.0f, false},
      {ArtifactKind::Green, -375.0f, 250.0f, false},
      {ArtifactKind::Blue, -300.0f, 200.0f, true},
  };
  for (const Case& c : cases) {
    StartRally();
    match->particles->KillAll();
    match->upKey = HGEK_UP;
    match->downKey = HGEK_DOWN;
    match->controlsSwapped = false;
    Artifact* artifact = Grown(c.kind, 400, 300);
    const HCHANNEL channel = artifact->ambientChannel;
    match->artifacts.push_back(artifact);
    match->puck->SetPosition(400, 300);
    match->puck->SetVelocity(-300, 200);
    hgeHeadless::ClearSounds();
    match->UpdatePlay(0.0f);
    EXPECT_TRUE(match->artifacts.empty());
    EXPECT_EQ(SoundsOf("Channel_Stop", channel).size(), 1u) << "its loop stops";
    EXPECT_EQ(match->particles->GetCount(), 2) << "the white burst and the coloured one";
    EXPECT_FLOAT_EQ(match->puck->GetVelocity().first, c.expectVx);
    EXPECT_FLOAT_EQ(match->puck->GetVelocity().second, c.expectVy);
    EXPECT_EQ(match->controlsSwapped, c.swapped);
    EXPECT_EQ(match->upKey, c.swapped ? HGEK_DOWN : HGEK_UP);
    EXPECT_EQ(match->downKey, c.swapped ? HGEK_UP : HGEK_DOWN);
  }
}

TEST_F(ArtifactHitTest, AFastPuckBurstsTheCloudItJumpsInOneFrame) {
  // At 30 frames a second the puck's step is longer than the cloud and the
  // puck are wide together: it lands beyond the cloud without overlapping it
  // before or after the step. Its path through the cloud bursts it; a path
  // above the cloud does not.
  for (bool through : {true, false}) {
    StartRally();
    match->particles->KillAll();
    Artifact* artifact = Grown(ArtifactKind::Green, 400, 300);
    match->artifacts.push_back(artifact);
    const hgeRect cloud = artifact->GetBoundingBox();
    ASSERT_FALSE(cloud.IsClean());
    const float step = (cloud.x2 - cloud.x1) + PuckW() + 20.0f;
    match->puck->SetPosition(cloud.x2 + PuckW() / 2 + 5.0f, through ? 300.0f : cloud.y1 - PuckW());
    match->puck->SetVelocity(-step * 30.0f, 0.0f);
    match->UpdatePlay(1.0f / 30.0f);
    EXPECT_EQ(match->artifacts.empty(), through) << (through ? "through the cloud" : "above it");
    EXPECT_FLOAT_EQ(match->puck->GetVelocity().first, -step * 30.0f * (through ? 1.25f : 1.0f));
    for (Artifact* left : match->artifacts) delete left;
    match->artifacts.clear();
  }
}

TEST_F(ArtifactHitTest, TwoBlueHitsRestoreTheKeysAndTheServeDoesToo) {
  StartRally();
  for (int hit = 1; hit <= 2; ++hit) {
    match->artifacts.push_back(Grown(ArtifactKind::Blue, 400, 300));
    match->puck->SetPosition(400, 300);
    match->UpdatePlay(0.0f);
    ASSERT_TRUE(match->artifacts.empty());
    EXPECT_EQ(match->controlsSwapped, hit == 1);
  }
  EXPECT_EQ(match->upKey, HGEK_UP);
  EXPECT_EQ(match->downKey, HGEK_DOWN);

  match->artifacts.push_back(Grown(ArtifactKind::Blue, 400, 300));
  match->puck->SetPosition(400, 300);
  match->UpdatePlay(0.0f);
  ASSERT_TRUE(match->controlsSwapped);
  match->SetPhase(MatchPhase::Serve);
  EXPECT_FALSE(match->controlsSwapped);
  EXPECT_EQ(match->upKey, HGEK_UP);
  EXPECT_EQ(match->downKey, HGEK_DOWN);
}

TEST_F(ArtifactHitTest, AHitEndsTheScanForTheFrame) {
  StartRally();
  match->artifacts.push_back(Grown(ArtifactKind::Red, 400, 300));
  Artifact* second = Grown(ArtifactKind::Green, 250, 200, 50.0f);
  Artifact* third = Grown(ArtifactKind::Green, 550, 200, 50.0f);
  match->artifacts.push_back(second);
  match->artifacts.push_back(third);
  match->puck->SetPosition(400, 300);
  match->UpdatePlay(0.1f);
  ASSERT_EQ(match->artifacts.size(), 2u);
  EXPECT_EQ(match->artifacts[0], second);
  EXPECT_EQ(match->artifacts[1], third);
  for (Artifact* later : {second, third})
    EXPECT_FLOAT_EQ(later->GetPosition().second, 200.0f) << "not updated in the frame of the hit";
  match->puck->SetPosition(400, 450);
  match->UpdatePlay(0.1f);
  for (Artifact* later : {second, third}) EXPECT_FLOAT_EQ(later->GetPosition().second, 205.0f);
}

TEST_F(ArtifactHitTest, ArtifactsMeetThePuckBeforeTheRailsPutItBack) {
  // A puck beyond the top rail touches a cloud near the top; the rails put
  // it back to y 66 only after the artifacts have been scanned.
  StartRally();
  Artifact* artifact = Grown(ArtifactKind::Green, 400, 8);
  const hgeRect cloud = artifact->GetBoundingBox();
  const float half = PuckW() / 2;
  ASSERT_LT(cloud.y2, 66.0f - half) << "the cloud must not reach the puck once it is back at y 66";
  match->artifacts.push_back(artifact);
  match->puck->SetPosition(400, cloud.y2 + half - 1.0f);
  match->puck->SetVelocity(-200, -100);
  match->UpdatePlay(0.0f);
  EXPECT_TRUE(match->artifacts.empty()) << "burst";
  EXPECT_FLOAT_EQ(match->puck->GetVelocity().first, -250.0f);
  EXPECT_FLOAT_EQ(match->puck->GetVelocity().second, 125.0f) << "sped up, then bounced";
  EXPECT_FLOAT_EQ(match->puck->GetPosition().second, 66.0f);
}

TEST_F(ArtifactHitTest, ArtifactsLeavingTheFieldGo) {
  struct Case {
    float y, vy;
    bool stays;
  } cases[] = {{600.0f, 50.0f, false}, {599.5f, 50.0f, true}, {0.25f, -50.0f, false}, {0.5f, -50.0f, true}};
  for (const Case& c : cases) {
    StartRally();
    match->puck->SetPosition(700, 300);
    auto* artifact = new Artifact(ArtifactKind::Green, 250, c.y, 0.0f, c.vy,
                                  match->resources->GetParticleSystem("Artifact1"));
    // A second one behind it is still updated when the first goes.
    auto* next = new Artifact(ArtifactKind::Red, 500, 300, 0.0f, 40.0f,
                              match->resources->GetParticleSystem("Artifact1"));
    const HCHANNEL channel = artifact->ambientChannel;
    for (Artifact* left : match->artifacts) delete left;  // those the last case kept
    match->artifacts = {artifact, next};
    hgeHeadless::ClearSounds();
    match->UpdatePlay(0.01f);
    ASSERT_EQ(match->artifacts.size(), c.stays ? 2u : 1u) << c.y;
    EXPECT_EQ(match->artifacts.back(), next);
    EXPECT_NEAR(next->GetPosition().second, 300.4f, 1e-3f);
    EXPECT_EQ(SoundsOf("Channel_Stop", channel).size(), c.stays ? 0u : 1u) << c.y;
  }
}

TEST_F(RallyTest, TheComputerSteersFromWhereThePuckWasBeforeTheMove) {
  // The puck crosses x 400 in this frame's move: the computer reacts only
  // from the next frame on.
  StartRally();
  match->rightPaddle->SetVelocity(0, 0);
  match->rightPaddle->SetDriven(false);
  match->puck->SetPosition(398, 100);
  match->puck->SetVelocity(300, 0);
  match->UpdatePlay(0.01f);
  ASSERT_NEAR(match->puck->GetPosition().first, 401.0f, 1e-3f);
  EXPECT_FALSE(match->rightPaddle->IsDriven());
  EXPECT_EQ(match->rightPaddle->GetVelocity(), std::make_pair(0.0f, 0.0f));
  match->UpdatePlay(0.01f);
  EXPECT_TRUE(match->rightPaddle->IsDriven());
  EXPECT_FLOAT_EQ(match->rightPaddle->GetVelocity().second, -350.0f) << "up towards y 100";
}

TEST_F(RallyTest, PaddleHitsComeBeforeTheGoalTest) {
  // A puck that overlaps a paddle on or beyond its goal line is struck back,
  // not scored: left line x 37, right line x 763.
  struct Case {
    float x, vx, expectX;
  } cases[] = {{37.0f, -200.0f, 49.0f}, {30.0f, -200.0f, 49.0f}, {764.0f, 200.0f, 751.0f}};
  for (const Case& c : cases) {
    StartRally();
    match->leftPlayer->SetGoals(0);
    match->rightPlayer->SetGoals(0);
    match->puck->SetPosition(c.x, 300.0f);
    match->puck->SetVelocity(c.vx, 0.0f);
    match->UpdatePlay(0.0f);
    EXPECT_EQ(match->leftPlayer->GetGoals() + match->rightPlayer->GetGoals(), 0) << c.x;
    EXPECT_EQ(match->phase, MatchPhase::Play) << c.x;
    EXPECT_FLOAT_EQ(match->puck->GetPosition().first, c.expectX) << c.x;
    EXPECT_FLOAT_EQ(match->puck->GetVelocity().first, -c.vx) << c.x;
  }
}

TEST_F(RallyTest, ComputerPredictsAndFoldsOnce) {
  struct Case {
    float target;  // where the puck's line meets the paddle's face
    float folded;
    float expectVy;
    bool driven;
  } cases[] = {
      {-30.0f, 80.0f, -350.0f, true}, {20.0f, 70.0f, -350.0f, true},  {50.0f, 100.0f, -350.0f, true},
      {600.0f, 500.0f, 350.0f, true}, {550.0f, 550.0f, 350.0f, true}, {300.0f, 300.0f, 123.0f, false},
      // On the paddle's lower and upper edges.
      {300.0f + PaddleH() / 2, 300.0f + PaddleH() / 2, 123.0f, false},
      {300.0f - PaddleH() / 2, 300.0f - PaddleH() / 2, 123.0f, false},
  };
  for (const Case& c : cases) {
    StartRally();
    match->rightPaddle->SetPosition(767, 300);
    match->rightPaddle->SetVelocity(0, 123);
    match->rightPaddle->SetDriven(true);
    // 100 px short of the face at 200 px/s: half a second, 60 px/s downwards.
    const float face = 767 - PaddleW() / 2;
    match->puck->SetPosition(face - 100, c.target - 30);
    match->puck->SetVelocity(200, 60);
    match->SteerComputerPaddle();
    EXPECT_FLOAT_EQ(match->aiGap, 100.0f);
    EXPECT_FLOAT_EQ(match->aiTime, 0.5f);
    EXPECT_NEAR(match->aiTargetY, c.folded, 1e-3f) << c.target;
    EXPECT_FLOAT_EQ(match->rightPaddle->GetVelocity().second, c.expectVy) << c.target;
    EXPECT_EQ(match->rightPaddle->IsDriven(), c.driven) << c.target;
  }
}

TEST_F(RallyTest, ComputerIgnoresAPuckOnTheFarSideOrComingBack) {
  struct Case {
    float x, vx;
  } cases[] = {{399.9f, 300.0f}, {600.0f, 0.0f}, {600.0f, -300.0f}};
  for (const Case& c : cases) {
    StartRally();
    match->rightPaddle->SetVelocity(0, -123);
    match->rightPaddle->SetDriven(true);
    match->puck->SetPosition(c.x, 100);
    match->puck->SetVelocity(c.vx, 0);
    match->SteerComputerPaddle();
    EXPECT_FLOAT_EQ(match->rightPaddle->GetVelocity().second, -123.0f) << c.x << " " << c.vx;
    EXPECT_TRUE(match->rightPaddle->IsDriven());
  }
}

TEST_F(RallyTest, UndrivenPaddlesSlowInTime) {
  // 0.97 a frame at 400 frames a second, for any frame's length, down to the
  // floor of 0.1 px/s, which is then kept.
  struct Case {
    float vy, dt;
    bool driven;
    float expectVy;
  } cases[] = {
      {100.0f, 0.0025f, false, 97.0f},
      {-100.0f, 0.0025f, false, -97.0f},
      {100.0f, 0.01f, false, 100.0f * 0.97f * 0.97f * 0.97f * 0.97f},
      {100.0f, 2.0f, false, 0.1f},
      {-100.0f, 2.0f, false, -0.1f},
      {0.1f, 0.01f, false, 0.1f},
      {0.11f, 0.01f, false, 0.1f},
      {100.0f, 0.01f, true, 100.0f},
  };
  for (const Case& c : cases) {
    StartRally();
    match->leftPaddle->SetPosition(33, 300);
    match->leftPaddle->SetVelocity(0, c.vy);
    match->leftPaddle->SetDriven(c.driven);
    match->UpdatePlay(c.dt);
    EXPECT_NEAR(match->leftPaddle->GetVelocity().second, c.expectVy, 1e-4f * std::fabs(c.vy)) << c.vy << " " << c.dt;
    // It went at most at its first speed and at least at its last.
    const float moved = match->leftPaddle->GetPosition().second - 300;
    EXPECT_LE(std::fabs(moved), std::fabs(c.vy) * c.dt + 1e-4f) << c.vy << " " << c.dt;
    EXPECT_GE(std::fabs(moved), std::fabs(c.expectVy) * c.dt - 1e-4f) << c.vy << " " << c.dt;
    EXPECT_GE(moved * c.vy, 0.0f);
  }
}

TEST_F(RallyTest, PaddlesStayBetweenTheRails) {
  StartRally();
  match->leftPaddle->SetPosition(33, 60);
  match->leftPaddle->SetVelocity(0, -350);
  match->leftPaddle->SetDriven(true);
  match->rightPaddle->SetPosition(767, 545);
  match->UpdatePlay(0.01f);
  EXPECT_FLOAT_EQ(match->leftPaddle->GetPosition().second, 50 + PaddleH() / 2);
  EXPECT_FLOAT_EQ(match->leftPaddle->GetVelocity().second, -350.0f) << "still pressed against the rail";
  EXPECT_FLOAT_EQ(match->rightPaddle->GetPosition().second, 550 - PaddleH() / 2);
}

TEST_F(RallyTest, LungeAtOneHundredFramesASecond) {
  StartRally();
  Send(Down(HGEK_RIGHT));
  ASSERT_TRUE(lungeArmed);
  std::vector<float> xs;
  int frames = 0;
  while (lungeArmed && frames < 100) {
    match->UpdatePlay(0.01f);
    xs.push_back(match->leftPaddle->GetPosition().first);
    ++frames;
    if (frames == 5) {
      // Further presses while the lunge runs do not restart it.
      const float out = lungeOutTime;
      Send(Down(HGEK_RIGHT));
      EXPECT_FLOAT_EQ(lungeOutTime, out);
    }
  }
  ASSERT_FALSE(lungeArmed);
  // Out at 2 px a frame up to x 49, then back at 2 px a frame.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(xs[i], 35.0f + 2.0f * i, 1e-3f) << i;
  EXPECT_NEAR(*std::max_element(xs.begin(), xs.end()), 49.0f, 1e-3f);
  EXPECT_NEAR(xs[11], 47.0f, 1e-3f) << "the first frame of the return";
  EXPECT_NEAR(xs[12], 45.0f, 1e-3f);
  EXPECT_GE(frames, 21);
  EXPECT_LE(frames, 23);
  EXPECT_EQ(xs.back(), 33.0f) << "put back exactly home";
  EXPECT_FLOAT_EQ(lungeOutTime, -1.0f);
  EXPECT_FLOAT_EQ(lungeBackTime, -1.0f);

  // Now a release of the key arms the next one.
  Send(Up(HGEK_RIGHT));
  EXPECT_TRUE(lungeArmed);
  EXPECT_FLOAT_EQ(lungeOutTime, 0.0f);
}

TEST_F(RallyTest, PopupsFadeOverAboutFourSeconds) {
  StartRally();
  match->leftPopupValue = 370;
  match->leftPopupColor = hgeColorRGB(0xFF00FF0A);
  match->rightPopupValue = 4200;
  match->rightPopupColor = hgeColorRGB(0xFF00FF0A);
  int frames = 0;
  while (match->leftPopupValue != 0 && frames < 1000) {
    match->FadeHitPopups(0.01f);
    ++frames;
  }
  // 254/63 s until the alpha byte reaches 0.
  EXPECT_GE(frames, 403);
  EXPECT_LE(frames, 405);
  EXPECT_EQ(match->rightPopupValue, 0);
  EXPECT_EQ(match->leftPopupColor, hgeColorRGB(0xFFF33FFF));
  EXPECT_EQ(match->rightPopupColor, hgeColorRGB(0xFF00FF0A));
  // Half-way the alpha has dropped by 63/255 a second; the colour is kept.
  match->leftPopupValue = 10;
  match->leftPopupColor = hgeColorRGB(0xFF00FF0A);
  match->FadeHitPopups(2.0f);
  EXPECT_EQ(match->leftPopupValue, 10);
  EXPECT_NEAR(match->leftPopupColor.a, 1.0f - 126.0f / 255.0f, 1e-5f);
  EXPECT_FLOAT_EQ(match->leftPopupColor.g, 1.0f);
}

}  // namespace
