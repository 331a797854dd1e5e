// The real engine (not headless) on SDL's offscreen driver chosen on
// purpose.
#include <gtest/gtest.h>
#include <SDL.h>

#include <csignal>
#include <cstdlib>

#include "hge_windows.h"
#include "sdl_engine_fixture.h"

namespace {

using namespace sdltest;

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
