// The message boxes a player meets: the desktop's own box where the X
// server has the core fonts it needs, and the box drawn in the game's
// window (or a window of its own) where it has not. The game is made to
// show one by taking away one of its font files.
#include <gtest/gtest.h>
#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "e2e_steps.h"
#include "e2e_support.h"
#include "hge.h"
#include "hgewinapi.h"

namespace e2e {
namespace {

// An X server whose font path holds only the server's built-in "fixed" and
// "cursor": the core fonts the desktop's box needs are not there, so it
// cannot open, as on a desktop without xfonts-base and zenity.
const std::vector<std::string> kNoCoreFonts = {"-fp", "built-ins"};
// The font file the drawn box reads.
const std::string kBoxFontFile = ZORVA_BOX_FONT;

// Top-level windows of the server titled `name`, from xwininfo's tree.
std::vector<std::string> WindowsNamed(XServer& x, const std::string& name) {
  std::istringstream tree(x.Client({"xwininfo", "-root", "-children"}).out);
  std::vector<std::string> ids;
  std::string line;
  while (std::getline(tree, line)) {
    std::istringstream words(line);
    std::string id, title;
    if (words >> id && id.rfind("0x", 0) == 0 && line.find(" \"" + name + "\":") != std::string::npos)
      ids.push_back(id);
  }
  return ids;
}

std::string WaitForWindowNamed(XServer& x, const std::string& name, double timeoutSeconds = 10.0) {
  double end = NowSeconds() + timeoutSeconds;
  while (NowSeconds() < end) {
    std::vector<std::string> ids = WindowsNamed(x, name);
    if (!ids.empty()) return ids.front();
    SleepSeconds(0.05);
  }
  return {};
}

// The drawn box as a picture shows it, found by its colours.
struct SeenBox {
  Box bar{10000, 10000, -1, -1}, ok{10000, 10000, -1, -1};
  int barPixels = 0, okPixels = 0, panelPixels = 0;
  bool Shown() const { return barPixels > 3000 && okPixels > 1500 && panelPixels > 10000; }
};

bool Near(Rgb p, Rgb c) { return std::abs(p.r - c.r) <= 3 && std::abs(p.g - c.g) <= 3 && std::abs(p.b - c.b) <= 3; }

// The rows holding a run of at least minRun pixels of colour c, and how
// far those runs reach: a filled rectangle, not the odd glyph edge of that
// shade.
Box FilledArea(const Image& shot, Rgb c, int minRun, int* pixels) {
  Box area{10000, 10000, -1, -1};
  *pixels = 0;
  for (int y = 0; y < shot.Height(); ++y) {
    int first = -1, last = -1, n = 0;
    for (int x = 0; x < shot.Width(); ++x) {
      if (!Near(shot.At(x, y), c)) continue;
      if (first < 0) first = x;
      last = x;
      ++n;
    }
    if (n < minRun) continue;
    *pixels += n;
    area = {std::min(area.x0, first), std::min(area.y0, y), std::max(area.x1, last + 1), y + 1};
  }
  return area;
}

SeenBox FindDrawnBox(const Image& shot) {
  SeenBox seen;
  seen.bar = FilledArea(shot, {150, 28, 28}, 100, &seen.barPixels);
  seen.ok = FilledArea(shot, {72, 74, 86}, 30, &seen.okPixels);
  FilledArea(shot, {38, 40, 48}, 100, &seen.panelPixels);
  return seen;
}

// Light ink: the box draws its text in near white.
int Ink(const Image& shot, const Box& box, int* left = nullptr, int* right = nullptr) {
  int n = 0, l = 100000, r = -1;
  for (int y = std::max(0, box.y0); y < std::min(shot.Height(), box.y1); ++y) {
    for (int x = std::max(0, box.x0); x < std::min(shot.Width(), box.x1); ++x) {
      Rgb p = shot.At(x, y);
      if (p.r >= 140 && p.g >= 140 && p.b >= 140) {
        ++n;
        l = std::min(l, x);
        r = std::max(r, x);
      }
    }
  }
  if (left) *left = l;
  if (right) *right = r;
  return n;
}

// The drawn box with this caption and one line of text: caption in the bar,
// the message's ink as wide as the font sets it, "OK" in the button.
void ExpectDrawnBox(const Image& shot, const std::string& text) {
  SeenBox seen = FindDrawnBox(shot);
  ASSERT_TRUE(seen.Shown()) << "no drawn box: bar " << seen.barPixels << ", button " << seen.okPixels << ", panel "
                            << seen.panelPixels;
  int barLeft = 0, barRight = 0;
  EXPECT_GT(Ink(shot, seen.bar, &barLeft, &barRight), 40) << "no caption";
  EXPECT_LT(barRight, (seen.bar.x0 + seen.bar.x1) / 2) << "the caption is not one short word at the left";
  Box body{seen.bar.x0, seen.bar.y1, seen.bar.x1, seen.ok.y0};
  int left = 0, right = 0;
  EXPECT_GT(Ink(shot, body, &left, &right), 150) << "no text";
  EXPECT_NEAR(right - left + 1, InkWidth(text, kBoxFontFile, 17), 4) << "the text's ink is not the whole message";
  EXPECT_GT(Ink(shot, seen.ok), 15) << "no OK on the button";
}

std::string Log(Game& game) { return ReadFile(game.Dir() + "/bootlog.log"); }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MessageBox, TheDesktopsBoxWhereItOpens) {
  GameOptions options;
  options.captureAudio = false;
  options.removeFiles = {"Info/fonts/kosmos.otf"};
  Session s("MessageBox.TheDesktopsBoxWhereItOpens", options);
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  std::string box = WaitForWindowNamed(s.x(), "ERROR");
  ASSERT_FALSE(box.empty()) << "the desktop's box did not show";
  ASSERT_NE(box, game.Window());
  std::string picture = game.Artifacts() + "/desktop-box.png";
  ASSERT_EQ(s.x().Client({"import", "-window", box, "png:" + picture}).exitCode, 0);
  Image shot;
  ASSERT_TRUE(shot.Load(picture));
  EXPECT_GT(shot.Width(), 150);
  EXPECT_GT(Ink(shot, {0, 0, shot.Width(), shot.Height()}), 100) << "the box shows no text";
  EXPECT_FALSE(FindDrawnBox(shot).Shown());
  Image gameShot;
  ASSERT_TRUE(game.Shot("game-window", &gameShot));
  EXPECT_FALSE(FindDrawnBox(gameShot).Shown()) << "drawn in the game's window as well";

  ASSERT_EQ(s.x().Client({"xdotool", "windowfocus", "--sync", box, "key", "Return"}).exitCode, 0);
  std::optional<int> code = game.WaitExit(10.0);
  ASSERT_TRUE(code.has_value()) << "the game did not end after the box was closed";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(WindowsNamed(s.x(), "ERROR").empty());
  const std::string log = Log(game);
  EXPECT_EQ(Count(log, "Message box: ERROR: Planet_Kosmos font not located"), 1) << log;
  EXPECT_EQ(Count(log, "did not open"), 0) << log;
  EXPECT_EQ(Count(ReadFile(game.Artifacts() + "/game-output.txt"), "font not located"), 0) << "also on stderr";
}

TEST(MessageBox, DrawnInTheGameWindowAtStartWhenTheDesktopsCannotOpen) {
  GameOptions options;
  options.captureAudio = false;
  options.removeFiles = {"Info/fonts/kosmos.otf"};
  Session s("MessageBox.DrawnInTheGameWindowAtStartWhenTheDesktopsCannotOpen", options, kNoCoreFonts);
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(WaitForShot(game, "drawn-box", &shot, [](const Image& i) { return FindDrawnBox(i).Shown(); }, 10.0))
      << "no box in the game's window";
  ExpectDrawnBox(shot, "Planet_Kosmos font not located");
  EXPECT_TRUE(WindowsNamed(s.x(), "ERROR").empty()) << "a second window for the box";

  // Other keys leave it up.
  ASSERT_TRUE(game.Press("a"));
  ASSERT_TRUE(game.Press("Up"));
  SleepSeconds(0.3);
  ASSERT_TRUE(game.Shot("still-up", &shot));
  EXPECT_TRUE(FindDrawnBox(shot).Shown()) << "closed by a key that is no answer";

  ASSERT_TRUE(game.Press("Return"));
  std::optional<int> code = game.WaitExit(10.0);
  ASSERT_TRUE(code.has_value()) << "the game did not end after the box was closed";
  EXPECT_EQ(*code, 0);
  const std::string log = Log(game);
  EXPECT_EQ(Count(log, "Message box: ERROR: Planet_Kosmos font not located"), 1) << log;
  EXPECT_EQ(Count(log, "drawn in the game's window"), 1) << log;
  EXPECT_EQ(Count(ReadFile(game.Artifacts() + "/game-output.txt"), "font not located"), 0) << "also on stderr";
}

TEST(MessageBox, DrawnBoxClosedByEachKeyAndByAClick) {
  GameOptions options;
  options.captureAudio = false;
  options.removeFiles = {"Info/fonts/eurostile.ttf"};
  Session s("MessageBox.DrawnBoxClosedByEachKeyAndByAClick", options, kNoCoreFonts);
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  const std::string text = "Missing resource: font \"Eurostile\"";
  const char* closers[] = {"Return", "KP_Enter", "space", "Escape", "click"};
  for (const std::string closer : closers) {
    SCOPED_TRACE(closer);
    Image shot;
    ASSERT_TRUE(WaitForMenu(game, &shot)) << "no title menu";
    SleepSeconds(1.2);  // the buttons take no keys while they fade in
    ASSERT_TRUE(game.Press("Return"));  // "Play": the match cannot start without its font
    ASSERT_TRUE(WaitForShot(game, "box-" + closer, &shot, [](const Image& i) { return FindDrawnBox(i).Shown(); }, 8.0))
        << "no box in the game's window";
    ExpectDrawnBox(shot, text);
    if (closer == "click") {
      SeenBox seen = FindDrawnBox(shot);
      std::string x = std::to_string((seen.ok.x0 + seen.ok.x1) / 2), y = std::to_string((seen.ok.y0 + seen.ok.y1) / 2);
      ASSERT_EQ(s.x().Client({"xdotool", "mousemove", "--window", game.Window(), x, y, "click", "1"}).exitCode, 0);
    } else {
      ASSERT_TRUE(game.Press(closer));
    }
    // The box is gone and the title menu is back; Escape answered the box
    // and did not end the game.
    ASSERT_TRUE(WaitForShot(game, "after-" + closer, &shot, [](const Image& i) { return !FindDrawnBox(i).Shown(); }, 5.0))
        << "the box stayed up";
    ASSERT_TRUE(game.Running());
  }
  Image shot;
  ASSERT_TRUE(WaitForMenu(game, &shot));
  ExpectTitleMenu(shot);
  ASSERT_TRUE(game.Press("Escape", 0.1));
  std::optional<int> code = game.WaitExit(5.0);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(Count(Log(game), "Message box: ERROR: " + text), 5);
}

// Neither box can open: the X server lacks the core fonts and the drawn
// box's font is hidden by an empty file system mounted over its folder in
// the game's own mount namespace. The message reaches the player on stderr.
TEST(MessageBox, OnStderrWhenTheDrawnBoxsFontCannotBeRead) {
  const std::string fontDir = kBoxFontFile.substr(0, kBoxFontFile.rfind('/'));
  if (!HaveTool("unshare") ||
      e2e::Run({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                "mount -t tmpfs none \"$0\" && ! test -e \"$1\"", fontDir, kBoxFontFile}).exitCode != 0) {
    GTEST_SKIP() << "no private mount namespace can hide " << fontDir << " here";
  }
  GameOptions options;
  options.captureAudio = false;
  options.removeFiles = {"Info/fonts/kosmos.otf"};
  options.wrapper = {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                     "mount -t tmpfs none \"$0\" && exec \"$1\"", fontDir};
  ASSERT_EQ(MissingToolsMessage(), "");
  const std::string artifacts = ArtifactsDir("MessageBox.OnStderrWhenTheDrawnBoxsFontCannotBeRead");
  XServer x;
  ASSERT_EQ(x.Start(artifacts, 20, 29, kNoCoreFonts), "");
  // The game ends once the message is out, maybe before its window could
  // be seen: no waiting for the window.
  Game game(x, artifacts, options);
  ASSERT_EQ(game.Start(), "");
  std::optional<int> code = game.WaitExit(20.0);
  ASSERT_TRUE(code.has_value()) << "the game waits for an answer to a box nobody can see";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(Count(ReadFile(game.Artifacts() + "/game-output.txt"), "ERROR: Planet_Kosmos font not located"), 1)
      << "the message is not on stderr";
  const std::string log = Log(game);
  EXPECT_EQ(Count(log, "Message box: ERROR: Planet_Kosmos font not located"), 1) << log;
  EXPECT_EQ(Count(log, "The drawn message box did not open: the font file " + kBoxFontFile + " cannot be read"), 1)
      << log;
  EXPECT_EQ(Count(log, "No message box opened; the message went to stderr"), 1) << log;
}

// MessageBoxA called by this test process while no game window exists:
// before any (as when the engine cannot start) and after one has gone.
TEST(MessageBox, DrawnInAWindowOfItsOwnWhenTheGameHasNone) {
  ASSERT_EQ(MissingToolsMessage(), "");
  const std::string artifacts = ArtifactsDir("MessageBox.DrawnInAWindowOfItsOwnWhenTheGameHasNone");
  XServer x;
  ASSERT_EQ(x.Start(artifacts, 20, 29, kNoCoreFonts), "");
  setenv("DISPLAY", x.Display().c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("XAUTHORITY");
  const std::string text = " * HGE Failed to Initiate *";
  for (const bool afterGameWindow : {false, true}) {
    SCOPED_TRACE(afterGameWindow ? "after the game's window" : "before any window");
    HGE* hge = nullptr;
    if (afterGameWindow) {
      hge = hgeCreate(HGE_VERSION);
      hge->System_SetState(HGE_LOGFILE, (artifacts + "/bootlog.log").c_str());
      hge->System_SetState(HGE_INIFILE, (artifacts + "/Data.txt").c_str());
      hge->System_SetState(HGE_USESOUND, false);
      hge->System_SetState(HGE_TITLE, "ZORVA");
      ASSERT_TRUE(hge->System_Initiate()) << hge->System_GetErrorMessage();
      hge->System_Shutdown();
    }
    const std::string picture = artifacts + (afterGameWindow ? "/after.png" : "/before.png");
    std::atomic<bool> found{false};
    // Finds the box, takes its picture once it is drawn and answers it;
    // without a box the call is ended with a quit request, so the test
    // cannot hang.
    std::thread player([&] {
      std::string id = WaitForWindowNamed(x, "ERROR");
      Image shot;
      SeenBox seen;
      for (double end = NowSeconds() + 10.0; !id.empty() && !seen.Shown() && NowSeconds() < end; SleepSeconds(0.05)) {
        if (x.Client({"import", "-window", id, "png:" + picture}).exitCode == 0 && shot.Load(picture))
          seen = FindDrawnBox(shot);
      }
      if (!seen.Shown()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return;
      }
      found = true;
      if (afterGameWindow) {
        x.Client({"xdotool", "mousemove", "--window", id, std::to_string((seen.ok.x0 + seen.ok.x1) / 2),
                  std::to_string((seen.ok.y0 + seen.ok.y1) / 2), "click", "1"});
      } else {
        x.Client({"xdotool", "windowfocus", "--sync", id, "key", "Return"});
      }
    });
    const double start = NowSeconds();
    EXPECT_EQ(MessageBoxA(nullptr, text.c_str(), "ERROR", MB_SYSTEMMODAL | MB_ICONERROR), 1);
    player.join();
    EXPECT_LT(NowSeconds() - start, 15.0);
    if (hge) hge->Release();
    ASSERT_TRUE(found) << "no window titled ERROR showing the box";
    Image shot;
    ASSERT_TRUE(shot.Load(picture));
    ExpectDrawnBox(shot, text);
    // The window is the box: its caption bar along the top edge, inside
    // the box's one-pixel border.
    SeenBox seen = FindDrawnBox(shot);
    EXPECT_EQ(seen.bar.y0, 1);
    EXPECT_EQ(seen.bar.x1 - seen.bar.x0, shot.Width() - 2);
    EXPECT_TRUE(WindowsNamed(x, "ERROR").empty()) << "the box's window is still there";
  }
}

}  // namespace
}  // namespace e2e
