// Test support for the match and field tests: the game's shell on the
// headless engine with its readers of the recorded draw and sound calls
// (support/game_test.h), and a match pushed on the state stack.
#pragma once

#include "support/game_test.h"
#include "support/key_event.h"
#include "support/read_file.h"

#include <cstddef>

#include <gtest/gtest.h>

#include "hge.h"
#include "hge_headless.h"
#include "match/match_state.h"
#include "shell/app.h"
#include "shell/state_manager.h"

namespace match_test {

using zorva_testing::KeyEvent;
inline hgeInputEvent Down(int key, int chr = 0) { return KeyEvent(INPUT_KEYDOWN, key, 0, chr); }
inline hgeInputEvent Repeat(int key, int chr = 0) { return KeyEvent(INPUT_KEYDOWN, key, HGEINP_REPEAT, chr); }
inline hgeInputEvent Up(int key, int chr = 0) { return KeyEvent(INPUT_KEYUP, key, 0, chr); }

// The shell on the headless engine at 100 frames a second
// (support/game_test.h).
using EngineTest = zorva_testing::GameTest;
using zorva_testing::Frames;
using zorva_testing::SoundsOf;
using zorva_testing::Texts;

// A match pushed on the stack, in its first serve, with a fixed random seed.
class MatchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    StartEngine();
    ASSERT_EQ(MatchState::FindMissingResource(), "");
    match = new MatchState();
    StateManager::Instance().Push(match);
    hge->Random_Seed(20260);
    hgeHeadless::ClearSounds();
  }

  // Straight into the rally, with the puck parked at rest in mid-field.
  void StartRally() {
    match->SetPhase(MatchPhase::Play);
    match->puck->SetPosition(300, 300);
    match->puck->SetVelocity(0, 0);
  }

  void Send(const hgeInputEvent& event) { match->HandleEvent(&event); }

  HEFFECT Effect(const char* name) { return match->resources->GetEffect(name); }
  std::size_t Played(const char* name) { return SoundsOf("Effect_Play", Effect(name)).size(); }

  float PuckW() const { return match->puck->GetWidth(); }
  float PaddleW() const { return match->leftPaddle->GetWidth(); }
  float PaddleH() const { return match->leftPaddle->GetHeight(); }

  MatchState* match = nullptr;
};

}  // namespace match_test
