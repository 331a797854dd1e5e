// Test support shared by the shell, menu and score tests: the game's own
// shell running on the headless engine (support/game_test.h) at 64 frames a
// second, and a screen that records the calls it gets.
#pragma once

#include "support/game_test.h"
#include "support/key_event.h"
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hge.h"
#include "hge_headless.h"
#include "engine_impl.h"
#include "headless_video.h"
#include "shell/app.h"
#include "shell/state_manager.h"

namespace zorva_test {

// A frame step that is exact in binary, so that 64 frames make one second.
inline constexpr float kFrame = 1.0f / 64.0f;

using TempDir = zorva_testing::ScratchDir;

// A screen that logs every call as "NAME.Call" and may pop itself from its
// HandleEvent or Update, the way the game's screens do.
class Probe : public GameState {
 public:
  Probe(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

  bool popOnEvent = false;
  bool popOnUpdate = false;
  std::vector<float> deltas;  // the time step of every Update

  void Enter() override {
    const StateManager& states = StateManager::Instance();
    log_.push_back(name_ + ".Enter" + (states.Top() == this ? "(on top)" : ""));
  }
  void Exit() override { log_.push_back(name_ + ".Exit"); }
  bool Update(float dt) override {
    log_.push_back(name_ + ".Update");
    deltas.push_back(dt);
    if (popOnUpdate) PopSelf();
    return false;
  }
  void Render() override {
    log_.push_back(name_ + ".Render");
    // A text in the twin's draw record tells which screen drew the frame.
    if (hge != nullptr)
      if (auto* video = dynamic_cast<zorva::HeadlessVideo*>(&zorva::EngineImpl::Current()->Video()))
        video->RecordText(0.0f, 0.0f, 0, name_, 0xFFFFFFFF, 1.0f);
  }
  void HandleEvent(const hgeInputEvent* event) override {
    log_.push_back(name_ + ".Event(" + std::to_string(event->type) + "," + std::to_string(event->key) + ")");
    if (popOnEvent) PopSelf();
  }

 private:
  void PopSelf() {
    if (GameState* self = StateManager::Instance().Pop()) delete self;
  }
  std::string name_;
  std::vector<std::string>& log_;
};

// The shell tests' frames: 64 make one second.
class ShellTest : public zorva_testing::GameTest {
 protected:
  ShellTest() : GameTest(kFrame) {}

  std::vector<std::string> log;
};

// Runs the whole program through WinMain. Holds an engine reference of its
// own so that the engine's records outlive the entry's Release.
class ProgramTest : public ShellTest {
 protected:
  void Prepare(hgeHeadless::Options options) {
    keep = hgeHeadless::Create(Completed(std::move(options)));
    ASSERT_NE(keep, nullptr);
  }
  void TearDown() override { zorva_testing::StopHeadlessGame(keep); }
  HGE* keep = nullptr;
};

using zorva_testing::Frames;
using zorva_testing::KeyEvent;
using zorva_testing::SoundsOf;
using zorva_testing::Texts;

}  // namespace zorva_test
