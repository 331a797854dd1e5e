// The real engine (not headless) without a display and on SDL's offscreen
// driver chosen on purpose.
#include <gtest/gtest.h>
#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hge.h"
#include "hge_headless.h"
#include "hge_windows.h"
#include "test_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int g_frames = 0;
int g_endAt = 0;
void (*g_onFrame)(int) = nullptr;
bool Frame() {
  ++g_frames;
  if (g_onFrame) g_onFrame(g_frames);
  return g_frames == g_endAt;
}

class SdlEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    hgeHeadless::Disable();
    g_frames = 0;
    g_endAt = 0;
    g_onFrame = nullptr;
    hge = hgeCreate(HGE_VERSION);
    hge->System_SetState(HGE_LOGFILE, (dir / "bootlog.log").c_str());
    hge->System_SetState(HGE_INIFILE, (dir / "Data.txt").c_str());
    hge->System_SetState(HGE_USESOUND, false);
    hge->System_SetState(HGE_TITLE, "ZORVA");
    hge->System_SetState(HGE_FRAMEFUNC, Frame);
  }
  void TearDown() override {
    hge->System_Shutdown();
    hge->Release();
  }
  TestDir dir;
  HGE* hge = nullptr;
};

TEST_F(SdlEngine, NoDisplayMeansInitiateFailsAndSaysWhy) {
  EnvVar display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
  EXPECT_FALSE(hge->System_Initiate());
  EXPECT_NE(hge->System_GetErrorMessage().find("no display"), std::string::npos) << hge->System_GetErrorMessage();
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, " * HGE Failed to Initiate *", "ERROR", MB_SYSTEMMODAL | MB_ICONERROR), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:  * HGE Failed to Initiate *\n");
  hge->System_Shutdown();
  const std::string log = ReadAll(dir / "bootlog.log");
  EXPECT_NE(log.find("System_Initiate failed: no display"), std::string::npos) << log;
  EXPECT_NE(log.find("Message box: ERROR:  * HGE Failed to Initiate *"), std::string::npos) << log;
}

TEST_F(SdlEngine, OffscreenChosenOnPurposeRunsTheLoop) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen"), renderer("SDL_RENDER_DRIVER", "software");
  ASSERT_TRUE(hge->System_Initiate()) << hge->System_GetErrorMessage();
  g_endAt = 3;
  EXPECT_TRUE(hge->System_Start());
  EXPECT_EQ(g_frames, 3);
  hge->System_SetState(HGE_WINDOWED, false);
  hge->System_SetState(HGE_WINDOWED, true);
  hge->System_Shutdown();
  const std::string log = ReadAll(dir / "bootlog.log");
  for (const char* want : {"Video driver: offscreen", "renderer: software", "Audio: none (sound switched off)",
                           "3 frames drawn"}) {
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
  }
}

TEST_F(SdlEngine, CloseButtonAndTerminationSignalsEndTheLoop) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen"), renderer("SDL_RENDER_DRIVER", "software");
  ASSERT_TRUE(hge->System_Initiate()) << hge->System_GetErrorMessage();
  struct Case {
    const char* what;
    void (*act)(int);
  } cases[] = {
      {"quit event", [](int f) {
         if (f == 2) {
           SDL_Event e{};
           e.type = SDL_QUIT;
           SDL_PushEvent(&e);
         }
       }},
      {"SIGTERM", [](int f) { if (f == 2) std::raise(SIGTERM); }},
      {"SIGINT", [](int f) { if (f == 2) std::raise(SIGINT); }},
  };
  for (const Case& c : cases) {
    g_frames = 0;
    g_endAt = 1000000;
    g_onFrame = c.act;
    EXPECT_TRUE(hge->System_Start()) << c.what;
    EXPECT_EQ(g_frames, 2) << c.what;
  }
}

}  // namespace
