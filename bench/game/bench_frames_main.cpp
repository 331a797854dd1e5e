// Frame times of the real game in a rally under a private Xvfb, with Mesa's
// software OpenGL (LIBGL_ALWAYS_SOFTWARE=1: llvmpipe), as the native
// baseline bench/web-frames measures the page against.
//   zorva-bench-frames [SECONDS]
//
// The game runs from a fresh copy of the build's, with the preloaded
// zorva_present_times library stamping every SDL_RenderPresent. Play is
// chosen on the title menu, the human stays idle, and once the puck has left
// the serve spot the presents of the next SECONDS (default 30) are the
// sample: the interval from each present to the next is a frame's time.
// Nothing is photographed inside the window, so the X server's readback
// does not take from the game. Prints the figures and one last line,
//   native frame time: N frames, median M ms, p99 P ms, max X ms (...)
// which bench/web-frames reads.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_steps.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "zorva-bench-frames: %s\n", what.c_str());
  return 1;
}

// The nearest-rank quantile q of sorted values.
double Quantile(const std::vector<double>& sorted, double q) {
  std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  if (argc > 2 || seconds <= 0) return Fail("usage: zorva-bench-frames [SECONDS]");
  if (std::string m = MissingToolsMessage(); !m.empty()) return Fail(m);

  const std::string artifacts = ArtifactsDir("bench-frames");
  XServer x;
  // Displays apart from the end-to-end tests', the screenshots' and the
  // start-up benchmark's, so all can run at once.
  if (std::string e = x.Start(artifacts, 60, 69); !e.empty()) return Fail(e);

  const std::string stamps = artifacts + "/presents.txt";
  GameOptions options;
  options.env = {{"LIBGL_ALWAYS_SOFTWARE", "1"}, {"SDL_RENDER_DRIVER", ""}, {"LD_PRELOAD", ZORVA_PRESENT_TIMES_LIB},
                 {"ZORVA_PRESENT_TIMES", stamps}};
  Game game(x, artifacts, options);
  if (std::string e = game.Start(); !e.empty()) return Fail(e);
  if (game.WaitForWindow().empty()) return Fail("no game window");
  Image shot;
  if (!StartMatch(game, &shot)) return Fail("no match after Play on the title menu");
  if (!WaitForRally(game, &shot)) return Fail("the puck never left the serve spot");
  const double from = NowSeconds();
  SleepSeconds(seconds);
  const double to = NowSeconds();
  // A match with the human idle lasts about 30 to 50 s: say when this one
  // ended inside the window, as those frames are not a rally's.
  game.Shot("after", &shot);
  const bool ended = ShowsHandleEntry(shot) || ShowsDialog(shot);
  const bool running = game.Running();

  std::istringstream in(ReadFile(stamps));
  std::string line, renderer = "?";
  std::vector<double> presents;  // seconds
  while (std::getline(in, line)) {
    if (line.rfind("GL_RENDERER ", 0) == 0) {
      renderer = line.substr(12);
    } else if (!line.empty()) {
      double t = std::stod(line) / 1e9;
      if (t >= from && t <= to) presents.push_back(t);
    }
  }
  if (!running) return Fail("the game ended during the window");
  if (presents.size() < 3) return Fail("fewer than three frames presented in the window (" + stamps + ")");
  std::vector<double> frames;  // ms
  for (std::size_t i = 1; i < presents.size(); ++i) frames.push_back(1000.0 * (presents[i] - presents[i - 1]));
  std::sort(frames.begin(), frames.end());
  const double median = Quantile(frames, 0.5), p99 = Quantile(frames, 0.99), max = frames.back();
  std::printf("native: %.0f s of a rally, %zu frames (%.0f a second) on GL renderer \"%s\"\n", to - from,
              frames.size(), static_cast<double>(frames.size()) / (to - from), renderer.c_str());
  if (ended) std::printf("native: the match ended inside the window (the handle entry or its dialog shows)\n");
  std::printf("native frame time: %zu frames, median %.2f ms, p99 %.2f ms, max %.2f ms (%s)\n", frames.size(), median,
              p99, max, renderer.c_str());
  return 0;
}
