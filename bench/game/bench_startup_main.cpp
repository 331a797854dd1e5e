// Start-up time and peak memory of the real game under a private Xvfb, each
// run from a fresh copy of the build's game with OpenAL Soft mixing into a
// wave file as it would into a sound card.
//   zorva-bench-startup [RUNS]
//
// Start-up: RUNS launches (default 5); each reads the engine's log line
// "First frame presented after N ms" (from exec to the first present, the
// splash being the first frame) and the game is closed again.
// Memory: one whole match under /usr/bin/time -v: Play on the title menu,
// the idle human loses to the computer's four goals, the default handle is
// confirmed, "No" leads back to the menu, Escape ends the game. Reports the
// maximum resident set size. SDL_RENDER_DRIVER=software measures without
// OpenGL (whose software driver alone maps tens of megabytes of code).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e_steps.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

constexpr const char* kTime = "/usr/bin/time";

int Fail(const std::string& what) {
  std::fprintf(stderr, "zorva-bench-startup: %s\n", what.c_str());
  return 1;
}

// The first number the pattern's group catches in text.
std::optional<long> Number(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern, std::regex::multiline))) return std::nullopt;
  return std::stol(m[1].str());
}

// Milliseconds to the first frame of one launch, read from the game's log
// within 5 s; nothing when no frame was presented.
std::optional<long> StartupMs(XServer& x, const std::string& artifacts) {
  Game game(x, artifacts);
  if (!game.Start().empty()) return std::nullopt;
  for (double end = NowSeconds() + 5.0; NowSeconds() < end; SleepSeconds(0.05)) {
    if (auto ms = Number(ReadFile(game.Dir() + "/bootlog.log"), "^First frame presented after ([0-9]+) ms$")) return ms;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (argc > 2 || runs < 1) return Fail("usage: zorva-bench-startup [RUNS]");
  if (std::string m = MissingToolsMessage(); !m.empty()) return Fail(m);
  if (access(kTime, X_OK) != 0) return Fail(std::string(kTime) + " is missing (Debian package time)");

  const std::string artifacts = ArtifactsDir("bench-startup");
  XServer x;
  // Displays apart from the end-to-end tests' and the screenshots', so all
  // can run at once.
  if (std::string e = x.Start(artifacts, 40, 49); !e.empty()) return Fail(e);

  std::vector<long> times;
  for (int run = 1; run <= runs; ++run) {
    std::optional<long> ms = StartupMs(x, artifacts);
    if (!ms) return Fail("run " + std::to_string(run) + " presented no frame within 5 s");
    std::printf("start-up run %d: first frame presented after %ld ms\n", run, *ms);
    times.push_back(*ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("start-up: median %ld ms over %d runs (goal: under 250 ms)\n", times[(times.size() - 1) / 2], runs);
  std::fflush(stdout);

  GameOptions options;
  const std::string timeReport = artifacts + "/time.txt";
  options.wrapper = {kTime, "-v", "-o", timeReport};
  Game game(x, artifacts, options);
  if (std::string e = game.Start(); !e.empty()) return Fail(e);
  if (game.WaitForWindow().empty()) return Fail("no game window");
  Image shot;
  if (!StartMatch(game, &shot)) return Fail("no match after Play on the title menu");
  const double start = NowSeconds();
  if (!WaitForShot(game, "handle-entry", &shot, ShowsHandleEntry, 300.0, 1.0)) return Fail("no handle entry within 300 s");
  std::printf("memory: the match ended after %.0f s\n", NowSeconds() - start);
  game.Press("Return");  // keep the offered handle
  if (!WaitForShot(game, "dialog", &shot, ShowsDialog, 5.0)) return Fail("no \"Play Again\" dialog");
  SleepSeconds(1.2);  // the buttons take no keys while they fade in
  game.Press("Right");  // "No"
  SleepSeconds(0.2);
  game.Press("Return");
  if (!WaitForMenu(game, &shot, 6.0)) return Fail("no title menu after the match");
  game.Press("Escape");
  if (!game.WaitExit(10.0)) return Fail("the game did not end on Escape");

  const std::string log = ReadFile(game.Dir() + "/bootlog.log");
  if (log.find("First frame presented") == std::string::npos) return Fail("the match run drew nothing");
  std::optional<long> peak = Number(ReadFile(timeReport), "Maximum resident set size \\(kbytes\\): ([0-9]+)");
  if (!peak) return Fail("no memory figure in " + timeReport);
  std::smatch renderer;
  const bool named = std::regex_search(log, renderer, std::regex("^Video driver: (.*), drawable", std::regex::multiline));
  std::printf("memory: peak resident set %ld MB (%ld kB) for a whole match on %s (goal: under 80 MB)\n", *peak / 1024,
              *peak, named ? renderer[1].str().c_str() : "?");
  return 0;
}
