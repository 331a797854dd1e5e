// The title menu as a player meets it: the splash, the three red lines, the
// click of Up and Down, and Quit.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "e2e_steps.h"

namespace e2e {
namespace {

// Bright, non-red cells of the splash's word in the middle of the window.
bool IsSplashColour(Rgb p) { return std::max({p.r, p.g, p.b}) >= 40 && !IsRed(p); }

// Also against the Windows game under Wine (windows_e2e).
TEST(TitleMenu, SplashMenuClicksAndQuit) {
  Session s("TitleMenu.SplashMenuClicksAndQuit");
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();

  // The splash shows first: coloured letters, no menu text yet.
  bool splash = false;
  Image shot;
  for (int i = 0; i < 20 && !splash; ++i) {
    ASSERT_TRUE(game.Shot("splash", &shot));
    splash = shot.Count({200, 200, 600, 400}, IsSplashColour) > 2000 &&
             shot.Count({0, 0, 800, 600}, IsRed) == 0;
  }
  EXPECT_TRUE(splash) << "no splash picture seen; last one in " << game.Artifacts();

  ASSERT_TRUE(WaitForMenu(game, &shot)) << "no title menu; see " << game.Artifacts();
  ExpectTitleMenu(shot);

  // Up wraps to Quit, Down comes back to Play; each press clicks over the
  // music. Then Down twice more reaches Quit, chosen with Space.
  SleepSeconds(1.2);  // the buttons take no keys while they fade in
  std::vector<double> pressedAt;
  for (const char* key : {"Up", "Down", "Down", "Down"}) {
    SleepSeconds(0.7);
    pressedAt.push_back(game.AudioSeconds());
    ASSERT_TRUE(game.Press(key));
  }
  SleepSeconds(0.5);
  ASSERT_TRUE(game.Press("space"));
  std::optional<int> code = game.WaitExit(6.0);
  ASSERT_TRUE(code.has_value()) << "Quit did not end the game";
  EXPECT_EQ(*code, 0);

  Recording rec;
  ASSERT_TRUE(rec.Load(game.WavPath())) << "no sound captured at " << game.WavPath();
  for (double t : pressedAt) {
    ASSERT_GE(t, 0.0);
    ExpectSoundAfter(rec, "sfx/menu_horizontal.ogg", t);
  }
}

// A tap of Escape whose press and release both fall between two frames (a
// slow frame, here the game stopped while the tap is sent) ends the game.
// Also against the Windows game under Wine (windows_e2e).
TEST(TitleMenu, ATapOfEscapeEndsTheGame) {
  Session s("TitleMenu.ATapOfEscapeEndsTheGame");
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(WaitForMenu(game, &shot)) << "no title menu; see " << game.Artifacts();
  ASSERT_TRUE(game.Stall(true));
  const bool tapped = game.Tap("Escape");
  SleepSeconds(0.1);
  ASSERT_TRUE(game.Stall(false));
  ASSERT_TRUE(tapped);
  std::optional<int> code = game.WaitExit(5.0);
  ASSERT_TRUE(code.has_value()) << "the tap of Escape left the game running";
  EXPECT_EQ(*code, 0);
}

// Return held down on the high-scores list: the press goes back to the
// title menu, and the key's auto-repeats, still coming once the buttons
// have faded in, start no match.
// Also against the Windows game under Wine (windows_e2e).
TEST(TitleMenu, ReturnHeldOnTheHighScoresListChoosesNothingOnTheMenu) {
  Session s("TitleMenu.ReturnHeldOnTheHighScoresListChoosesNothingOnTheMenu");
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(WaitForMenu(game, &shot)) << "no title menu; see " << game.Artifacts();
  ASSERT_TRUE(OpenHighScores(game, &shot)) << "no high-scores screen";

  ASSERT_TRUE(game.KeyDown("Return"));
  SleepSeconds(3.0);  // the menu's fade-in takes one second
  ASSERT_TRUE(game.KeyUp("Return"));
  SleepSeconds(1.5);  // a choice would have faded out and opened the match by now
  ASSERT_TRUE(game.Shot("after-held-return", &shot));
  ExpectTitleMenu(shot);
  EXPECT_LT(BackgroundPixels(shot, {0, 50, 800, 550}), 1000) << "a match started";

  ASSERT_TRUE(game.Press("Escape", 0.1));
  std::optional<int> code = game.WaitExit(5.0);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace e2e
