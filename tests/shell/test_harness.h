// Test support shared by the shell, menu and score tests: the game's own
// shell running on the headless engine, a per-test temporary directory, and
// a screen that records the calls it gets.
#pragma once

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
#include "text_trace.h"
#include "shell/app.h"
#include "shell/state_manager.h"

namespace zorva_test {

// A frame step that is exact in binary, so that 64 frames make one second.
inline constexpr float kFrame = 1.0f / 64.0f;

class TempDir : public zorva_testing::ScratchDir {
 public:
  TempDir() : ScratchDir("zorva-test") {}
};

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
    if (hge != nullptr) zorva::TraceText(0.0f, 0.0f, 0, name_, 0xFFFFFFFF, 1.0f);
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

// Starts the headless engine the way the entry does (the entry's own engine
// pointer, its configuration and callbacks), without running the loop; the
// test steps frames itself. Screens left on the stack are popped and
// deleted at the end, as their owners would.
class ShellTest : public ::testing::Test {
 protected:
  void StartEngine(hgeHeadless::Options options = {}) {
    if (options.writeDir.empty()) options.writeDir = writeDir.path().string();
    options.delta = kFrame;
    hgeHeadless::Enable(options);
    hge = hgeCreate(HGE_VERSION);
    ConfigureEngine();
    ASSERT_TRUE(hge->System_Initiate());
  }

  void SetUp() override { StateManager::Instance().ResetForTests(); }

  void TearDown() override {
    while (GameState* state = StateManager::Instance().Pop()) delete state;
    StateManager::Instance().ResetForTests();
    if (hge != nullptr) ShutdownEngine();
    hgeHeadless::Disable();
  }

  // Runs n frames; returns what the last frame function returned.
  static bool Frames(int n) {
    bool ended = false;
    for (int i = 0; i < n; ++i) ended = hgeHeadless::StepFrame();
    return ended;
  }

  // Text records of the last drawn frame, optionally only those of one text.
  static std::vector<hgeHeadless::DrawCall> Texts(const std::string& text = {}) {
    std::vector<hgeHeadless::DrawCall> found;
    for (const auto& draw : hgeHeadless::LastFrameDraws()) {
      if (draw.kind == hgeHeadless::DrawCall::Text && (text.empty() || draw.text == text)) found.push_back(draw);
    }
    return found;
  }

  // Sound calls of one operation, optionally only those naming a file that
  // contains fileName.
  static std::vector<hgeHeadless::SoundCall> SoundsOf(const std::string& op, const std::string& fileName = {}) {
    std::vector<hgeHeadless::SoundCall> found;
    for (const auto& call : hgeHeadless::Sounds()) {
      if (call.op == op && (fileName.empty() || call.name.find(fileName) != std::string::npos)) found.push_back(call);
    }
    return found;
  }

  TempDir writeDir;
  std::vector<std::string> log;
};

// Runs the whole program through WinMain. Holds an engine reference of its
// own so that the engine's records outlive the entry's Release.
class ProgramTest : public ShellTest {
 protected:
  void Prepare(hgeHeadless::Options options) {
    if (options.writeDir.empty()) options.writeDir = writeDir.path().string();
    options.delta = kFrame;
    hgeHeadless::Enable(options);
    keep = hgeCreate(HGE_VERSION);
    ASSERT_NE(keep, nullptr);
  }
  void TearDown() override {
    while (GameState* state = StateManager::Instance().Pop()) delete state;
    if (keep != nullptr) keep->Release();
    keep = nullptr;
    ShellTest::TearDown();
  }
  HGE* keep = nullptr;
};

using zorva_testing::KeyEvent;

}  // namespace zorva_test
