// The game's window on the desktop: made once for the renderer that draws
// it, F1 to full screen and back, and the keyboard focus taken away and
// given back in the middle of a rally.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace e2e {
namespace {

// Width and height of an X window, from xdotool.
std::pair<int, int> WindowSize(XServer& x, const std::string& id) {
  CommandResult r = x.Client({"xdotool", "getwindowgeometry", "--shell", id});
  int w = 0, h = 0;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
  }
  return {w, h};
}

bool WaitForSize(XServer& x, const std::string& id, int w, int h) {
  double end = NowSeconds() + 5.0;
  while (NowSeconds() < end) {
    if (WindowSize(x, id) == std::make_pair(w, h)) return true;
    SleepSeconds(0.05);
  }
  return false;
}

int PixelsChanged(const Image& a, const Image& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return a.Width() * a.Height();
  int changed = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      Rgb p = a.At(x, y), q = b.At(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b) ++changed;
    }
  }
  return changed;
}

// Width and height of the X screen.
std::pair<int, int> ScreenSize(XServer& x) {
  int w = 0, h = 0;
  std::istringstream(x.Client({"xdotool", "getdisplaygeometry"}).out) >> w >> h;
  return {w, h};
}

// The match picture scaled up to a bigger window, as large as fits and
// centred: black bands beside it where the window is wider than 4:3 (or
// above and below it where taller), black wall bands above and below the
// field, the background picture in between.
void ExpectScaledMatchScreen(const Image& shot) {
  const Image& bg = Background();
  ASSERT_GE(bg.Width(), 800);
  double scale = std::min(shot.Width() / 800.0, shot.Height() / 600.0);
  double left = (shot.Width() - 800 * scale) / 2, top = (shot.Height() - 600 * scale) / 2;
  int close = 0, total = 0;
  for (int y = 60; y < 540; y += 2) {
    for (int x = 10; x < 790; x += 2) {
      Rgb p = shot.At(int(left + (x + 0.5) * scale), int(top + (y + 0.5) * scale));
      Rgb b = bg.At(x, y);
      ++total;
      if (std::abs(p.r - b.r) <= 24 && std::abs(p.g - b.g) <= 24 && std::abs(p.b - b.b) <= 24) ++close;
    }
  }
  EXPECT_GT(close, total * 8 / 10) << "the field does not show the background, scaled";
  auto notBlack = [](Rgb p) { return !IsBlack(p); };
  int bandTop = int(top + 50 * scale) - 2, bandBottom = int(top + 550 * scale) + 2;
  // The top band may hold goal marks at its middle height only.
  EXPECT_EQ(shot.Count({0, 0, shot.Width(), int(top + 20 * scale)}, notBlack), 0);
  EXPECT_EQ(shot.Count({0, int(top + 44 * scale), shot.Width(), bandTop}, notBlack), 0);
  EXPECT_EQ(shot.Count({0, bandBottom, shot.Width(), shot.Height()}, notBlack), 0);
  // Nothing beside the picture.
  EXPECT_EQ(shot.Count({0, 0, int(left) - 1, shot.Height()}, notBlack), 0) << "drawn left of the picture";
  EXPECT_EQ(shot.Count({int(left + 800 * scale) + 1, 0, shot.Width(), shot.Height()}, notBlack), 0)
      << "drawn right of the picture";
}

// Watches an X server's root window with xev from before the game starts:
// the top-level windows made on it, and their sizes.
class RootWatch {
 public:
  // Empty once xev reports what happens on the root, else why not.
  std::string Start(XServer& x, const std::string& artifacts) {
    log_ = artifacts + "/xev.txt";
    xev_ = Process::Start({"xev", "-root", "-event", "substructure", "-event", "property"}, {{"DISPLAY", x.Display()}},
                          log_);
    if (!xev_.Started()) return "xev could not be started";
    // xev listens once a root property set after its start reaches it.
    const double end = NowSeconds() + 10.0;
    while (NowSeconds() < end && xev_.Running()) {
      x.Client({"xprop", "-root", "-f", "ZORVA_PROBE", "8s", "-set", "ZORVA_PROBE", "1"});
      if (ReadFile(log_).find("(ZORVA_PROBE)") != std::string::npos) return {};
      SleepSeconds(0.1);
    }
    return "xev reported nothing from the root window; see " + log_;
  }

  // Width and height of each top-level window made so far.
  std::vector<std::pair<int, int>> Created() const {
    std::vector<std::pair<int, int>> sizes;
    const std::string text = ReadFile(log_);
    for (std::size_t at = text.find("CreateNotify event"); at != std::string::npos;
         at = text.find("CreateNotify event", at + 1)) {
      const std::size_t size = text.find("width ", at);
      int w = 0, h = 0;
      if (size != std::string::npos && std::sscanf(text.c_str() + size, "width %d, height %d", &w, &h) == 2)
        sizes.emplace_back(w, h);
    }
    return sizes;
  }

