// The real game at its own frame rate: a short press of Down from rest
// moves the human's paddle as far as the rules give at every frame rate
// (the headless twin's figure, tests/field/frame_rate_test.cpp). The time
// the game saw the key held comes from the game itself (the preloaded
// zorva_key_times library stamps its frames and key events), so a loaded
// machine that delays the X events changes what is expected, not whether
// the test passes.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_steps.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

constexpr int kSdlkDown = 0x40000051, kSdlkPause = 0x40000048;
constexpr double kSteer = 350.0;  // px/s while a key is held

// How far a paddle let go at kSteer px/s glides in t seconds: its speed
// falls as 0.97^(400 t) down to 0.1 px/s, then stays there.
double Glide(double t) {
  const double k = 400.0 * std::log(1 / 0.97), toFloor = std::log(kSteer / 0.1) / k;
  if (t <= toFloor) return kSteer * -std::expm1(-k * t) / k;
  return (kSteer - 0.1) / k + 0.1 * (t - toFloor);
}

// The game's own record: its frames' times (seconds) and the frame in
// which each key event came.
struct KeyTimes {
  std::vector<double> frames;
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
      if (what == "frame" && in >> ns) {
        t.frames.push_back(static_cast<double>(ns) * 1e-9);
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

// The left paddle's centre row in a picture: the middle of the rows whose
// paddle columns show its white core (4 px wide, about 88 of the sprite's 96
// rows; a hit's popup drawn over it may hide some), when they span about a
// paddle's height.
std::optional<double> LeftPaddleCentre(const Image& shot) {
  auto core = [](Rgb p) { return p.r >= 150 && p.g >= 200 && p.b >= 200; };
  int top = -1, bottom = -1, rows = 0;
  for (int y = 50; y < 550; ++y) {
    if (shot.Count({25, y, 42, y + 1}, core) < 3) continue;
    if (top < 0) top = y;
    bottom = y;
    ++rows;
  }
  const int span = bottom - top + 1;
  if (top < 0 || span < 80 || span > 96 || rows < 60) return std::nullopt;
  return (top + bottom + 1) / 2.0;
}

bool WaitFor(const std::function<bool()>& pred, double timeoutSeconds) {
  const double end = NowSeconds() + timeoutSeconds;
  while (NowSeconds() < end) {
    if (pred()) return true;
    SleepSeconds(0.05);
  }
  return false;
}

}  // namespace

TEST(FrameRate, AShortPressOfDownMovesThePaddleAsFarAsTheRulesGive) {
  GameOptions options;
  options.captureAudio = false;
  const std::string stamps = ArtifactsDir("frame-rate-stamps") + "/key-times.txt";
  options.env = {{"LD_PRELOAD", ZORVA_KEY_TIMES_LIB}, {"ZORVA_KEY_TIMES", stamps}};
  Session s("frame-rate", options);
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(StartMatch(game, &shot));

  // Measured in a rally served to the computer, whose return takes seconds;
  // should a goal come first all the same (the serve puts the paddle back),
  // the next such rally is tried.
  // Measured while the puck is on the computer's side, about 1.5 s of an
  // early rally's play from the human's goal either way. The game is paused for each picture of the paddle; Down
  // goes down while it is paused (the paddle is then driven, but nothing
  // moves) and Pause again lets it go. Should a goal come first all the same
  // (the serve puts the paddle back), the next rally is tried.
  // Whether the game stands paused: two pictures a moment apart show the
  // puck at one place (tried again while the puck cannot be told).
  auto stillPuck = [&](Image* a, const std::string& name) {
    for (int i = 0; i < 5; ++i) {
      Image b;
      if (!game.Shot(name + "-1", a)) return false;
      SleepSeconds(0.3);
      if (!game.Shot(name + "-2", &b)) return false;
      const auto pa = FindPuck(*a), pb = FindPuck(b);
      if (pa && pb) return std::hypot(pa->first - pb->first, pa->second - pb->second) <= 0.5;
    }
    return false;
  };
  bool paused = false;
  // Pause, and wait until the game has seen it and run a few frames more.
  auto pressPause = [&](std::size_t from) {
    const std::size_t seen = KeyTimes::Read(stamps).events.size();
    if (!game.Press("Pause")) return false;
    return WaitFor([&] {
      const KeyTimes t = KeyTimes::Read(stamps);
      const KeyTimes::Event* e = t.events.size() > seen ? t.Find(true, kSdlkPause, from) : nullptr;
      return e && t.frames.size() > e->frame + 3;
    }, 30.0);
  };
  // A rally with the puck moving on the computer's side. A puck that stands
  // still in three pictures in a row means the game is paused (an attempt
  // below gave up with the pause on, which its pictures could not always
  // tell): Pause lets it go again. A match that ended meanwhile (the idle
  // human loses in well under a minute; under load the attempts can take
  // longer) is played again: Enter keeps the handle, Enter on the dialog's
  // "Yes" serves anew.
  auto rallyToTheComputer = [&] {
    const double end = NowSeconds() + 180.0;
    bool seen = false;  // last holds the puck of the picture before
    std::pair<double, double> last{0.0, 0.0};
    int still = 0;
    while (NowSeconds() < end) {
      Image i;
      if (!game.Shot("rally", &i)) return false;
      if (ShowsHandleEntry(i) || ShowsDialog(i)) {
        if (!game.Press("Return")) return false;
        SleepSeconds(1.0);
        seen = false;
        still = 0;
        continue;
      }
      const auto p = FindPuck(i);
      const bool same = p && seen && std::hypot(p->first - last.first, p->second - last.second) <= 0.5;
      still = same ? still + 1 : 0;
      if (still >= 2) {
        if (!pressPause(KeyTimes::Read(stamps).frames.size())) return false;
        still = 0;
        seen = false;
        continue;
      }
      if (p && seen && !same && p->first > 450 && p->first < 745) return true;
      seen = p.has_value();
      if (p) last = *p;
      SleepSeconds(0.1);
    }
    return false;
  };
  for (int attempt = 0; attempt < 10; ++attempt) {
    ASSERT_TRUE(rallyToTheComputer()) << "no rally";

    const std::size_t start = KeyTimes::Read(stamps).frames.size();
    ASSERT_TRUE(pressPause(start));
    Image before;
    paused = stillPuck(&before, "before");
    const std::optional<double> from = LeftPaddleCentre(before);
    if (!paused || !from) continue;  // a goal came first (Pause does nothing then)
    const int goals = GoalMarks(before, false) + GoalMarks(before, true);
    ASSERT_TRUE(game.KeyDown("Down"));
    const std::size_t unpause = KeyTimes::Read(stamps).frames.size();
    ASSERT_TRUE(pressPause(unpause));
    SleepSeconds(0.1);
    ASSERT_TRUE(game.KeyUp("Down"));
    // A second of the game's own time after it saw the release, then Pause.
    KeyTimes t;
    ASSERT_TRUE(WaitFor([&] {
      t = KeyTimes::Read(stamps);
      const KeyTimes::Event* up = t.Find(false, kSdlkDown, start);
      return up && t.frames.back() - t.frames[up->frame] > 1.0;
    }, 60.0)) << "the game did not see the key's release, or ran no frames";
    const std::size_t last = t.frames.size();
    ASSERT_TRUE(pressPause(last));
    Image after;
    paused = stillPuck(&after, "after");
    const std::optional<double> to = LeftPaddleCentre(after);
    if (!paused || !to || GoalMarks(after, false) + GoalMarks(after, true) != goals) continue;  // a goal came first

    t = KeyTimes::Read(stamps);
    const KeyTimes::Event* down = t.Find(true, kSdlkDown, start);
    const KeyTimes::Event* go = t.Find(true, kSdlkPause, unpause);
    const KeyTimes::Event* up = t.Find(false, kSdlkDown, start);
    const KeyTimes::Event* stop = t.Find(true, kSdlkPause, last);
    ASSERT_TRUE(down && go && up && stop && go->frame >= down->frame && up->frame > go->frame && stop->frame > up->frame);
    // Frame n moves by the time since frame n - 1: driven from the frame
    // before the one that ended the pause to the frame before the key-up's,
    // then gliding until the frame before the paused one.
    const double held = t.frames[up->frame - 1] - t.frames[go->frame - 1];
    const double glideTime = t.frames[stop->frame - 1] - t.frames[up->frame - 1];
    const double fps = static_cast<double>(stop->frame - go->frame) / (t.frames[stop->frame] - t.frames[go->frame]);
    const double moved = *to - *from;
    const double expected = kSteer * held + Glide(glideTime);
    const double asIf100ms = moved - kSteer * (held - 0.1);
    std::printf("%.0f frames a second; Down held %.1f ms as the game saw it; moved %.1f px (expected %.1f); "
                "a 100 ms press: %.1f px (rules: %.1f)\n",
                fps, held * 1000, moved, expected, asIf100ms, kSteer * 0.1 + Glide(glideTime));
    // The drawn position is rounded down to whole pixels.
    EXPECT_NEAR(moved, expected, 0.05 * expected + 1.0);
    return;
  }
  FAIL() << "every rally tried ended in a goal before the measurement did";
}
