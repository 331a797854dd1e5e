// A message box holds the program up inside a frame; the next frame's time
// step leaves that time out, so the screen behind it does not jump ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_core/test_dir.h"
#include "hge.h"
#include "hge_headless.h"
#include "hgewinapi.h"

namespace {

HGE* g_hge = nullptr;
bool g_showBox = false;
int g_frames = 0;
float g_secondStep = -1;

bool Frame() {
  ++g_frames;
  if (g_frames == 1) {
    // The time a player takes to read and close the box.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (g_showBox) MessageBoxA(nullptr, "Missing resource", "ERROR", MB_SYSTEMMODAL | MB_ICONERROR);
  }
  if (g_frames == 2) g_secondStep = g_hge->Timer_GetDelta();
  return g_frames == 2;
}

TEST(MessageBoxClock, TheNextStepLeavesOutTheTimeTheBoxWasUp) {
  hgeHeadless::Disable();
  // SDL's offscreen window, chosen on purpose: the box falls back to a
  // line on stderr, after the same wait.
  EnvVar driver("SDL_VIDEODRIVER", "offscreen"), renderer("SDL_RENDER_DRIVER", "software");
  TestDir dir;
  for (bool box : {false, true}) {
    SCOPED_TRACE(box ? "with a box" : "without a box");
    g_showBox = box;
    g_frames = 0;
    g_hge = hgeCreate(HGE_VERSION);
    g_hge->System_SetState(HGE_LOGFILE, (dir / "bootlog.log").c_str());
    g_hge->System_SetState(HGE_INIFILE, (dir / "Data.txt").c_str());
    g_hge->System_SetState(HGE_USESOUND, false);
    g_hge->System_SetState(HGE_FRAMEFUNC, Frame);
    ASSERT_TRUE(g_hge->System_Initiate()) << g_hge->System_GetErrorMessage();
    testing::internal::CaptureStderr();
    g_hge->System_Start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), box ? "ERROR: Missing resource\n" : "");
    g_hge->System_Shutdown();
    g_hge->Release();
    if (box) {
      EXPECT_LT(g_secondStep, 0.1f);
    } else {
      EXPECT_GE(g_secondStep, 0.29f) << "the frame's own time counts";
    }
  }
}

}  // namespace