 private:
  std::string log_;
  Process xev_;
};

// The value after "renderer: " in the engine's log, up to its comma.
std::string LoggedRenderer(const std::string& log) {
  const std::size_t at = log.find(", renderer: ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + 12;
  return log.substr(from, log.find(',', from) - from);
}

// SDL destroys a window made without OpenGL and makes it again when an
// OpenGL renderer is put on it: a flicker, and under Wine a wait of
// seconds before the first frame. The game's window (800 x 600, and under
// Wine its frame around that) is made once, whichever renderer draws it.
// Also against the Windows game under Wine (windows_e2e).
TEST(Window, MadeOnceForItsRenderer) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* renderer;  // the renderer the log must name; empty: any
  };
  const std::vector<Case> cases = {
      {"default", {{"SDL_RENDER_DRIVER", ""}}, ""},
      {"opengl", {{"SDL_RENDER_DRIVER", "opengl"}}, "opengl"},
      {"software", {{"SDL_RENDER_DRIVER", "software"}}, "software"},
      // No OpenGL library to load: a plain window for the software renderer.
      {"no-gl", {{"SDL_RENDER_DRIVER", ""}, {"SDL_OPENGL_LIBRARY", "/nonexistent/libGL.so.1"}}, "software"},
  };
  ASSERT_TRUE(MissingToolsMessage().empty()) << MissingToolsMessage();
  ASSERT_TRUE(HaveTool("xev") && HaveTool("xprop")) << "xev and xprop (x11-utils) are needed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string artifacts = ArtifactsDir(std::string("Window.MadeOnceForItsRenderer/") + c.name);
    GameOptions options;
    options.captureAudio = false;
    options.env = c.env;
    const bool windows = !options.windowsGame.empty();
    XServer x;
    ASSERT_EQ(x.Start(artifacts, windows ? 70 : 20, windows ? 79 : 29), "");
    RootWatch watch;
    ASSERT_EQ(watch.Start(x, artifacts), "");
    Game game(x, artifacts, options);
    ASSERT_EQ(game.Start(), "");
    ASSERT_FALSE(game.WaitForWindow().empty()) << "no window; see " << artifacts << "/game-output.txt";
    // The window is final once a frame has been shown in it.
    std::string log;
    const double end = NowSeconds() + 15.0;
    while (NowSeconds() < end && log.find("First frame presented") == std::string::npos) {
      SleepSeconds(0.1);
      log = ReadFile(game.Dir() + "/bootlog.log");
    }
    ASSERT_NE(log.find("First frame presented"), std::string::npos) << log;
    if (*c.renderer) {
      EXPECT_EQ(LoggedRenderer(log), c.renderer) << log;
    }
    int big = 0;
    std::string sizes;
    for (const auto& [w, h] : watch.Created()) {
      sizes += " " + std::to_string(w) + "x" + std::to_string(h);
      if (w >= 800 && h >= 600) ++big;
    }
    EXPECT_EQ(big, 1) << "top-level windows made:" << sizes;
    // And it shows the game: the splash's title in an 800 x 600 picture.
    Image shot;
    auto drawn = [](const Image& i) {
      return i.Count({0, 0, i.Width(), i.Height()}, [](Rgb p) { return !IsBlack(p); }) > 2000;
    };
    EXPECT_TRUE(WaitForShot(game, "splash", &shot, drawn, 8.0)) << "nothing drawn in the window";
    EXPECT_EQ(shot.Width(), 800);
    EXPECT_EQ(shot.Height(), 600);
  }
}

