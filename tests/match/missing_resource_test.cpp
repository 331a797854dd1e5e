// The check the title menu runs before it opens a match: every resource the
// match needs must be in the script, else the message names the first one
// missing.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "match/match_harness.h"

namespace {

namespace fs = std::filesystem;
using match_test::EngineTest;

// The build's script without the block "KIND NAME { ... }".
std::string ScriptWithout(const std::string& kind, const std::string& name) {
  std::ifstream in(fs::path(ZORVA_BUILD_DIR) / "Info" / "resources.txt");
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
  return out;
}

class MissingResourceTest : public EngineTest {
 protected:
  // A data directory whose Info/ holds the build's files and the given script.
  std::string DataDirWith(const std::string& script) {
    const fs::path root = writeDir.path() / "fixture";
    fs::create_directories(root / "Info");
    for (const auto& entry : fs::directory_iterator(fs::path(ZORVA_BUILD_DIR) / "Info"))
      if (entry.path().filename() != "resources.txt" && entry.path().filename() != "Data.txt")
        zorva_testing::LinkOrCopy(entry.path(), root / "Info" / entry.path().filename());
    std::ofstream(root / "Info" / "resources.txt") << script;
    return root.string();
  }
};

TEST_F(MissingResourceTest, NamesTheFirstMissingResource) {
  struct Case {
    const char* kind;
    const char* name;
    const char* message;
  } cases[] = {
      {"Sprite", "puck1", "Missing resource: sprite \"puck1\""},
      {"Texture", "bg", "Missing resource: texture \"bg\""},
      {"Font", "Eurostile", "Missing resource: font \"Eurostile\""},
      {"Particle", "Artifact1", "Missing resource: particle system \"Artifact1\""},
      {"Stream", "bgMusic_Pong", "Missing resource: stream \"bgMusic_Pong\""},
      {"Sound", "Gasp", "Missing resource: sound \"Gasp\""},
      {"Sound", "Score", "Missing resource: sound \"Score\""},  // the sprite "Score" does not stand in
      {"Stream", "MainMenu_Music", ""},                          // the menu's, not the match's
  };
  for (const Case& c : cases) {
    const std::string script = ScriptWithout(c.kind, c.name);
    ASSERT_FALSE(script.empty());
    StartEngine(0.01f, DataDirWith(script));
    EXPECT_EQ(MatchState::FindMissingResource(), c.message) << c.kind << " " << c.name;
    ShutdownEngine();
    hgeHeadless::Disable();
    fs::remove_all(writeDir.path() / "fixture");
  }
}

TEST_F(MissingResourceTest, TheBuildsScriptIsComplete) {
  StartEngine();
  EXPECT_EQ(MatchState::FindMissingResource(), "");
}

}  // namespace
