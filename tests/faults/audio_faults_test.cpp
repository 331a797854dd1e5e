// Sound faults on the real engine (SDL's offscreen video driver, chosen on
// purpose, and the OpenAL Soft mixer): no sound device at all, and damaged
// sound files fed through the real decoder and the music feeder thread.
// OpenAL Soft reads its driver settings once per process, so each test runs
// in a process of its own (a death-test child that must exit with 0).
#include <SDL.h>
#include <gtest/gtest-spi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "faults_support.h"

namespace faults {
namespace {

class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

// The program's own set-up and callbacks on the real engine, its files in
// a scratch directory, ended by the frame function once `g_endWhen` holds or
// `seconds` after the first frame; `onFrame` may hand the top screen an event
// first, at a time it chooses. The clock starts at the first frame, so a slow
// start-up (Wine takes a second or more) does not eat into the run.
double g_seconds = 0;
std::optional<std::chrono::steady_clock::time_point> g_start;
std::function<void(double)> g_onFrame;
std::function<bool()> g_endWhen;
bool TimedFrame() {
  const auto now = std::chrono::steady_clock::now();
  if (!g_start) g_start = now;
  const double t = std::chrono::duration<double>(now - *g_start).count();
  if (g_onFrame) g_onFrame(t);
  const bool quit = FrameCallback();
  return quit || t >= g_seconds || (g_endWhen && g_endWhen());
}

// Runs a death-test child's body and exits with 1 when it failed. The child
// tells no listener of its failures and its standard output is lost under
// Wine, so it collects them and writes them to stderr, which the parent
// shows when the child fails.
template <typename Body>
[[noreturn]] void RunChild(Body body) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter collect(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    body();
  }
  bool failed = false;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& r = results.GetTestPartResult(i);
    if (!r.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: Failure\n%s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
  }
  std::fflush(stderr);
  std::exit(failed ? 1 : 0);
}

class RealEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    hgeHeadless::Disable();
    StateManagerAccess::Reset();
    WriteFile(dir / "alsoft.conf", "");  // none of the machine's own settings
  }
  void TearDown() override {
    while (GameState* state = StateManager::Instance().Pop()) delete state;
    StateManagerAccess::Reset();
    if (hge != nullptr) ShutdownEngine();
    g_onFrame = nullptr;
    g_endWhen = nullptr;
    g_start.reset();
  }
  // ConfigureEngine as the entry runs it, then the test's own files, no
  // splash and the timed frame function.
  bool Start(double seconds) {
    hge = hgeCreate(HGE_VERSION);
    ConfigureEngine();
    hge->System_SetState(HGE_SHOWSPLASH, false);
    hge->System_SetState(HGE_INIFILE, (dir / "Data.txt").c_str());
    hge->System_SetState(HGE_LOGFILE, (dir / "bootlog.log").c_str());
    hge->System_SetState(HGE_FRAMEFUNC, &TimedFrame);
    g_seconds = seconds;
    g_start.reset();
    return hge->System_Initiate();
  }
  std::string Log() const { return ReadFile(dir / "bootlog.log"); }
  void NoSoundDevice();
  void DamagedSounds();

  ScratchDir dir;
  EnvVar conf{"ALSOFT_CONF", dir / "alsoft.conf"};
  EnvVar video{"SDL_VIDEODRIVER", "offscreen"};
  EnvVar renderer{"SDL_RENDER_DRIVER", "software"};
};

