// The match's phase machine: Enter, the serve, banner timing, the rally's
// input, pause, explosions, and what each phase does when it begins.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "match/match_harness.h"

namespace {

using match_test::Down;
using match_test::MatchTest;
using match_test::Repeat;
using match_test::SoundsOf;
using match_test::Up;

// Drives the match's phase machine and checks what each phase resets, plays and accepts. SetPhase
// runs a phase's entry actions, Send hands one input event to the match, and Update or a headless
// frame lets time pass; the tests then read the match's fields and the recorded sound calls. Sound
// counts depend on when the record was last cleared: the fixture does it after pushing the match,
// and some tests do it again just before the step they measure. Where a loop reuses one match,
// each pass first restores the state it depends on.
TEST_F(MatchTest, EnterRestartsEverythingAMatchChanges) {
  // Each value set here differs from the one expected after Enter, so a field that Enter left
  // alone would be noticed.
  match->leftPlayer->SetGoals(3);
  match->leftPlayer->SetScore(500);
  match->rightPlayer->SetGoals(2);
  match->rightPlayer->SetScore(700);
  match->paused = true;
  match->controlsSwapped = true;
  match->upKey = HGEK_DOWN;
  match->downKey = HGEK_UP;
  match->handle = "x";
  match->highScoreSlot = 1;
  match->dialogChoice = 2;
  match->musicPitch = 0.5f;
  match->leftPopupValue = 10;
  match->rightPopupValue = 20;
  match->bestNames[0] = "stale";
  // The table is changed after the match was first entered, so finding "Vex" later proves that
  // Enter reads the stored scores again. Key "1" belongs to index 0 of the arrays.
  hge->Ini_SetString("High_Scores_Names", "1", "Vex");
  hge->Ini_SetInt("High_Scores_Points", "1", 31000);
  // Enter replaces musicChannel, so the old channel has to be remembered to check that it was
  // stopped.
  const HCHANNEL oldMusic = match->musicChannel;
  ASSERT_TRUE(hge->Channel_IsPlaying(oldMusic));

  match->Enter();

  EXPECT_EQ(match->phase, MatchPhase::Serve);
  for (Player* player : {match->leftPlayer, match->rightPlayer}) {
    EXPECT_EQ(player->GetGoals(), 0);
    EXPECT_EQ(player->GetScore(), 0);
  }
  EXPECT_FALSE(match->paused);
  EXPECT_FALSE(match->controlsSwapped);
  EXPECT_EQ(match->upKey, HGEK_UP);
  EXPECT_EQ(match->downKey, HGEK_DOWN);
  EXPECT_EQ(match->handle, "Tavorin");
  EXPECT_EQ(match->highScoreSlot, -1);
  EXPECT_EQ(match->dialogChoice, 0);
  EXPECT_FLOAT_EQ(match->musicPitch, 1.0f);
  EXPECT_FLOAT_EQ(match->paddleDamping, 0.97f);
  EXPECT_EQ(match->leftPopupValue, 0);
  EXPECT_EQ(match->rightPopupValue, 0);
  EXPECT_EQ(match->bestNames[0], "Vex");
  EXPECT_EQ(match->bestPoints[0], 31000);
  // Only the first place was stored. The others fall back to the name "ERROR" and 0 points.
  EXPECT_EQ(match->bestNames[1], "ERROR");
  EXPECT_EQ(match->bestPoints[2], 0);

  // The music starts again from the beginning on a new channel.
  ASSERT_EQ(SoundsOf("Channel_Stop", oldMusic).size(), 1u);
  auto streams = SoundsOf("Stream_Play", match->music);
  // Exactly one start is expected because the fixture cleared the record after the match's first
  // Enter.
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_TRUE(streams[0].loop);
  EXPECT_EQ(streams[0].volume, 75);
  EXPECT_EQ(streams[0].result, match->musicChannel);
  EXPECT_NE(match->musicChannel, oldMusic);
  auto pitches = SoundsOf("Channel_SetPitch", match->musicChannel);
  ASSERT_EQ(pitches.size(), 1u);
  EXPECT_FLOAT_EQ(pitches[0].pitch, 1.0f);
  auto begins = SoundsOf("Effect_PlayEx", Effect("Begin"));
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0].volume, 12);
  EXPECT_EQ(begins[0].pan, 0);
  EXPECT_FALSE(begins[0].loop);
}

