// The check the title menu runs before it opens a match: every sprite, font
// and particle system the match needs must be in the script, else the
// message names the first one missing. A texture, sound or stream the script
// lacks is only logged, and the match goes on without it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "match/match_harness.h"

namespace {

namespace fs = std::filesystem;
using match_test::EngineTest;

std::string BuildScript() { return zorva_testing::ReadFile(ZORVA_BUILD_DIR "/Info/resources.txt"); }

// The script without the block "KIND NAME { ... }".
std::string Without(const std::string& script, const std::string& kind, const std::string& name) {
  std::istringstream in(script);
  std::string out, line;
  bool skipping = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (!skipping && first == kind && second == name) skipping = true;
    if (!skipping) out += line + "\n";
    if (skipping && line.find('}') != std::string::npos) skipping = false;
  }
  EXPECT_NE(out, script) << kind << " " << name << " not found";
  return out;
}

bool Logged(const std::string& text) {
  for (const std::string& line : hgeHeadless::LogLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class MissingResourceTest : public EngineTest {
 protected:
  // Start options with a data directory whose Info/ holds the build's files
  // and the given script.
  hgeHeadless::Options WithScript(const std::string& script) {
    const fs::path root = writeDir.path() / "fixture";
    fs::create_directories(root / "Info");
    for (const auto& entry : fs::directory_iterator(fs::path(ZORVA_BUILD_DIR) / "Info"))
      if (entry.path().filename() != "resources.txt" && entry.path().filename() != "Data.txt")
        zorva_testing::LinkOrCopy(entry.path(), root / "Info" / entry.path().filename());
    std::ofstream(root / "Info" / "resources.txt") << script;
    hgeHeadless::Options options;
    options.dataDir = root.string();
    return options;
  }
};

TEST_F(MissingResourceTest, RefusesOnlyAMissingSpriteFontOrParticleSystem) {
  struct Case {
    const char* kind;
    const char* name;
    const char* message;  // "" when the match may start
    const char* logged;   // what the log says instead, if anything
  } cases[] = {
      {"Sprite", "puck1", "Missing resource: sprite \"puck1\"", nullptr},
      {"Font", "Eurostile", "Missing resource: font \"Eurostile\"", nullptr},
      {"Particle", "Artifact1", "Missing resource: particle system \"Artifact1\"", nullptr},
      {"Texture", "bg", "", "no texture \"bg\" and there is no file of that name"},
      {"Stream", "bgMusic_Pong", "", "no stream \"bgMusic_Pong\" and there is no file of that name"},
      {"Sound", "Gasp", "", "no sound \"Gasp\" and there is no file of that name"},
      {"Sound", "Score", "", "no sound \"Score\""},  // the sprite "Score" does not stand in
      {"Stream", "MainMenu_Music", "", nullptr},       // the menu's, not the match's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.name);
    StartEngine(WithScript(Without(BuildScript(), c.kind, c.name)));
    EXPECT_EQ(MatchState::FindMissingResource(), c.message);
    if (c.logged != nullptr) {
      EXPECT_TRUE(Logged(c.logged));
    }
    ShutdownEngine();
    hgeHeadless::Disable();
    fs::remove_all(writeDir.path() / "fixture");
  }
}

// A script without the serve's and the new best score's sounds still gives a
// whole match; those two cues are silent.
TEST_F(MissingResourceTest, AMatchWithoutBeginAndGaspPlaysWithThoseCuesSilent) {
  StartEngine(WithScript(Without(Without(BuildScript(), "Sound", "Begin"), "Sound", "Gasp")));
  ASSERT_EQ(MatchState::FindMissingResource(), "");
  EXPECT_TRUE(Logged("no sound \"Begin\""));
  EXPECT_TRUE(Logged("no sound \"Gasp\""));

  hgeHeadless::ClearSounds();
  auto* match = new MatchState();
  StateManager::Instance().Push(match);
  for (int frame = 0; frame < 1000 && match->phase == MatchPhase::Serve; ++frame) hgeHeadless::StepFrame();
  EXPECT_EQ(match->phase, MatchPhase::Play) << "the serve ran its course";
  match->SetPhase(MatchPhase::HandleEntry);
  hgeHeadless::StepFrame();

  // The serve's cue (volume 12) and the best score's cue were asked for with
  // no sound and gave no channel; the match's music still plays.
  int silentServe = 0, silentGasp = 0, music = 0;
  for (const auto& call : hgeHeadless::Sounds()) {
    if (call.op == "Effect_PlayEx" && call.volume == 12 && call.handle == 0 && call.result == 0) ++silentServe;
    if (call.op == "Effect_Play" && call.handle == 0 && call.result == 0) ++silentGasp;
    if (call.op == "Stream_Play" && call.result != 0) ++music;
  }
  EXPECT_EQ(silentServe, 1);
  EXPECT_EQ(silentGasp, 1);
  EXPECT_EQ(music, 1);
}

TEST_F(MissingResourceTest, TheBuildsScriptIsComplete) {
  StartEngine();
  EXPECT_EQ(MatchState::FindMissingResource(), "");
}

}  // namespace
