// A whole session's sound as a player hears it, judged as a mastering
// engineer would: the title menu with its clicks, a match with its hits,
// walls, clouds and explosions, the handle entry, the dialog and the way
// back to the menu, all captured by OpenAL Soft's wave output. The session
// integrates near -18 LUFS (EBU R128), its true peak stays under -1 dBTP,
// no sample clips, and no sound starts or stops on a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <sndfile.h>

#include "e2e_steps.h"
#include "e2e_support.h"
#include "support/loudness.h"

namespace e2e {
namespace {

struct Capture {
  int rate = 0;
  std::vector<float> left, right;
};

// The game's wave file, read after the game has ended (its sizes written).
bool LoadCapture(const std::string& path, Capture* c) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr || info.channels != 2) {
    if (f != nullptr) sf_close(f);
    return false;
  }
  std::vector<float> all(std::size_t(info.frames) * 2);
  sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  c->rate = info.samplerate;
  for (std::size_t i = 0; i < std::size_t(info.frames); ++i) {
    c->left.push_back(all[2 * i]);
    c->right.push_back(all[2 * i + 1]);
  }
  return true;
}

struct Edge {
  std::size_t at;  // the first sample after the step
  float before, after;
};

// Places where a side jumps between digital silence (5 ms under -80 dBFS)
// and sound above -40 dBFS in one sample: a sound started or stopped dead.
std::vector<Edge> HardEdges(const std::vector<float>& x, int rate) {
  const float quiet = 1e-4f, loud = 0.01f;
  const std::size_t hold = std::size_t(rate) / 200;
  std::vector<Edge> edges;
  std::size_t silentRun = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const bool silent = std::fabs(x[i]) < quiet;
    if (!silent && std::fabs(x[i]) >= loud && silentRun >= hold) edges.push_back({i, x[i - 1], x[i]});  // a dead start
    if (silent && i > 0 && std::fabs(x[i - 1]) >= loud) {
      std::size_t j = i;
      while (j < x.size() && j < i + hold && std::fabs(x[j]) < quiet) ++j;
      if (j == i + hold) edges.push_back({i, x[i - 1], x[i]});  // a dead stop
    }
    silentRun = silent ? silentRun + 1 : 0;
  }
  return edges;
}

// What the session did when, on the capture's timeline.
struct StepLog {
  std::string wav;
  std::vector<std::pair<double, std::string>> steps;
  void Note(const std::string& what) { steps.emplace_back(RecordedSeconds(wav), what); }
  std::string Around(double t) const {
    std::string last = "before any step";
    for (const auto& [at, what] : steps)
      if (at <= t) last = what + " at " + std::to_string(at);
    return last;
  }
};

TEST(MixSession, MenuMatchHandleAndDialogMeetTheLoudnessAndPeakTargets) {
  Session s("MixSession.MenuMatchHandleAndDialogMeetTheLoudnessAndPeakTargets");
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  StepLog log{game.WavPath(), {}};
  ASSERT_TRUE(WaitForMenu(game, &shot, 30.0));
  log.Note("title menu shown");
  SleepSeconds(3.0);  // the title music alone
  // Play: the title music stops and the match music starts.
  log.Note("Return (Play)");
  ASSERT_TRUE(game.Press("Return"));
  ASSERT_TRUE(WaitForShot(game, "match", &shot, [](const Image& i) {
    return BackgroundPixels(i, {0, 50, 800, 550}) > 300000;
  }, 30.0)) << "no match screen";
  const double matchStart = NowSeconds();
  log.Note("match shown");
  // The idle human lets the computer score four goals; explosions and a
  // lunge now and then, and the walls, paddles and clouds of the rally.
  bool entry = false;
  int round = 0;
  while (!entry && NowSeconds() - matchStart < 240.0) {
    SleepSeconds(0.5);
    const char* keys[] = {"r", "g", "b", "Right"};
    log.Note(std::string("key ") + keys[round % 4]);
    ASSERT_TRUE(game.Press(keys[round++ % 4]));
    ASSERT_TRUE(game.Shot("rally", &shot));
    entry = ShowsHandleEntry(shot);
  }
  ASSERT_TRUE(entry) << "no handle entry within 240 s";
  // The handle entry: a few letters, Enter, the dialog and its sound.
  log.Note("handle entry shown");
  SleepSeconds(1.0);
  ASSERT_TRUE(game.Type("Zu"));
  SleepSeconds(0.3);
  log.Note("Return (handle)");
  ASSERT_TRUE(game.Press("Return"));
  // The dialog fades in: on a loaded machine (a load of 85 on 15 cores) it
  // was still fading 4 s after the Return.
  ASSERT_TRUE(WaitForShot(game, "dialog", &shot, ShowsDialog, 30.0)) << "no \"Play Again\" dialog";
  log.Note("dialog shown");
  SleepSeconds(2.5);
  // "No": back to the menu, whose music starts again.
  log.Note("Right");
  ASSERT_TRUE(game.Press("Right"));
  SleepSeconds(0.2);
  log.Note("Return (No)");
  ASSERT_TRUE(game.Press("Return"));
  ASSERT_TRUE(WaitForMenu(game, &shot, 30.0)) << "\"No\" did not lead back to the title menu";
  // The title music again, with the menu's clicks over it (here, where a
  // key the buttons did not take yet cannot choose Quit before the match).
  log.Note("title menu shown again");
  SleepSeconds(1.2);
  for (int i = 0; i < 6; ++i) {
    log.Note(i % 2 ? "Up" : "Down");
    ASSERT_TRUE(game.Press(i % 2 ? "Up" : "Down"));
    SleepSeconds(0.35);
  }
  SleepSeconds(1.0);
  log.Note("Escape");
  ASSERT_TRUE(game.Press("Escape", 0.1));
  ASSERT_TRUE(game.WaitExit(5.0).has_value());

  Capture c;
  ASSERT_TRUE(LoadCapture(game.WavPath(), &c)) << game.WavPath();
  ASSERT_GT(c.left.size(), std::size_t(c.rate) * 30);
  const double lufs = zorva_testing::IntegratedLoudness({&c.left, &c.right}, c.rate);
  const double truePeak = std::max(zorva_testing::TruePeak(c.left), zorva_testing::TruePeak(c.right));
  const std::size_t clipped = zorva_testing::ClippedSamples(c.left) + zorva_testing::ClippedSamples(c.right);
  int edges = 0;
  for (int side = 0; side < 2; ++side)
    for (const Edge& e : HardEdges(side ? c.right : c.left, c.rate)) {
      ++edges;
      const double t = double(e.at) / c.rate;
      std::printf("hard edge: %s at %.4f s, %.4f -> %.4f; last step: %s\n", side ? "right" : "left", t, e.before,
                  e.after, log.Around(t).c_str());
    }
  std::printf("session of %.1f s: %.2f LUFS integrated, true peak %.2f dBTP, %zu clipped samples, %d hard edges\n",
              double(c.left.size()) / c.rate, lufs, zorva_testing::ToDb(truePeak), clipped, edges);
  EXPECT_NEAR(lufs, -18.0, 1.5);
  EXPECT_LE(zorva_testing::ToDb(truePeak), -1.0);
  EXPECT_EQ(clipped, 0u);
  EXPECT_EQ(edges, 0);
}

}  // namespace
}  // namespace e2e