TEST_F(MatchTest, ServeComponentRule) {
  struct Case {
    float drawn, serve;
  } cases[] = {{0.0f, 0.0f},       {0.001f, 200.0f},  {199.9f, 200.0f}, {200.0f, 200.0f}, {350.5f, 350.5f},
               {-0.001f, -200.0f}, {-200.0f, -200.0f}, {-399.0f, -399.0f}};
  // A size below 200 is raised to 200 with its sign kept, and larger ones pass unchanged: 199.9
  // gives 200, -0.001 gives -200, 350.5 stays. Zero has no sign to keep and stays 0.
  for (const Case& c : cases) EXPECT_EQ(MatchState::ServeComponent(c.drawn), c.serve) << c.drawn;
}

TEST_F(MatchTest, EveryServeLeavesAtTwoHundredAcross) {
  bool left = false, right = false, upwards = false, downwards = false;
  for (int seed = 1; seed <= 200; ++seed) {
    // vy is drawn first, then vx.
    hge->Random_Seed(seed);
    // The test draws the same two numbers the serve will draw, since the generator is set to the
    // same seed again before SetPhase. This works only while the order and ranges of the draws
    // match those of the serve.
    const float vy = hge->Random_Float(-400, 400);
    const float vx = hge->Random_Float(-200, 200);
    // Puck and paddle are moved off their places first, so the checks below show that the serve
    // itself puts them back.
    match->puck->SetPosition(10, 10);
    match->leftPaddle->SetPosition(33, 90);
    match->leftPaddle->SetVelocity(0, 350);
    match->leftPaddle->SetDriven(true);
    hge->Random_Seed(seed);
    match->SetPhase(MatchPhase::Serve);
    auto [svx, svy] = match->puck->GetVelocity();
    // Across: 200 px/s with the drawn sign. Up or down: as drawn, but at
    // least 200 px/s. (A component drawn as exactly 0 would stay 0.)
    ASSERT_NE(vx, 0.0f) << seed;
    // vx is drawn within -200..200, so raising it to at least 200 leaves just the two values -200
    // and 200. vy reaches 400 either way and can keep its drawn size.
    ASSERT_EQ(svx, vx < 0 ? -200.0f : 200.0f) << seed;
    ASSERT_EQ(svy, std::fabs(vy) >= 200.0f ? vy : (vy < 0 ? -200.0f : 200.0f)) << seed;
    ASSERT_EQ(std::fabs(svx), 200.0f) << seed;
    ASSERT_GE(std::fabs(svy), 200.0f) << seed;
    ASSERT_LE(std::fabs(svy), 400.0f) << seed;
    left |= svx < 0;
    right |= svx > 0;
    upwards |= svy < 0;
    downwards |= svy > 0;
    EXPECT_EQ(match->puck->GetPosition(), std::make_pair(400.0f, 300.0f));
    EXPECT_EQ(match->leftPaddle->GetPosition(), std::make_pair(33.0f, 300.0f));
    EXPECT_EQ(match->leftPaddle->GetVelocity(), std::make_pair(0.0f, 0.0f));
    EXPECT_TRUE(match->leftPaddle->IsDriven()) << "the serve keeps the driven flag";
  }
  // Over the 200 seeds each of the four directions has to turn up at least once.
  EXPECT_TRUE(left && right && upwards && downwards);
}

TEST_F(MatchTest, ServeResetsPopupsAndPitch) {
  match->SetPhase(MatchPhase::Play);
  match->leftPopupValue = 300;
  match->rightPopupValue = 400;
  match->leftPopupColor = hgeColorRGB(0x10203040);
  match->rightPopupColor = hgeColorRGB(0x50607080);
  match->musicPitch = 0.91f;
  match->phaseTime = 2.0f;
  match->SetPhase(MatchPhase::Serve);
  EXPECT_EQ(match->leftPopupValue, 0);
  EXPECT_EQ(match->rightPopupValue, 0);
  EXPECT_EQ(match->leftPopupColor, hgeColorRGB(0xFFF33FFF));
  EXPECT_EQ(match->rightPopupColor, hgeColorRGB(0xFFF33FFF));
  EXPECT_FLOAT_EQ(match->musicPitch, 1.0f);
  EXPECT_FLOAT_EQ(match->phaseTime, 0.0f);
  float x, y, w, h;
  // The start banner is back at zero width, ready to wipe in again.
  match->startBanner->GetTextureRect(&x, &y, &w, &h);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 158.0f);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(h, 47.0f);
}

