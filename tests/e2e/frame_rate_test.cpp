// The real game at its own frame rate: a short press of Down (or Up) from
// rest moves the human's paddle as far as the rules give at every frame
// rate (the headless twin's figure, tests/field/frame_rate_test.cpp). The
// time the game saw the key held, and where each frame drew the paddle,
// come from the game itself (the preloaded zorva_key_times library stamps
// its frames and key events and notes the paddle's drawn row), so a loaded
// machine that delays the X events changes what is expected, not whether
// the test passes, and the game never has to stop to be looked at.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_steps.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

constexpr int kSdlkDown = 0x40000051, kSdlkUp = 0x40000052;
constexpr double kSteer = 350.0;  // px/s while a key is held

// How far a paddle let go at kSteer px/s glides in t seconds: its speed
// falls as 0.97^(400 t) down to 0.1 px/s, then stays there.
double Glide(double t) {
  const double k = 400.0 * std::log(1 / 0.97), toFloor = std::log(kSteer / 0.1) / k;
  if (t <= toFloor) return kSteer * -std::expm1(-k * t) / k;
  return (kSteer - 0.1) / k + 0.1 * (t - toFloor);
}

// The game's own record: its frames' times (seconds), the frame in which
// each key event came, and the left paddle's drawn centre row in each frame
// (NaN in a frame that drew none).
struct KeyTimes {
  std::vector<double> frames;
  std::vector<double> paddle;
  struct Event {
    bool down;
    int key;
    std::size_t frame;
  };
  std::vector<Event> events;

  static KeyTimes Read(const std::string& path) {
    KeyTimes t;
    std::ifstream in(path);
    std::string what;
    while (in >> what) {
      long long ns = 0;
      int key = 0;
      double y = 0;
      if (what == "frame" && in >> ns) {
        t.frames.push_back(static_cast<double>(ns) * 1e-9);
        t.paddle.push_back(std::nan(""));
      } else if (what == "paddle" && in >> y && !t.paddle.empty()) {
        t.paddle.back() = y;
      } else if ((what == "down" || what == "up") && in >> key >> ns && !t.frames.empty()) {
        t.events.push_back({what == "down", key, t.frames.size() - 1});
      }
    }
    return t;
  }
  // The first event of this kind at or after frame `from`; nullptr if none.
  const Event* Find(bool down, int key, std::size_t from = 0) const {
    for (const Event& e : events)
      if (e.down == down && e.key == key && e.frame >= from) return &e;
    return nullptr;
  }
};

bool WaitFor(const std::function<bool()>& pred, double timeoutSeconds) {
  const double end = NowSeconds() + timeoutSeconds;
  while (NowSeconds() < end) {
    if (pred()) return true;
    SleepSeconds(0.05);
  }
  return false;
}

}  // namespace


