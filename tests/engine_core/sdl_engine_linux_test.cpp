// The real engine on Linux with no X11 or Wayland display to open.
#include <gtest/gtest.h>

#include "hgewinapi.h"
#include "sdl_engine_fixture.h"

namespace {

using namespace sdltest;

// Initiate runs with both display variables and the driver choice unset, so the error text must
// name the missing display. MessageBoxA then falls back to stderr as caption, colon and text, and
// returns 1.
TEST_F(SdlEngine, NoDisplayMeansInitiateFailsAndSaysWhy) {
  // Each old value comes back when the test body ends, before TearDown runs.
  EnvVar display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
  EXPECT_FALSE(hge->System_Initiate());
  EXPECT_NE(hge->System_GetErrorMessage().find("no display"), std::string::npos) << hge->System_GetErrorMessage();
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, " * HGE Failed to Initiate *", "ERROR", MB_SYSTEMMODAL | MB_ICONERROR), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:  * HGE Failed to Initiate *\n");
  hge->System_Shutdown();
  const std::string log = ReadFile(dir / "bootlog.log");
  EXPECT_NE(log.find("System_Initiate failed: no display"), std::string::npos) << log;
  EXPECT_NE(log.find("Message box: ERROR:  * HGE Failed to Initiate *"), std::string::npos) << log;
}

}  // namespace