// Frames of 0.01 s through the state stack until the phase changes.
int FramesUntilPhaseLeaves(MatchState* match, MatchPhase phase) {
  // The limit of 1000 frames, 10 s of play, ends the loop if the phase never changes; the callers'
  // upper bounds then fail instead of the test hanging.
  int frames = 0;
  while (match->phase == phase && frames < 1000) {
    hgeHeadless::StepFrame();
    ++frames;
  }
  return frames;
}

TEST_F(MatchTest, BannersWipeInThenHoldHalfASecond) {
  // "Start": 148 px at 259 px/s (58 frames), then 0.5 s.
  const auto [px, py] = match->puck->GetPosition();
  int frames = FramesUntilPhaseLeaves(match, MatchPhase::Serve);
  // 148 / 2.59 is 57.1, so the wipe takes 58 frames, and 0.5 s adds 50: 108 in all. One frame
  // either way allows for rounding in the summed times.
  EXPECT_GE(frames, 107);
  EXPECT_LE(frames, 109);
  EXPECT_EQ(match->phase, MatchPhase::Play);
  float x, y, w, h;
  match->startBanner->GetTextureRect(&x, &y, &w, &h);
  // 58 steps of 2.59 px give 150.22, which is not cut back to 148.
  EXPECT_NEAR(w, 58 * 2.59f, 0.01f) << "the last step overshoots 148 and is kept";

  // The puck stood still behind the banner and starts on the first frame of play.
  EXPECT_EQ(match->puck->GetPosition(), std::make_pair(px, py));

  // "Score": 276 px at 414 px/s (67 frames), then 0.5 s, then a serve.
  match->SetPhase(MatchPhase::PointScored);
  match->scoreBanner->GetTextureRect(&x, &y, &w, &h);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.0f, 119.0f));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(0.0f, 34.0f));
  // Cleared here so that the one "Begin" counted below is that of the serve following the banner.
  hgeHeadless::ClearSounds();
  frames = FramesUntilPhaseLeaves(match, MatchPhase::PointScored);
  // 276 / 4.14 is 66.7, so 67 frames of wipe and 50 of holding make 117, again give or take one.
  EXPECT_GE(frames, 116);
  EXPECT_LE(frames, 118);
  EXPECT_EQ(match->phase, MatchPhase::Serve);
  EXPECT_EQ(SoundsOf("Effect_PlayEx", Effect("Begin")).size(), 1u);
}

TEST_F(MatchTest, PaddleKeysDriveTheLeftPaddle) {
  struct Case {
    const char* what;
    std::vector<hgeInputEvent> events;
    bool swapped;
    float vy;
    bool driven;
  } cases[] = {
      {"up pressed", {Down(HGEK_UP)}, false, -350.0f, true},
      {"down pressed", {Down(HGEK_DOWN)}, false, 350.0f, true},
      {"up auto-repeat", {Repeat(HGEK_UP)}, false, -350.0f, true},
      {"up released", {Down(HGEK_UP), Up(HGEK_UP)}, false, -350.0f, false},
      {"down released", {Down(HGEK_DOWN), Up(HGEK_DOWN)}, false, 350.0f, false},
      {"hold up, press down, release up", {Down(HGEK_UP), Down(HGEK_DOWN), Up(HGEK_UP)}, false, 350.0f, false},
      {"other keys", {Down(HGEK_LEFT), Down(HGEK_W)}, false, 0.0f, false},
      {"swapped: up moves down", {Down(HGEK_UP)}, true, 350.0f, true},
  };
  // Releasing a key clears only the driven flag and leaves the velocity as it was. The flag
  // doesn't track which key is held: releasing up while down is still pressed ends the drive too,
  // with the velocity at 350.
  for (const auto& c : cases) {
    StartRally();
    match->leftPaddle->SetVelocity(0, 0);
    match->leftPaddle->SetDriven(false);
    // The direction follows from upKey and downKey alone. Swapped, the up arrow equals downKey and
    // gives +350, which is downwards as y grows down the screen.
    match->upKey = c.swapped ? HGEK_DOWN : HGEK_UP;
    match->downKey = c.swapped ? HGEK_UP : HGEK_DOWN;
    for (const hgeInputEvent& event : c.events) Send(event);
    EXPECT_EQ(match->leftPaddle->GetVelocity(), std::make_pair(0.0f, c.vy)) << c.what;
    EXPECT_EQ(match->leftPaddle->IsDriven(), c.driven) << c.what;
  }
}

