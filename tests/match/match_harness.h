// Test support for the match and field tests: the game's shell on the
// headless engine, a per-test temporary directory, a match pushed on the
// state stack, and readers for the recorded draw and sound calls.
#pragma once

#include "support/key_event.h"
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "field/lunge.h"
#include "hge.h"
#include "hge_headless.h"
#include "match/match_state.h"
#include "shell/app.h"
#include "shell/state_manager.h"

namespace match_test {

using zorva_testing::ScratchDir;

using zorva_testing::KeyEvent;
inline hgeInputEvent Down(int key, int chr = 0) { return KeyEvent(INPUT_KEYDOWN, key, 0, chr); }
inline hgeInputEvent Repeat(int key, int chr = 0) { return KeyEvent(INPUT_KEYDOWN, key, HGEINP_REPEAT, chr); }
inline hgeInputEvent Up(int key, int chr = 0) { return KeyEvent(INPUT_KEYUP, key, 0, chr); }

// The shell running on the headless engine with an empty stack; the engine
// and the lunge start fresh in every test.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StateManager::Instance().ResetForTests();
    lungeOutTime = -1.0f;
    lungeBackTime = -1.0f;
    lungeArmed = false;
  }

  // dataDir empty: a private copy of the build's Info/ (links to its files)
  // without any INI file a game run may have left there.
  void StartEngine(float delta = 0.01f, std::string dataDir = {}) {
    if (dataDir.empty()) dataDir = PrivateDataDir();
    hgeHeadless::Options options;
    options.delta = delta;
    options.dataDir = std::move(dataDir);
    options.writeDir = writeDir.path().string();
    hgeHeadless::Enable(options);
    hge = hgeCreate(HGE_VERSION);
    ConfigureEngine();
    ASSERT_TRUE(hge->System_Initiate());
    StateManager::Instance().SetUpKey(HGEK_UP);
    StateManager::Instance().SetDownKey(HGEK_DOWN);
  }

  void TearDown() override {
    while (GameState* state = StateManager::Instance().Pop()) delete state;
    StateManager::Instance().ResetForTests();
    if (hge != nullptr) ShutdownEngine();
    hgeHeadless::Disable();
  }

  std::string PrivateDataDir() {
    namespace fs = std::filesystem;
    const fs::path root = writeDir.path() / "data";
    fs::create_directories(root / "Info");
    for (const auto& entry : fs::directory_iterator(fs::path(ZORVA_BUILD_DIR) / "Info"))
      if (entry.path().filename() != "Data.txt" && !fs::exists(root / "Info" / entry.path().filename()))
        zorva_testing::LinkOrCopy(entry.path(), root / "Info" / entry.path().filename());
    return root.string();
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) hgeHeadless::StepFrame();
  }

  static std::vector<hgeHeadless::DrawCall> Texts(const std::string& text = {}) {
    std::vector<hgeHeadless::DrawCall> found;
    for (const auto& draw : hgeHeadless::LastFrameDraws())
      if (draw.kind == hgeHeadless::DrawCall::Text && (text.empty() || draw.text == text)) found.push_back(draw);
    return found;
  }

  static std::vector<hgeHeadless::SoundCall> SoundsOf(const std::string& op, std::uint32_t handle) {
    std::vector<hgeHeadless::SoundCall> found;
    for (const auto& call : hgeHeadless::Sounds())
      if (call.op == op && call.handle == handle) found.push_back(call);
    return found;
  }

  ScratchDir writeDir;
};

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
