// The Windows build under Wine as a player sees it, beside the Linux build:
// the same title menu, and a missing font reported in a real Windows dialog.
// (The other window tests run on the Windows build too: scripts/windows.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace e2e {
namespace {

// The title menu's picture, once its buttons have faded in and settled.
bool MenuPicture(Session& s, Image* shot) {
  if (!WaitForMenu(s.game(), shot)) return false;
  SleepSeconds(1.5);
  return s.game().Shot("settled-menu", shot);
}

TEST(WindowsGame, TitleMenuLooksAsOnLinux) {
  GameOptions linuxGame;
  linuxGame.windowsGame.clear();
  Session onLinux("WindowsGame.TitleMenuLooksAsOnLinux/linux", linuxGame);
  ASSERT_TRUE(onLinux.Ready()) << onLinux.Error();
  Session onWindows("WindowsGame.TitleMenuLooksAsOnLinux/windows");
  ASSERT_TRUE(onWindows.Ready()) << onWindows.Error();
  Image want, got;
  ASSERT_TRUE(MenuPicture(onLinux, &want)) << "no title menu on Linux";
  ASSERT_TRUE(MenuPicture(onWindows, &got)) << "no title menu on Windows";
  ExpectTitleMenu(got);
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  // The three lines of text stand in the same places to the pixel.
  std::vector<TextLine> linuxLines = RedLines(want, {0, 0, 800, 600}), windowsLines = RedLines(got, {0, 0, 800, 600});
  ASSERT_EQ(windowsLines.size(), linuxLines.size());
  for (std::size_t i = 0; i < linuxLines.size(); ++i) {
    EXPECT_EQ(windowsLines[i].top, linuxLines[i].top) << "line " << i;
    EXPECT_EQ(windowsLines[i].bottom, linuxLines[i].bottom) << "line " << i;
    EXPECT_EQ(windowsLines[i].left, linuxLines[i].left) << "line " << i;
    EXPECT_EQ(windowsLines[i].right, linuxLines[i].right) << "line " << i;
  }
  // Both draw through Mesa's GL on the same fonts and pictures; the glyphs'
  // edges blend a little differently (about 500 of the 480000 pixels, 0.1 %,
  // differ by more than 24 in a channel, when measured).
  int off = 0;
  Box where{800, 600, -1, -1};
  for (int y = 0; y < want.Height(); ++y) {
    for (int x = 0; x < want.Width(); ++x) {
      Rgb a = got.At(x, y), b = want.At(x, y);
      if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <= 24) continue;
      ++off;
      where = {std::min(where.x0, x), std::min(where.y0, y), std::max(where.x1, x + 1), std::max(where.y1, y + 1)};
    }
  }
  EXPECT_LE(off, want.Width() * want.Height() / 200)
      << "pixels unlike the Linux build's within (" << where.x0 << ", " << where.y0 << ") - (" << where.x1 << ", "
      << where.y1 << "); see the artifacts";
  ASSERT_TRUE(onLinux.game().Press("Escape", 0.1));
  ASSERT_TRUE(onWindows.game().Press("Escape", 0.1));
  EXPECT_EQ(onLinux.game().WaitExit(5.0), std::optional<int>(0));
  EXPECT_EQ(onWindows.game().WaitExit(10.0), std::optional<int>(0));
  // The start-up of both, side by side, as their engines logged it.
  for (Session* run : {&onLinux, &onWindows}) {
    const std::string log = ReadFile(run->game().Dir() + "/bootlog.log");
    const std::size_t at = log.find("First frame presented after ");
    std::printf("%s: %s\n", run == &onLinux ? "Linux" : "Windows under Wine",
                at == std::string::npos ? "no first frame logged" : log.substr(at, log.find('\n', at) - at).c_str());
  }
}

TEST(WindowsGame, MissingTitleFontShowsTheErrorDialog) {
  GameOptions options;
  options.removeFiles = {"Info/fonts/kosmos.otf"};
  Session s("WindowsGame.MissingTitleFontShowsTheErrorDialog", options);
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();

  // A real Windows message box: its own top-level window, titled ERROR.
  std::string dialog;
  for (double end = NowSeconds() + 15.0; dialog.empty() && NowSeconds() < end; SleepSeconds(0.2)) {
    std::istringstream(s.x().Client({"xdotool", "search", "--onlyvisible", "--name", "^ERROR$"}).out) >> dialog;
  }
  ASSERT_FALSE(dialog.empty()) << "no window titled ERROR";
  Image shot;
  EXPECT_TRUE(game.Running());
  const std::string picture = game.Artifacts() + "/dialog.png";
  EXPECT_EQ(s.x().Client({"import", "-window", dialog, picture}).exitCode, 0);

  // Enter presses its OK button; the game then runs on without the menu's
  // text, and Escape ends it.
  s.x().Client({"xdotool", "windowfocus", "--sync", dialog});
  ASSERT_TRUE(game.Press("Return"));
  for (double end = NowSeconds() + 5.0; NowSeconds() < end; SleepSeconds(0.2)) {
    if (s.x().Client({"xdotool", "search", "--onlyvisible", "--name", "^ERROR$"}).out.empty()) break;
  }
  EXPECT_TRUE(s.x().Client({"xdotool", "search", "--onlyvisible", "--name", "^ERROR$"}).out.empty())
      << "the dialog did not close";
  SleepSeconds(1.0);
  s.x().Client({"xdotool", "windowfocus", "--sync", game.Window()});
  ASSERT_TRUE(game.Press("Escape", 0.1));
  std::optional<int> code = game.WaitExit(10.0);
  ASSERT_TRUE(code.has_value()) << "the game did not end";
  EXPECT_EQ(*code, 0);

  const std::string log = ReadFile(game.Dir() + "/bootlog.log");
  EXPECT_NE(log.find("Message box: ERROR: Planet_Kosmos font not located"), std::string::npos) << log;
  EXPECT_NE(log.find("kosmos.otf"), std::string::npos) << "the log does not name the missing file\n" << log;
}

}  // namespace
}  // namespace e2e
