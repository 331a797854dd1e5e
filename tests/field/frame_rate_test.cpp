// One rally at every frame rate: the match's own update driven with a fixed
// step at 30, 60, 144, 400 and 2000 frames a second. A released paddle
// glides as far, the computer's paddle comes to rest with the puck's
// crossing in its span, a fast puck is struck by the paddle it crosses, and
// a few minutes of matches with an idle human end alike.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "field/lunge.h"
#include "match/match_harness.h"

namespace {

using match_test::Down;
using match_test::MatchTest;
using match_test::Up;

constexpr int kRates[] = {30, 60, 144, 400, 2000};

class FrameRateTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    lungeOutTime = lungeBackTime = -1.0f;
    lungeArmed = false;
  }

  // frames frames of play at `rate` frames a second.
  void Play(int rate, int frames) {
    for (int i = 0; i < frames; ++i) match->UpdatePlay(1.0f / static_cast<float>(rate));
  }
};

TEST_F(FrameRateTest, AReleasedPaddleGlidesAsFarAtEveryRate) {
  // Down held for one frame, then released: the glide from the key-up to
  // 1.5 s later, when the paddle is long down to the damping floor.
  std::vector<float> glides;
  for (int rate : kRates) {
    StartRally();
    match->leftPaddle->SetPosition(33, 100);
    match->leftPaddle->SetVelocity(0, 0);
    Send(Down(HGEK_DOWN));
    Play(rate, 1);
    Send(Up(HGEK_DOWN));
    ASSERT_FALSE(match->leftPaddle->IsDriven());
    const float from = match->leftPaddle->GetPosition().second;
    Play(rate, rate * 3 / 2);
    glides.push_back(match->leftPaddle->GetPosition().second - from);
    EXPECT_FLOAT_EQ(match->leftPaddle->GetVelocity().second, 0.1f) << rate << ": left at the floor's speed";
    std::printf("glide at %d frames a second: %.2f px\n", rate, glides.back());
  }
  // 350 / (400 ln(1 / 0.97)) = 28.72 px to the floor, and 0.1 px/s after it.
  const float expected = 28.72f + 0.1f * (1.5f - std::log(3500.0f) / (400.0f * std::log(1 / 0.97f)));
  for (std::size_t i = 0; i < glides.size(); ++i)
    EXPECT_NEAR(glides[i], expected, 0.02f * expected) << kRates[i] << " frames a second";
}

TEST_F(FrameRateTest, TheComputersPaddleComesToRestWithTheCrossingInItsSpan) {
  // The puck heads for the computer's paddle (at rest at y 300) with its
  // crossing `offset` away; the paddle is driven there, let go once the
  // crossing lies within its span, and must then come to rest without being
  // driven again, the crossing still within its span.
  const float offsets[] = {100.0f, -100.0f, 60.0f, 220.0f, -180.0f};
  for (int rate : kRates) {
    std::string settles;
    for (float offset : offsets) {
      StartRally();
      match->rightPaddle->SetPosition(767, 300);
      match->rightPaddle->SetVelocity(0, 0);
      match->rightPaddle->SetDriven(false);
      match->puck->SetPosition(450, 300 + offset);
      match->puck->SetVelocity(200, 0);
      int letGo = 0;  // times the paddle went from driven to undriven
      bool wasDriven = false;
      while (match->puck->GetPosition().first < 700) {
        Play(rate, 1);
        const bool driven = match->rightPaddle->IsDriven();
        if (wasDriven && !driven) ++letGo;
        wasDriven = driven;
      }
      const float y = match->rightPaddle->GetPosition().second;
      const float target = match->aiTargetY;
      ASSERT_FLOAT_EQ(target, 300 + offset);
      EXPECT_EQ(letGo, 1) << rate << " frames a second, offset " << offset << ": driven again after it was let go";
      EXPECT_FALSE(match->rightPaddle->IsDriven()) << rate << ", " << offset;
      EXPECT_LE(std::fabs(match->rightPaddle->GetVelocity().second), 0.1f) << rate << ", " << offset << ": at rest";
      EXPECT_LE(std::fabs(target - y), PaddleH() / 2) << rate << " frames a second, offset " << offset;
      char text[48];
      std::snprintf(text, sizeof text, " %+.0f: %+.1f", offset, y - target);
      settles += text;
    }
    std::printf("computer rests (offset: paddle centre - crossing) at %d frames a second:%s\n", rate,
                settles.c_str());
  }
}

