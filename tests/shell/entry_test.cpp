// The whole program run through WinMain on the headless engine.
#include <gtest/gtest.h>

#include "headless_video.h"
#include "engine_impl.h"
#include "shell/test_harness.h"

namespace zorva_test {
namespace {

using EntryTest = ProgramTest;
using ConfigurationTest = ShellTest;

// The seventeen states the entry sets, read back from the engine, and the
// window opened with them.
TEST_F(ConfigurationTest, TheEntrySetsTheSeventeenStatesTheWindowOpensWith) {
  StartEngine();
  EXPECT_EQ(hge->System_GetState(HGE_TITLE), "ZORVA");
  EXPECT_TRUE(hge->System_GetState(HGE_WINDOWED));
  EXPECT_EQ(hge->System_GetState(HGE_SCREENWIDTH), 800);
  EXPECT_EQ(hge->System_GetState(HGE_SCREENHEIGHT), 600);
  EXPECT_EQ(hge->System_GetState(HGE_SCREENBPP), 32);
  EXPECT_EQ(hge->System_GetState(HGE_FPS), 0);
  EXPECT_EQ(hge->System_GetState(HGE_ICON), "");
  EXPECT_TRUE(hge->System_GetState(HGE_HIDEMOUSE));
  EXPECT_FALSE(hge->System_GetState(HGE_DONTSUSPEND));
  EXPECT_TRUE(hge->System_GetState(HGE_ZBUFFER));
  EXPECT_TRUE(hge->System_GetState(HGE_TEXTUREFILTER));
  EXPECT_TRUE(hge->System_GetState(HGE_SHOWSPLASH));
  EXPECT_TRUE(hge->System_GetState(HGE_USESOUND));
  EXPECT_EQ(hge->System_GetState(HGE_FRAMEFUNC), &FrameCallback);
  EXPECT_EQ(hge->System_GetState(HGE_RENDERFUNC), &RenderCallback);
  EXPECT_EQ(hge->System_GetState(HGE_INIFILE), "Info\\Data.txt");
  EXPECT_EQ(hge->System_GetState(HGE_LOGFILE), "bootlog.log");

  const auto* video = dynamic_cast<const zorva::HeadlessVideo*>(&zorva::EngineImpl::Current()->Video());
  ASSERT_NE(video, nullptr);
  const zorva::VideoSettings& window = video->Settings();
  EXPECT_EQ(window.title, "ZORVA");
  EXPECT_EQ(window.width, 800);
  EXPECT_EQ(window.height, 600);
  EXPECT_EQ(window.bpp, 32);
  EXPECT_TRUE(window.windowed);
  EXPECT_TRUE(window.hideMouse);
  EXPECT_TRUE(window.textureFilter);
  EXPECT_TRUE(window.zbuffer);
  EXPECT_EQ(window.fps, 0);
  // The two files, relative paths resolved in the write directory.
  hge->Ini_SetInt("High_Scores_Points", "1", 5);
  EXPECT_TRUE(std::filesystem::is_regular_file(writeDir.path() / "Info" / "Data.txt"));
  EXPECT_TRUE(std::filesystem::is_regular_file(writeDir.path() / "bootlog.log"));
}

TEST_F(EntryTest, FailedStartShowsTheMessageOnceAndCreatesNoScreen) {
  hgeHeadless::Options options;
  options.initiateFails = true;
  options.frameLimit = 10;
  Prepare(options);

  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);

  const auto& boxes = hgeHeadless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, " * HGE Failed to Initiate *");
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].type, 0x1010u);
  // Nothing after the failed start ran: no keys stored, no menu, no loop.
  EXPECT_TRUE(StateManager::Instance().IsEmpty());
  EXPECT_EQ(StateManager::Instance().GetUpKey(), 0);
  EXPECT_EQ(StateManager::Instance().GetDownKey(), 0);
  EXPECT_TRUE(hgeHeadless::Sounds().empty());
  EXPECT_EQ(hgeHeadless::FrameCount(), 0);
  EXPECT_EQ(hge, nullptr);
}

TEST_F(EntryTest, QuitOnTheMenuEndsTheLoopOnTheFrameAfterTheStackEmptied) {
  constexpr int kEnterFrame = 74;
  hgeHeadless::Options options;
  options.frameLimit = 1000;
  Prepare(options);

  int emptyAt = -1;
  int keysAtFirstFrame = 0;
  hgeHeadless::OnFrame([&](int frame) {
    if (frame == 0) keysAtFirstFrame = StateManager::Instance().GetUpKey() * 100 + StateManager::Instance().GetDownKey();
    if (emptyAt < 0 && StateManager::Instance().IsEmpty()) emptyAt = frame;
    // The fade-in is over after 64 frames; Down, Down reaches "Quit".
    if (frame == 70 || frame == 72) hgeHeadless::KeyDown(HGEK_DOWN);
    if (frame == 71 || frame == 73) hgeHeadless::KeyUp(HGEK_DOWN);
    if (frame == kEnterFrame) hgeHeadless::KeyDown(HGEK_ENTER, 13);
  });

  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);

  EXPECT_EQ(keysAtFirstFrame, 38 * 100 + 40);
  // The key's frame, 64 frames of fade, the frame the fade ends and pops the
  // menu; the next frame finds the stack empty and is the last.
  EXPECT_EQ(emptyAt, kEnterFrame + 66);
  EXPECT_EQ(hgeHeadless::FrameCount(), emptyAt + 1);
  const auto music = SoundsOf("Stream_Play");
  ASSERT_EQ(music.size(), 1u);
  const auto stops = SoundsOf("Channel_Stop");
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.back().handle, music[0].result);
  EXPECT_EQ(hge, nullptr);
}

// Escape pressed at frame 30, held or tapped so quickly that press and
// release fall between two frames: either way the next frame ends the loop.
void ExpectEscapeEndsTheLoop(bool tap) {
  hgeHeadless::OnFrame([tap](int frame) {
    if (frame != 30) return;
    hgeHeadless::KeyDown(HGEK_ESCAPE);
    if (tap) hgeHeadless::KeyUp(HGEK_ESCAPE);
  });
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);

  EXPECT_EQ(hgeHeadless::FrameCount(), 31);
  // The menu is still there, never exited: its music was never stopped.
  EXPECT_FALSE(StateManager::Instance().IsEmpty());
  EXPECT_FALSE(hgeHeadless::Sounds().empty());
  for (const auto& call : hgeHeadless::Sounds()) EXPECT_NE(call.op, "Channel_Stop");
}

TEST_F(EntryTest, EscapeHeldEndsTheLoopWithoutAnyScreensExit) {
  hgeHeadless::Options options;
  options.frameLimit = 1000;
  Prepare(options);
  ExpectEscapeEndsTheLoop(false);
}

TEST_F(EntryTest, EscapeTappedBetweenFramesEndsTheLoopToo) {
  hgeHeadless::Options options;
  options.frameLimit = 1000;
  Prepare(options);
  ExpectEscapeEndsTheLoop(true);
}

}  // namespace
}  // namespace zorva_test