TEST_F(MatchTest, InputOutsideTheRallyIsDropped) {
  for (MatchPhase phase : {MatchPhase::Serve, MatchPhase::PointScored, MatchPhase::MatchLost}) {
    match->phase = phase;  // no entry actions: only the dispatch matters here
    match->leftPaddle->SetVelocity(0, 0);
    match->particles->KillAll();
    // Each of these keys has an effect during the rally: moving the paddle, pausing, arming the
    // lunge and setting off an explosion.
    for (int key : {HGEK_UP, HGEK_PAUSE, HGEK_RIGHT, HGEK_R}) Send(Down(key));
    EXPECT_EQ(match->leftPaddle->GetVelocity(), std::make_pair(0.0f, 0.0f));
    EXPECT_FALSE(match->paused);
    EXPECT_FALSE(lungeArmed);
    EXPECT_EQ(match->particles->GetCount(), 0);
  }
}

TEST_F(MatchTest, PauseFreezesTheRallyButNotTheInput) {
  StartRally();
  match->puck->SetVelocity(100, 0);
  Send(Down(HGEK_PAUSE));
  ASSERT_TRUE(match->paused);
  // Unpaused, this step would carry the puck 10 px to x = 310.
  match->Update(0.1f);
  EXPECT_EQ(match->puck->GetPosition(), std::make_pair(300.0f, 300.0f));
  Send(Down(HGEK_UP));
  Send(Down(HGEK_G));
  // The key sets the velocity at once even though the paddle stays where it is until play resumes.
  EXPECT_EQ(match->leftPaddle->GetVelocity(), std::make_pair(0.0f, -350.0f));
  // One explosion key adds two particle systems.
  EXPECT_EQ(match->particles->GetCount(), 2);
  match->Update(0.1f);
  EXPECT_EQ(match->leftPaddle->GetPosition(), std::make_pair(33.0f, 300.0f));
  Send(Repeat(HGEK_PAUSE));
  Send(Up(HGEK_PAUSE));
  EXPECT_TRUE(match->paused) << "only a fresh press toggles";
  Send(Down(HGEK_PAUSE));
  EXPECT_FALSE(match->paused);
  match->Update(0.1f);
  // Only this last step counts, the two paused ones are not made up for: the puck is at 300 + 100
  // * 0.1 = 310 and the paddle at 300 - 350 * 0.1 = 265.
  EXPECT_NEAR(match->puck->GetPosition().first, 310.0f, 1e-3f);
  EXPECT_NEAR(match->leftPaddle->GetPosition().second, 265.0f, 1e-3f);

  // Paused once more, so that Enter has a pause to clear.
  Send(Down(HGEK_PAUSE));
  match->Enter();
  EXPECT_FALSE(match->paused);
}

TEST_F(MatchTest, LungeKeyArmsOnAnyEventWhileIdle) {
  for (const hgeInputEvent& event : {Down(HGEK_RIGHT), Repeat(HGEK_RIGHT), Up(HGEK_RIGHT)}) {
    StartRally();
    // Both values are set by hand so that each event meets an idle lunge. The -1 makes it visible
    // that arming sets the time to 0.
    lungeArmed = false;
    lungeOutTime = -1.0f;
    Send(event);
    EXPECT_TRUE(lungeArmed);
    EXPECT_FLOAT_EQ(lungeOutTime, 0.0f);
    // Armed: a second event changes nothing.
    lungeOutTime = 0.07f;
    // If the event armed the lunge again, the time would jump back from 0.07 to 0.
    Send(event);
    EXPECT_FLOAT_EQ(lungeOutTime, 0.07f);
  }
}

TEST_F(MatchTest, ExplosionKeysSpawnOnAFreshPressOnly) {
  StartRally();
  match->particles->KillAll();
  struct Step {
    hgeInputEvent event;
    int systems;
  } steps[] = {
      {Down(HGEK_R), 2}, {Repeat(HGEK_R), 2}, {Up(HGEK_R), 2},
      {Down(HGEK_G), 4}, {Down(HGEK_B), 6},   {Down(HGEK_E), 6},
  };
  hgeHeadless::ClearSounds();
  // The expected numbers are running totals: each fresh press of R, G or B adds two systems, while
  // a repeat, a release or the E key leaves the total alone.
  for (const Step& step : steps) {
    Send(step.event);
    EXPECT_EQ(match->particles->GetCount(), step.systems) << step.event.key;
  }
  EXPECT_TRUE(hgeHeadless::Sounds().empty()) << "explosions are silent";
}