// Also against the Windows game under Wine (windows_e2e).
TEST(Window, F1ToFullScreenAndBack) {
  // A wide screen (the later -screen wins), so that the 4:3 picture needs
  // bands at its sides.
  Session s("Window.F1ToFullScreenAndBack", {}, {"-screen", "0", "1280x720x24"});
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  const auto [screenWidth, screenHeight] = ScreenSize(s.x());
  ASSERT_EQ(screenWidth, 1280);
  ASSERT_EQ(screenHeight, 720);
  Image shot;
  ASSERT_TRUE(StartMatch(game, &shot)) << "no match screen";
  ASSERT_EQ(WindowSize(s.x(), game.Window()), std::make_pair(800, 600));

  ASSERT_TRUE(game.Press("F1"));
  ASSERT_TRUE(WaitForSize(s.x(), game.Window(), screenWidth, screenHeight)) << "F1 did not cover the screen";
  SleepSeconds(0.3);
  ASSERT_TRUE(game.Shot("full-screen", &shot));
  ASSERT_EQ(shot.Width(), screenWidth);
  ASSERT_EQ(shot.Height(), screenHeight);
  ExpectScaledMatchScreen(shot);

  ASSERT_TRUE(game.Press("F1"));
  ASSERT_TRUE(WaitForSize(s.x(), game.Window(), 800, 600)) << "the second F1 did not bring the window back";
  SleepSeconds(0.3);
  ASSERT_TRUE(game.Shot("windowed-again", &shot));
  ExpectMatchScreen(shot);

  ASSERT_TRUE(game.Press("Escape", 0.1));
  std::optional<int> code = game.WaitExit(10.0);  // Wine takes longer
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

TEST(Window, FocusLostAndRegainedWithoutAJump) {
  Session s("Window.FocusLostAndRegainedWithoutAJump");
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(StartMatch(game, &shot)) << "no match screen";
  // Another window to give the focus to.
  Process other = Process::Start({"xmessage", "-name", "zorva-e2e-other", "-geometry", "+0+0", "other window"},
                                 {{"DISPLAY", s.x().Display()}}, game.Artifacts() + "/xmessage.txt");
  std::string otherId;
  for (int i = 0; i < 100 && otherId.empty(); ++i) {
    std::istringstream ids(s.x().Client({"xdotool", "search", "--onlyvisible", "--classname", "zorva-e2e-other"}).out);
    ids >> otherId;
    if (otherId.empty()) SleepSeconds(0.05);
  }
  ASSERT_FALSE(otherId.empty()) << "the other window did not show up";

  // Early in the rally. On a loaded machine a goal can still fall before the
  // focus is gone (the score banner's wipe may then show a sliver the puck
  // finder takes for the puck), or the puck may stop next to a goal and fall
  // into it at once when the focus comes back; either way the focus goes
  // back and the next try starts.
  Image away1, away2, back;
  bool measured = false;
  // Goal marks of a try that a goal ended: the next try waits for that goal,
  // and every next try lets the score and serve banners pass.
  std::optional<int> goalsBefore;
  for (int attempt = 0; attempt < 5 && !measured; ++attempt) {
    if (attempt > 0) {
      if (goalsBefore) {
        WaitForShot(game, "goal", &shot, [&](const Image& i) {
          return GoalMarks(i, false) + GoalMarks(i, true) > *goalsBefore;
        }, 10.0);
        goalsBefore.reset();
      }
      SleepSeconds(1.0);
    }
    ASSERT_TRUE(WaitForRally(game, &shot, 10.0)) << "the rally did not start";
    ASSERT_EQ(s.x().Client({"xdotool", "windowfocus", "--sync", otherId}).exitCode, 0);
    SleepSeconds(0.2);
    ASSERT_TRUE(game.Shot("away-1", &away1));
    const int left = GoalMarks(shot, false), right = GoalMarks(shot, true);
    const int awayLeft = GoalMarks(away1, false), awayRight = GoalMarks(away1, true);
    auto puckAway = FindPuck(away1);
    if (awayLeft != left || awayRight != right || !puckAway) {
      std::printf("try %d: a goal fell before the focus left (goal marks %d:%d, then %d:%d); trying again\n",
                  attempt + 1, left, right, awayLeft, awayRight);
      ASSERT_EQ(s.x().Client({"xdotool", "windowfocus", "--sync", game.Window()}).exitCode, 0);
      continue;
    }
    SleepSeconds(2.0);
    ASSERT_TRUE(game.Shot("away-2", &away2));
    EXPECT_EQ(PixelsChanged(away1, away2), 0) << "the game went on while it lacked the focus";

    ASSERT_EQ(s.x().Client({"xdotool", "windowfocus", "--sync", game.Window()}).exitCode, 0);
    ASSERT_TRUE(game.Shot("back", &back));
    auto puckBack = FindPuck(back);
    const bool nearGoal = puckAway->first < 150.0 || puckAway->first > 650.0;
    const bool goalFell = GoalMarks(back, false) != awayLeft || GoalMarks(back, true) != awayRight;
    if (nearGoal && (!puckBack || goalFell)) {
      std::printf("try %d: the puck stopped near a goal (x %.0f) and scored when the focus came back; trying again\n",
                  attempt + 1, puckAway->first);
      goalsBefore = awayLeft + awayRight;
      continue;
    }
    ASSERT_TRUE(puckBack) << "no puck after the focus came back";
    double moved = std::hypot(puckBack->first - puckAway->first, puckBack->second - puckAway->second);
    std::printf("puck moved %.1f px from before the focus loss to just after its return\n", moved);
    // Two seconds away would carry the puck 400 px or more; the moment
    // between the focus coming back and the picture is worth much less.
    EXPECT_LT(moved, 150.0) << "the puck jumped when the focus came back";
    measured = true;
  }
  ASSERT_TRUE(measured) << "in five tries, every puck fell into a goal around the focus loss";

  // And the game runs again.
  ASSERT_TRUE(WaitForShot(game, "running-again", &shot, [&](const Image& i) {
    return PixelsChanged(i, back) > 50;
  }, 3.0)) << "the game did not go on after the focus came back";

  ASSERT_TRUE(game.Press("Escape", 0.1));
  std::optional<int> code = game.WaitExit(5.0);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace e2e