TEST_F(RealEngine, NoSoundDeviceMeansASilentGameThatStillPlays) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child ends in RunChild, before the fixture's own tear-down: the
  // engine (its audio device and feeder thread) goes first.
  EXPECT_EXIT(RunChild([this] {
                NoSoundDevice();
                TearDown();
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(RealEngine, DamagedSoundFilesThroughTheMixer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child ends in RunChild, before the fixture's own tear-down: the
  // engine (its audio device and feeder thread) goes first.
  EXPECT_EXIT(RunChild([this] {
                DamagedSounds();
                TearDown();
              }),
              ::testing::ExitedWithCode(0), "");
}

void RealEngine::NoSoundDevice() {
  EnvVar drivers("ALSOFT_DRIVERS", "no-such-backend");
  // A deadline only for a game that never gets through the serve; the run
  // ends as soon as the serve is over.
  ASSERT_TRUE(Start(30.0));
  StateManager::Instance().SetUpKey(HGEK_UP);
  StateManager::Instance().SetDownKey(HGEK_DOWN);
  StateManager::Instance().Push(new MainMenuState());
  auto matchOn = [] { return dynamic_cast<MatchState*>(StateManager::Instance().Top()); };
  g_endWhen = [&] { return matchOn() && matchOn()->phase != MatchPhase::Serve; };
  // Play: Enter as the window would get it, pressed and released every
  // quarter second until the match is on (the buttons take keys only once
  // they have faded in).
  bool down = false;
  double next = 0;
  g_onFrame = [&](double t) {
    if (!down && (matchOn() || t < next)) return;
    SDL_Event key{};
    key.type = down ? SDL_KEYUP : SDL_KEYDOWN;
    key.key.state = down ? SDL_RELEASED : SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    key.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&key);
    if (!down) next = t + 0.25;
    down = !down;
  };
  testing::internal::CaptureStderr();
  hge->System_Start();
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(stderrText.find("ERROR"), std::string::npos) << "no message box for a missing sound device:\n" << stderrText;
  const std::string log = Log();
  EXPECT_NE(log.find("no sound device could be opened"), std::string::npos) << log;
  EXPECT_NE(log.find("playing silently"), std::string::npos) << log;
  EXPECT_FALSE(hge->System_GetState(HGE_USESOUND));
  auto* match = dynamic_cast<MatchState*>(StateManager::Instance().Top());
  ASSERT_NE(match, nullptr) << "the match did not start";
  EXPECT_NE(match->phase, MatchPhase::Serve) << "the serve did not end in time";
}

void RealEngine::DamagedSounds() {
  EnvVar drivers("ALSOFT_DRIVERS", "null");
  const std::string info = std::string(ZORVA_BUILD_DIR) + "/Info/";
  const std::string effect = ReadFile(info + "sfx/begin.ogg"), music = ReadFile(info + "music/pong.ogg");
  ASSERT_FALSE(effect.empty());
  ASSERT_FALSE(music.empty());
  WriteFile(dir / "cut.ogg", effect.substr(0, effect.size() / 2));
  WriteFile(dir / "zeros.ogg", std::string(effect.size(), '\0'));
  WriteFile(dir / "text.ogg", "not a sound\n");
  WriteFile(dir / "cut-music.ogg", music.substr(0, music.size() / 2));
  WriteFile(dir / "zeros-music.ogg", std::string(music.size() / 4, '\0'));
  ASSERT_TRUE(Start(1.5));
  ASSERT_TRUE(hge->System_GetState(HGE_USESOUND)) << Log();

  const HEFFECT cut = hge->Effect_Load((dir / "cut.ogg").c_str());
  EXPECT_EQ(hge->Effect_Load((dir / "zeros.ogg").c_str()), 0u);
  EXPECT_EQ(hge->Effect_Load((dir / "text.ogg").c_str()), 0u);
  const HSTREAM cutMusic = hge->Stream_Load((dir / "cut-music.ogg").c_str());
  EXPECT_EQ(hge->Stream_Load((dir / "zeros-music.ogg").c_str()), 0u);
  // The cut music on the feeder thread, looping over its broken end, and
  // the cut effect over and over while the frames run.
  const HCHANNEL musicChannel = hge->Stream_Play(cutMusic, true, 100);
  g_onFrame = [&](double) {
    if (cut != 0) hge->Effect_PlayEx(cut, 50, 0, 1.0f, false);
  };
  hge->System_Start();
  hge->Channel_Stop(musicChannel);
  if (cutMusic != 0) hge->Stream_Free(cutMusic);
  if (cut != 0) hge->Effect_Free(cut);
  const std::string log = Log();
  for (const char* name : {"zeros.ogg", "text.ogg", "zeros-music.ogg"})
    EXPECT_NE(log.find(name), std::string::npos) << name << " not named in the log:\n" << log;
}

}  // namespace
}  // namespace faults