TEST_F(FrameRateTest, AFastPuckIsStruckByThePaddleItCrosses) {
  // Speeds of a long rally (two minutes of speed-ups) and 1.25 times that
  // after a green cloud. The puck comes from mid-field, its line meeting the
  // paddle's face at `cross` from the paddle's centre: within the span, or
  // clipping its corner (paddle 96 high, puck 16: they overlap while less
  // than 56 apart). Each start is shifted by a part of a frame's step so
  // that the crossing falls at different moments of a frame.
  ASSERT_EQ(PaddleH(), 96.0f);
  ASSERT_EQ(PuckW(), 16.0f);
  const float speeds[] = {1200.0f, 1500.0f, 2200.0f, 2750.0f};
  const float crossings[] = {0.0f, 40.0f, -47.0f, 54.0f, -54.0f};
  const float slopes[] = {0.0f, 0.25f, -0.25f};  // vy / |vx|
  int cases = 0;
  for (int rate : kRates) {
    for (float speed : speeds) {
      for (bool left : {true, false}) {
        for (float cross : crossings) {
          for (float slope : slopes) {
            for (int part = 0; part < 4; ++part) {
              StartRally();
              match->leftPlayer->SetGoals(0);
              match->rightPlayer->SetGoals(0);
              match->rightPaddle->SetPosition(767, 300);
              match->rightPaddle->SetVelocity(0, 0);
              match->rightPaddle->SetDriven(false);
              const float face = left ? 33 + PaddleW() / 2 + PuckW() / 2 : 767 - PaddleW() / 2 - PuckW() / 2;
              const float x0 = 400 + (left ? 1 : -1) * speed * part / (4.0f * rate);
              const float y0 = 300 + cross - slope * std::fabs(face - x0);
              match->puck->SetPosition(x0, y0);
              match->puck->SetVelocity(left ? -speed : speed, slope * speed);
              for (int f = 0; f < rate && (match->puck->GetVelocity().first < 0) == left; ++f) Play(rate, 1);
              const std::string what = std::to_string(rate) + " frames a second, " + (left ? "left" : "right") +
                                       " paddle, " + std::to_string(int(speed)) + " px/s, crossing " +
                                       std::to_string(int(cross)) + ", slope " + std::to_string(slope) +
                                       ", part " + std::to_string(part);
              EXPECT_EQ((match->puck->GetVelocity().first < 0) == left, false) << what << ": not struck";
              EXPECT_EQ(match->leftPlayer->GetGoals() + match->rightPlayer->GetGoals(), 0) << what;
              ++cases;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(cases, 5 * 4 * 2 * 5 * 3 * 4);
}

TEST_F(FrameRateTest, SpeedUpsKeepTime) {
  // Five minutes and a second of play, the puck held at rest in mid-field:
  // a speed-up (and its change of the music's pitch) every 3 s, 100 of them
  // at every rate.
  for (int rate : kRates) {
    StartRally();
    hgeHeadless::ClearSounds();
    for (int f = 0; f < 301 * rate; ++f) {
      match->puck->SetPosition(300, 300);
      match->puck->SetVelocity(0, 0);
      Play(rate, 1);
    }
    EXPECT_EQ(match_test::SoundsOf("Channel_SetPitch", match->musicChannel).size(), 100u) << rate << " frames a second";
  }
}

TEST_F(FrameRateTest, TheLungeReachesAsFarAtEveryRate) {
  // Out to x 49 and back to x 33, never past either, whatever the step.
  for (int rate : kRates) {
    StartRally();
    match->leftPaddle->SetPosition(33, 300);
    Send(Down(HGEK_RIGHT));
    float reach = 33, low = 33;
    for (int f = 0; f < rate && lungeArmed; ++f) {
      Play(rate, 1);
      reach = std::max(reach, match->leftPaddle->GetPosition().first);
      low = std::min(low, match->leftPaddle->GetPosition().first);
    }
    EXPECT_FALSE(lungeArmed) << rate;
    EXPECT_FLOAT_EQ(reach, 49.0f) << rate << " frames a second";
    EXPECT_FLOAT_EQ(low, 33.0f) << rate << " frames a second";
  }
}

// A match from its serve to its end with the human idle, as the match's own
// update runs it (the serve banner, the rally, the goal banner).
struct MatchRecord {
  std::string goals;  // in order: 'H' the human scored, 'C' the computer
  double rallySeconds = 0;
  int computerHits = 0;
};

MatchRecord PlayMatch(MatchState* match, int rate, int seed) {
  MatchRecord record;
  match->Enter();
  match->engine->Random_Seed(seed);
  match->SetPhase(MatchPhase::Serve);  // a serve of this seed's
  const float dt = 1.0f / static_cast<float>(rate);
  for (long frame = 0; frame < 600L * rate; ++frame) {
    const MatchPhase phase = match->phase;
    if (phase != MatchPhase::Serve && phase != MatchPhase::Play && phase != MatchPhase::PointScored) break;
    const int human = match->leftPlayer->GetGoals(), computer = match->rightPlayer->GetGoals();
    const float vx = match->puck->GetVelocity().first;
    match->Update(dt);
    if (phase != MatchPhase::Play) continue;
    record.rallySeconds += dt;
    if (match->leftPlayer->GetGoals() > human) record.goals += 'H';
    if (match->rightPlayer->GetGoals() > computer) record.goals += 'C';
    if (vx > 0 && match->puck->GetVelocity().first < 0 && match->puck->GetPosition().first > 600) ++record.computerHits;
  }
  return record;
}

TEST_F(FrameRateTest, MatchesWithAnIdleHumanEndAlikeAtSixtyAndTwoThousand) {
  // The clouds' particles and the explosions draw from the engine's one
  // random generator, as the serve and the speed-ups do, once per particle
  // born; how the births fall between the rule's draws depends on the frame
  // rate, so a seed's serves differ from the first cloud on. The same
  // seeds therefore give the same game in the large, not goal by goal.
  constexpr int kSeeds = 24;
  struct Totals {
    int human = 0, computer = 0, hits = 0;
    double seconds = 0;
  } totals[2];
  int sameGoals = 0;
  const int rates[2] = {60, 2000};
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::string goals[2];
    for (int r = 0; r < 2; ++r) {
      const MatchRecord m = PlayMatch(match, rates[r], seed);
      const auto human = std::count(m.goals.begin(), m.goals.end(), 'H');
      const auto computer = std::count(m.goals.begin(), m.goals.end(), 'C');
      ASSERT_TRUE(human == 4 || computer == 4) << "seed " << seed << " at " << rates[r] << ": " << m.goals;
      goals[r] = m.goals;
      totals[r].human += static_cast<int>(human);
      totals[r].computer += static_cast<int>(computer);
      totals[r].hits += m.computerHits;
      totals[r].seconds += m.rallySeconds;
    }
    sameGoals += goals[0] == goals[1];
  }
  for (int r = 0; r < 2; ++r) {
    const Totals& t = totals[r];
    std::printf("%d frames a second, %d seeds: %.0f s of rallies, goals human %d computer %d, "
                "%.2f s a rally, %.2f computer hits a rally\n",
                rates[r], kSeeds, t.seconds, t.human, t.computer, t.seconds / (t.human + t.computer),
                double(t.hits) / (t.human + t.computer));
  }
  std::printf("seeds with the same goals in the same order: %d of %d\n", sameGoals, kSeeds);
  EXPECT_GT(totals[0].seconds, 240.0) << "several minutes of play";
  // With the damping counted per frame, 60 frames a second gave rallies
  // 16 % longer and 21 % more returns by the computer than 2000 did.
  const double rallies[2] = {double(totals[0].human + totals[0].computer), double(totals[1].human + totals[1].computer)};
  EXPECT_NEAR(totals[0].seconds / rallies[0], totals[1].seconds / rallies[1], 0.1 * totals[1].seconds / rallies[1])
      << "seconds a rally";
  EXPECT_NEAR(totals[0].hits / rallies[0], totals[1].hits / rallies[1], 0.1 * totals[1].hits / rallies[1])
      << "the computer's returns a rally";
  EXPECT_NEAR(totals[0].human, totals[1].human, 2) << "the human's goals";
  EXPECT_GE(sameGoals, kSeeds * 3 / 4) << "seeds whose goals come in the same order";
}

}  // namespace