class PhaseEntryTest : public MatchTest {
 protected:
  // Two live artifacts and a running explosion.
  void Populate() {
    // The rally has to be running before B is sent, because the explosion keys are ignored in the
    // serve and the dialogs.
    StartRally();
    for (float x : {250.0f, 550.0f})
      match->artifacts.push_back(
          new Artifact(ArtifactKind::Red, x, 300, 0, 40, match->resources->GetParticleSystem("Artifact1")));
    // The channels are copied now because a phase that clears the artifacts leaves no object to
    // ask for them afterwards.
    channels = {match->artifacts[0]->ambientChannel, match->artifacts[1]->ambientChannel};
    // Starting from zero systems, the B key leaves exactly two, the number the tests below compare
    // with.
    match->particles->KillAll();
    Send(Down(HGEK_B));
    hgeHeadless::ClearSounds();
  }
  std::size_t Stopped() {
    std::size_t n = 0;
    // Counts the stop calls recorded for the saved channels since Populate cleared the record, so
    // 2 stands for one stop per artifact.
    for (HCHANNEL c : channels) n += SoundsOf("Channel_Stop", c).size();
    return n;
  }
  std::vector<HCHANNEL> channels;
};

TEST_F(PhaseEntryTest, PointScoredClearsTheField) {
  Populate();
  match->SetPhase(MatchPhase::PointScored);
  EXPECT_TRUE(match->artifacts.empty());
  EXPECT_EQ(Stopped(), 2u);
  // Here the explosion goes as well, unlike on entry to the dialogs, where it stays.
  EXPECT_EQ(match->particles->GetCount(), 0);
  auto scores = SoundsOf("Effect_PlayEx", Effect("Score"));
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].volume, 12);
}

TEST_F(PhaseEntryTest, DialogsOpenWithYesFocusedAndClearArtifactsOnly) {
  struct Case {
    MatchPhase phase;
    const char* sound;
    const char* op;
    int volume;
  } cases[] = {{MatchPhase::MatchLost, "Disappointed", "Effect_PlayEx", 50},
               {MatchPhase::MatchWon, "Cheer", "Effect_Play", 100}};
  for (const Case& c : cases) {
    // Puts the match back into the rally with new artifacts, so the second dialog doesn't start
    // from what the first one left.
    Populate();
    match->SetPhase(c.phase);
    EXPECT_EQ(match->phase, c.phase);
    EXPECT_TRUE(match->artifacts.empty());
    EXPECT_EQ(Stopped(), 2u);
    EXPECT_EQ(match->particles->GetCount(), 2) << "explosions stay, frozen";
    EXPECT_EQ(match->dialogGui->GetFocus(), 1);
    // The two sounds are started by different engine calls, and the record is searched by call
    // name, so each case has to name its own.
    auto plays = SoundsOf(c.op, Effect(c.sound));
    ASSERT_EQ(plays.size(), 1u) << c.sound;
    EXPECT_EQ(plays[0].volume, c.volume) << c.sound;
  }
}

TEST_F(PhaseEntryTest, HandleEntryLeavesArtifactsInPlace) {
  Populate();
  match->SetPhase(MatchPhase::HandleEntry);
  // Entering the handle doesn't end the artifacts or their sounds; both last until the dialog that
  // follows.
  EXPECT_EQ(match->artifacts.size(), 2u);
  EXPECT_EQ(Stopped(), 0u);
  EXPECT_EQ(SoundsOf("Effect_Play", Effect("Gasp")).size(), 1u);
  // Typed text goes to the handle; rally keys do nothing here.
  Send(Down(HGEK_UP));
  EXPECT_EQ(match->leftPaddle->GetVelocity(), std::make_pair(0.0f, 0.0f));
  // The next dialog clears them.
  match->SetPhase(MatchPhase::MatchWon);
  EXPECT_TRUE(match->artifacts.empty());
  EXPECT_EQ(Stopped(), 2u);
}

}  // namespace
