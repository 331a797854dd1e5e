// Remakes the README pictures from the real game: the title menu, a rally
// with hit popups and an artifact, the "Play Again" dialog and the
// high-scores list, each a picture of the game's window.
//   zorva-screenshots OUTPUT_DIR
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Pixels of the popups' green over the field.
int PopupPixels(const Image& i) {
  return i.Count({44, 50, 756, 550}, [](Rgb p) { return p.g >= 180 && p.r <= 90 && p.b <= 110; });
}

// Field pixels that differ from the background away from the paddles and
// the puck: explosions and artifacts.
int CloudPixels(const Image& i) {
  const Image& bg = Background();
  auto puck = FindPuck(i);
  int n = 0;
  for (int y = 50; y < 550; ++y) {
    for (int x = 50; x < 750; ++x) {
      if (puck && std::hypot(x - puck->first, y - puck->second) < 14) continue;
      Rgb p = i.At(x, y), b = bg.At(x, y);
      if (std::abs(p.r - b.r) + std::abs(p.g - b.g) + std::abs(p.b - b.b) > 60) ++n;
    }
  }
  return n;
}

// The black panel of the handle entry or the dialog is up.
bool PanelShown(const Image& i) { return i.Count({210, 160, 590, 440}, IsBlack) > 380 * 280 / 2; }
bool DialogShown(const Image& i) { return PanelShown(i) && i.Count({300, 290, 500, 322}, IsWhite) > 200; }
bool HandleEntryShown(const Image& i) { return PanelShown(i) && i.Count({200, 160, 600, 210}, IsYellow) > 300; }

// The left paddle's centre height: the middle of its bright column.
std::optional<double> LeftPaddleY(const Image& i) {
  int n = 0;
  double sum = 0;
  for (int y = 50; y < 550; ++y) {
    Rgb p = i.At(33, y);
    if (std::max({p.r, p.g, p.b}) >= 180) {
      sum += y;
      ++n;
    }
  }
  if (n < 20) return std::nullopt;
  return sum / n;
}

bool Copy(const Game& game, const std::string& shot, const std::string& out) {
  std::error_code ec;
  fs::copy_file(game.Artifacts() + "/" + shot + ".png", out, fs::copy_options::overwrite_existing, ec);
  if (ec) std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), ec.message().c_str());
  else std::printf("wrote %s\n", out.c_str());
  return !ec;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "zorva-screenshots: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: zorva-screenshots OUTPUT_DIR");
  const std::string out = argv[1];
  fs::create_directories(out);
  if (std::string m = MissingToolsMessage(); !m.empty()) return Fail(m);

  GameOptions options;
  options.ini =
      "[High_Scores_Names]\n1=Tavorin\n2=Quill\n3=Nessa\n\n"
      "[High_Scores_Points]\n1=64250\n2=38700\n3=21900\n";
  std::string artifacts = ArtifactsDir("screenshots");
  XServer x;
  if (std::string e = x.Start(artifacts); !e.empty()) return Fail(e);
  Game game(x, artifacts, options);
  if (std::string e = game.Start(); !e.empty()) return Fail(e);
  if (game.WaitForWindow().empty()) return Fail("no game window");

  Image shot;
  if (!WaitForMenu(game, &shot)) return Fail("no title menu");
  SleepSeconds(0.3);
  game.Shot("title-menu", &shot);
  if (!Copy(game, "title-menu", out + "/title-menu.png")) return 1;

  // Rallies: keep the picture with the most of popups and artifacts, the
  // human paddle following the puck so that rallies last. A match that
  // ends first is played again with "Yes".
  if (!game.Press("Return")) return Fail("no key events");
  SleepSeconds(1.5);
  int best = -1;
  bool haveDialog = false;
  std::string held;
  double start = NowSeconds();
  while (true) {
    std::string name = "rally";
    if (!game.Shot(name, &shot)) return Fail("no picture of the game");
    if (PanelShown(shot)) {
      if (!held.empty()) game.KeyUp(held);
      held.clear();
      if (HandleEntryShown(shot)) {
        for (int i = 0; i < 7; ++i) game.Press("BackSpace", 0.04);
        game.Type("Ryn");
        game.Press("Return");
      }
      if (!WaitForShot(game, "dialog", &shot, DialogShown, 5.0)) return Fail("no dialog");
      SleepSeconds(1.3);  // fully faded in
      game.Shot("dialog", &shot);
      haveDialog = Copy(game, "dialog", out + "/play-again.png");
      if (best > 1500 || NowSeconds() - start > 90.0) break;
      game.Press("Return");  // "Yes": another match
      SleepSeconds(1.5);
      continue;
    }
    auto puck = FindPuck(shot);
    int popups = PopupPixels(shot), clouds = CloudPixels(shot);
    int value = std::min(popups, 200) + std::min(clouds, 3000) / 5 + (popups > 30 && clouds > 400 ? 1000 : 0);
    // Only pictures of the rally itself: the puck in sight, no banner.
    if (puck && value > best && BackgroundPixels(shot, {0, 50, 800, 550}) > 300000) {
      best = value;
      Copy(game, name, out + "/rally.png");
    }
    auto paddle = LeftPaddleY(shot);
    std::string want;
    // Once the picture is good enough, let the computer finish the match.
    if (puck && paddle && best <= 1500) {
      want = puck->second < *paddle - 20 ? "Up" : puck->second > *paddle + 20 ? "Down" : "";
    }
    if (want != held) {
      if (!held.empty()) game.KeyUp(held);
      if (!want.empty()) game.KeyDown(want);
      held = want;
    }
    if (NowSeconds() - start > 400.0) return Fail("the match did not end");
  }
  if (best < 0 || !haveDialog) return Fail("no rally or dialog picture");

  // "No", then "High Scores".
  game.Press("Right");
  SleepSeconds(0.2);
  game.Press("Return");
  if (!WaitForMenu(game, &shot, 6.0)) return Fail("no menu after the match");
  SleepSeconds(1.2);
  game.Press("Down");
  SleepSeconds(0.2);
  game.Press("Return");
  if (!WaitForShot(game, "high-scores", &shot, [](const Image& i) {
        return i.Count({200, 200, 600, 260}, IsYellow) > 300;
      }, 4.0)) {
    return Fail("no high-scores screen");
  }
  SleepSeconds(0.3);
  game.Shot("high-scores", &shot);
  if (!Copy(game, "high-scores", out + "/high-scores.png")) return 1;
  game.Press("Escape", 0.1);
  game.WaitExit(5.0);
  return 0;
}
