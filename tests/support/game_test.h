// The fixture of the tests that run the game's screens on the headless
// engine: a fresh temporary directory for the INI file and the log, a
// private data directory, and the game's globals reset around each test.
#pragma once

#include "support/headless_game.h"
#include "support/scratch_dir.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace zorva_testing {

class GameTest : public ::testing::Test {
 protected:
  // frameStep: the seconds every frame reports.
  explicit GameTest(float frameStep = 0.01f) : frameStep_(frameStep) {}

  void SetUp() override { ResetGame(); }
  void TearDown() override { StopHeadlessGame(); }

  // Starts the game's shell on the headless engine (StartHeadlessGame).
  // Options left empty: the INI file and the log go to writeDir, and game
  // paths resolve in a private copy of the build's Info/ (PrivateDataDir).
  // Every frame reports the fixture's step.
  void StartEngine(hgeHeadless::Options options = {}) {
    ASSERT_TRUE(StartHeadlessGame(Completed(std::move(options))));
  }

  // The options filled in as StartEngine fills them.
  hgeHeadless::Options Completed(hgeHeadless::Options options) {
    if (options.writeDir.empty()) options.writeDir = writeDir.path().string();
    if (options.dataDir.empty()) options.dataDir = PrivateDataDir();
    options.delta = frameStep_;
    return options;
  }

  // A copy of the build's Info/ (links to its files) under writeDir, without
  // any INI file a game run may have left there, so that no earlier table
  // is ever read.
  std::string PrivateDataDir() {
    namespace fs = std::filesystem;
    const fs::path root = writeDir.path() / "data";
    fs::create_directories(root / "Info");
    for (const auto& entry : fs::directory_iterator(fs::path(ZORVA_BUILD_DIR) / "Info"))
      if (entry.path().filename() != "Data.txt" && !fs::exists(root / "Info" / entry.path().filename()))
        LinkOrCopy(entry.path(), root / "Info" / entry.path().filename());
    return root.string();
  }

  ScratchDir writeDir{"zorva-test"};

 private:
  float frameStep_;
};

}  // namespace zorva_testing
