// The real engine (not headless) with its log and INI file in a fresh
// directory, for the tests of the SDL engine.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hge.h"
#include "hge_headless.h"
#include "test_dir.h"

namespace sdltest {

inline int g_frames = 0;
inline int g_endAt = 0;
inline void (*g_onFrame)(int) = nullptr;
inline bool Frame() {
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

}  // namespace sdltest
