// A whole match as a player meets it, run on the headless engine: from the
// title menu into a match that the computer wins, a new best score typed
// in, the dialog's "No", and back on the title menu; the phases, the sounds
// and the stored table.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/match_harness.h"
#include "menus/main_menu_state.h"

namespace {

using match_test::EngineTest;
using match_test::Frames;
using match_test::SoundsOf;

class MatchRunTest : public EngineTest {
 protected:
  void Press(int key, int chr = 0) {
    hgeHeadless::KeyDown(key, chr);
    hgeHeadless::StepFrame();
    hgeHeadless::KeyUp(key);
    hgeHeadless::StepFrame();
  }
  std::string IniFile() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(writeDir.path())) {
      if (entry.is_regular_file() && entry.path().filename() == "Data.txt")
        return zorva_testing::ReadFile(entry.path().string());
    }
    return {};
  }
};

TEST_F(MatchRunTest, FromTheTitleMenuThroughAMatchAndBack) {
  StartEngine();
  auto* menu = new MainMenuState();
  StateManager::Instance().Push(menu);

  // "Play" is focused once the buttons have faded in; the choice acts after the fade-out.
  Frames(110);
  Press(HGEK_ENTER, 13);
  Frames(110);
  auto* match = dynamic_cast<MatchState*>(StateManager::Instance().Top());
  ASSERT_NE(match, nullptr);
  ASSERT_EQ(match->phase, MatchPhase::Serve);

  // A fixed game from here on: re-seed and serve again.
  hge->Random_Seed(4711);
  hgeHeadless::ClearSounds();
  match->SetPhase(MatchPhase::Serve);
  const HCHANNEL matchMusic = match->musicChannel;
  ASSERT_TRUE(hge->Channel_IsPlaying(matchMusic));
  std::map<std::string, HEFFECT> effects;
  for (const char* name : {"Begin", "Score", "Gasp", "Disappointed", "Cheer", "Impact_Paddle", "Impact_Boundary"})
    effects[name] = match->resources->GetEffect(name);

  // The player keeps the paddle away from the puck, so the computer wins.
  std::vector<MatchPhase> phases = {match->phase};
  int steering = 0;
  for (int frame = 0; frame < 60000 && match->phase != MatchPhase::HandleEntry; ++frame) {
    if (match->phase == MatchPhase::Play) {
      const int want = match->puck->GetPosition().second > match->leftPaddle->GetPosition().second ? HGEK_UP
                                                                                                  : HGEK_DOWN;
      if (want != steering) {
        if (steering != 0) hgeHeadless::KeyUp(steering);
        hgeHeadless::KeyDown(want);
        steering = want;
      }
    }
    hgeHeadless::StepFrame();
    if (match->phase != phases.back()) phases.push_back(match->phase);
  }
  if (steering != 0) hgeHeadless::KeyUp(steering);
  ASSERT_EQ(match->phase, MatchPhase::HandleEntry);
  EXPECT_EQ(match->rightPlayer->GetGoals(), 4);
  EXPECT_LT(match->leftPlayer->GetGoals(), 4);
  const int goals = match->leftPlayer->GetGoals() + match->rightPlayer->GetGoals();
  const std::int32_t score = match->leftPlayer->GetScore();
  EXPECT_EQ(match->highScoreSlot, 0) << "an empty table takes any score";

  // Serve, Play, then PointScored, Serve, Play for every goal but the last.
  std::vector<MatchPhase> expected = {MatchPhase::Serve, MatchPhase::Play};
  for (int g = 1; g < goals; ++g)
    expected.insert(expected.end(), {MatchPhase::PointScored, MatchPhase::Serve, MatchPhase::Play});
  expected.push_back(MatchPhase::HandleEntry);
  EXPECT_EQ(phases, expected);

  // A new handle: clear the default, type "Nova", confirm.
  for (int i = 0; i < 7; ++i) Press(HGEK_BACKSPACE, 8);
  for (char c : std::string("Nova")) Press(HGEK_A + (c | 0x20) - 'a', c);
  EXPECT_EQ(match->handle, "Nova");
  Press(HGEK_ENTER, 13);
  EXPECT_EQ(match->phase, MatchPhase::MatchLost);

  const std::string ini = IniFile();
  EXPECT_NE(ini.find("Nova"), std::string::npos) << ini;
  EXPECT_NE(ini.find(std::to_string(score)), std::string::npos) << ini;
  EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "1", ""), "Nova");
  EXPECT_EQ(hge->Ini_GetInt("High_Scores_Points", "1", -1), score);
  EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "2", ""), "ERROR");

  auto count = [&](const char* op, const char* name) { return SoundsOf(op, effects[name]).size(); };
  EXPECT_EQ(count("Effect_PlayEx", "Begin"), std::size_t(goals));
  EXPECT_EQ(count("Effect_PlayEx", "Score"), std::size_t(goals - 1));
  EXPECT_EQ(count("Effect_Play", "Gasp"), 1u);
  EXPECT_EQ(count("Effect_PlayEx", "Disappointed"), 1u);
  EXPECT_EQ(count("Effect_Play", "Cheer"), 0u);
  EXPECT_GT(count("Effect_Play", "Impact_Paddle"), 0u) << "the computer returned the puck";

  // "No": the match closes and the title menu is back with its music.
  Frames(110);
  Press(HGEK_RIGHT);
  ASSERT_EQ(match->dialogGui->GetFocus(), 2);
  hgeHeadless::ClearSounds();
  Press(HGEK_ENTER, 13);
  Frames(110);
  EXPECT_EQ(StateManager::Instance().Top(), menu);
  EXPECT_FALSE(hge->Channel_IsPlaying(matchMusic)) << "the match's music ends with the match";
  bool menuMusic = false;
  for (const auto& call : hgeHeadless::Sounds())
    menuMusic |= call.op == "Stream_Play" && call.loop && call.volume == 100;
  EXPECT_TRUE(menuMusic);
}

}  // namespace
