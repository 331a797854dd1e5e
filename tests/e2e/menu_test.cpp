// The title menu as a player meets it: the splash, the three red lines, the
// click of Up and Down, and Quit.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "e2e_steps.h"

namespace e2e {
namespace {

// Bright, non-red cells of the splash's word in the middle of the window.
bool IsSplashColour(Rgb p) { return std::max({p.r, p.g, p.b}) >= 40 && !IsRed(p); }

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

}  // namespace
}  // namespace e2e