TEST(FrameRate, AShortPressMovesThePaddleAsFarAsTheRulesGive) {
  GameOptions options;
  options.captureAudio = false;
  const std::string stamps = ArtifactsDir("frame-rate-stamps") + "/key-times.txt";
  options.env = {{"LD_PRELOAD", ZORVA_KEY_TIMES_LIB}, {"ZORVA_KEY_TIMES", stamps}};
  Session s("frame-rate", options);
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(StartMatch(game, &shot));

  // A rally with the puck heading for the computer's goal from its side of
  // the field: the computer's return takes seconds, long enough for the
  // measurement. A match that ended meanwhile (the idle human loses in well
  // under a minute) is played again: Enter keeps the handle, Enter on the
  // dialog's "Yes" serves anew.
  auto rallyToTheComputer = [&] {
    const double end = NowSeconds() + 180.0;
    bool seen = false;  // last holds the puck of the picture before
    std::pair<double, double> last{0.0, 0.0};
    while (NowSeconds() < end) {
      Image i;
      if (!game.Shot("rally", &i)) return false;
      if (ShowsHandleEntry(i) || ShowsDialog(i)) {
        if (!game.Press("Return")) return false;
        SleepSeconds(1.0);
        seen = false;
        continue;
      }
      const auto p = FindPuck(i);
      if (p && seen && p->first > last.first + 0.5 && p->first > 450 && p->first < 745) return true;
      seen = p.has_value();
      if (p) last = *p;
      SleepSeconds(0.1);
    }
    return false;
  };
  // The row the game last drew the paddle at.
  auto lastRow = [](const KeyTimes& t) {
    for (auto y = t.paddle.rbegin(); y != t.paddle.rend(); ++y)
      if (!std::isnan(*y)) return *y;
    return std::nan("");
  };
  for (int attempt = 0; attempt < 10; ++attempt) {
    ASSERT_TRUE(rallyToTheComputer()) << "no rally";
    Image before;
    ASSERT_TRUE(game.Shot("before", &before));
    const int goals = GoalMarks(before, false) + GoalMarks(before, true);
    const KeyTimes now = KeyTimes::Read(stamps);
    const std::size_t start = now.frames.size();
    const double row = lastRow(now);
    ASSERT_FALSE(std::isnan(row)) << "the match drew no paddle";
    // Towards the middle, so no wall stops it.
    const bool down = row < 300;
    const int sym = down ? kSdlkDown : kSdlkUp;
    ASSERT_TRUE(game.KeyDown(down ? "Down" : "Up"));
    SleepSeconds(0.1);
    ASSERT_TRUE(game.KeyUp(down ? "Down" : "Up"));
    // A second of the game's own time after it saw the release.
    KeyTimes t;
    std::size_t end = 0;
    ASSERT_TRUE(WaitFor([&] {
      t = KeyTimes::Read(stamps);
      const KeyTimes::Event* up = t.Find(false, sym, start);
      for (std::size_t n = up ? up->frame : t.frames.size(); n + 1 < t.frames.size(); ++n)
        if (t.frames[n] - t.frames[up->frame] > 1.0) {
          end = n;
          return true;
        }
      return false;
    }, 60.0)) << "the game did not see the key's release, or ran no frames";
    Image after;
    ASSERT_TRUE(game.Shot("after", &after));
    if (ShowsHandleEntry(after) || ShowsDialog(after) || GoalMarks(after, false) + GoalMarks(after, true) != goals)
      continue;  // a goal came first

    const KeyTimes::Event* press = t.Find(true, sym, start);
    const KeyTimes::Event* up = t.Find(false, sym, start);
    ASSERT_TRUE(press && up && press->frame > 0 && up->frame >= press->frame);
    // Frame n moves by the time since frame n - 1 and then draws: driven
    // from the key-down's frame to the frame before the key-up's, then
    // gliding. A serve would put the paddle back: a step larger than the
    // steering speed gives, and the next rally is tried.
    bool served = false;
    for (std::size_t n = press->frame; n <= end; ++n) {
      const double step = std::fabs(t.paddle[n] - t.paddle[n - 1]);
      if (std::isnan(step) || step > kSteer * (t.frames[n] - t.frames[n - 1]) + 1.0) served = true;
    }
    if (served) continue;
    const double held = t.frames[up->frame - 1] - t.frames[press->frame - 1];
    const double glideTime = t.frames[end] - t.frames[up->frame - 1];
    const double fps = static_cast<double>(end - press->frame) / (t.frames[end] - t.frames[press->frame]);
    const double moved = (down ? 1 : -1) * (t.paddle[end] - t.paddle[press->frame - 1]);
    const double expected = kSteer * held + Glide(glideTime);
    const double asIf100ms = moved - kSteer * (held - 0.1);
    std::printf("%.0f frames a second; %s held %.1f ms as the game saw it; moved %.2f px (expected %.2f); "
                "a 100 ms press: %.2f px (rules: %.2f)\n",
                fps, down ? "Down" : "Up", held * 1000, moved, expected, asIf100ms, kSteer * 0.1 + Glide(glideTime));
    EXPECT_NEAR(moved, expected, 0.05 * expected + 1.0);
    return;
  }
  FAIL() << "every rally tried ended in a goal before the measurement did";
}
