// The title menu on the headless engine: fade-in, blink, navigation with its
// click, the delayed choice, the rebuild after another screen, Quit, and a
// resource script without the menu's font.
#include "menus/main_menu_state.h"

#include <fstream>

#include <gtest/gtest.h>

#include "match/match_state.h"
#include "menus/menu_button.h"
#include "scores/high_scores_state.h"
#include "shell/test_harness.h"

namespace zorva_test {
namespace {

constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kDarkRed = 0xFFCF0000;
constexpr int kFadeFrames = 65;  // 64 frames of fade, ended by the 65th

class MainMenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartEngine();
    menu = new MainMenuState();
    ASSERT_NE(menu->Font(), nullptr);
    StateManager::Instance().Push(menu);
  }

  MenuButton* Button(int id) const { return dynamic_cast<MenuButton*>(menu->Gui()->GetCtrl(id)); }

  // One frame with one key-down event (and the key released afterwards).
  static void Press(int key, int chr = 0) {
    hgeHeadless::KeyDown(key, chr);
    hgeHeadless::StepFrame();
    hgeHeadless::KeyUp(key);
    hgeHeadless::StepFrame();
  }

  static DWORD TextColor(const std::string& text) {
    const auto texts = Texts(text);
    EXPECT_EQ(texts.size(), 1u) << text;
    return texts.empty() ? 0 : texts[0].color;
  }

  static std::size_t Clicks() {
    std::size_t n = 0;
    for (const auto& call : SoundsOf("Effect_PlayEx")) {
      EXPECT_EQ(call.volume, 100);
      EXPECT_EQ(call.pan, 0);
      EXPECT_EQ(call.pitch, 1.0f);
      EXPECT_FALSE(call.loop);
      EXPECT_NE(call.handle, 0u);
      ++n;
    }
    return n;
  }

  MainMenuState* menu = nullptr;
};

TEST_F(MainMenuTest, EnterStartsTheMusicAndBuildsThreeButtonsAroundTheMiddle) {
  const auto music = SoundsOf("Stream_Play");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_TRUE(music[0].loop);
  EXPECT_EQ(music[0].volume, 100);
  EXPECT_NE(music[0].handle, 0u);
  EXPECT_EQ(menu->MusicChannel(), music[0].result);

  ASSERT_EQ(menu->ButtonCount(), 3);
  EXPECT_EQ(menu->Gui()->GetFocus(), 1);
  hgeHeadless::StepFrame();
  const float h = menu->Font()->GetHeight();
  struct Row {
    const char* title;
    float y;
  };
  const Row rows[] = {{"Play", 300.0f - h}, {"High Scores", 300.0f}, {"Quit", 300.0f + h}};
  ASSERT_EQ(Texts().size(), 3u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const auto texts = Texts(row.title);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, 400.0f);
    EXPECT_EQ(texts[0].y, row.y);
    EXPECT_EQ(texts[0].align, HGETEXT_CENTER);
    EXPECT_EQ(texts[0].scale, 1.0f);
  }
}

TEST_F(MainMenuTest, ButtonsFadeInRedOverOneSecondWhilePlayBlinksUnderneath) {
  unsigned lastAlpha = 0;
  for (int frame = 1; frame <= 64; ++frame) {
    hgeHeadless::StepFrame();
    for (const auto& text : Texts()) {
      EXPECT_EQ(text.color & 0x00FFFFFFu, 0x00FF0000u) << frame;
      EXPECT_GE(GETA(text.color), lastAlpha) << frame;
    }
    lastAlpha = GETA(TextColor("Quit"));
  }
  EXPECT_EQ(lastAlpha, 255u);  // exactly 1.0 s: still the fade, at full alpha
  hgeHeadless::StepFrame();  // frame 65: the fade is over
  EXPECT_EQ(TextColor("Quit"), kRed);
  EXPECT_EQ(TextColor("Play"), kRed);  // in the normal half that began at 1.0 s
  Frames(15);                          // 80 frames: 1.25 s
  EXPECT_EQ(TextColor("Play"), kDarkRed);
  EXPECT_EQ(TextColor("High Scores"), kRed);
  Frames(16);  // 1.5 s
  EXPECT_EQ(TextColor("Play"), kRed);
}

TEST_F(MainMenuTest, UpAndDownMoveTheFocusWithWrapAndClickOnFreshPressesOnly) {
  Frames(kFadeFrames);
  struct Step {
    const char* what;
    hgeInputEvent event;
    int focus;  // 0: not looked at
    int clicks;
  };
  const Step steps[] = {
      {"Down", KeyEvent(INPUT_KEYDOWN, HGEK_DOWN), 2, 1},
      {"Down", KeyEvent(INPUT_KEYDOWN, HGEK_DOWN), 3, 1},
      {"Down wraps to Play", KeyEvent(INPUT_KEYDOWN, HGEK_DOWN), 1, 1},
      {"Up wraps to Quit", KeyEvent(INPUT_KEYDOWN, HGEK_UP), 3, 1},
      {"Up key-up", KeyEvent(INPUT_KEYUP, HGEK_UP), 3, 0},
      {"held Up repeats: moves, no click", KeyEvent(INPUT_KEYDOWN, HGEK_UP, HGEINP_REPEAT), 2, 0},
      {"held Down repeats: moves, no click", KeyEvent(INPUT_KEYDOWN, HGEK_DOWN, HGEINP_REPEAT), 3, 0},
      {"held Enter repeats: no choice", KeyEvent(INPUT_KEYDOWN, HGEK_ENTER, HGEINP_REPEAT, 13), 3, 0},
      {"held Space repeats: no choice", KeyEvent(INPUT_KEYDOWN, HGEK_SPACE, HGEINP_REPEAT, ' '), 3, 0},
      {"Left", KeyEvent(INPUT_KEYDOWN, HGEK_LEFT), 0, 0},
      {"A", KeyEvent(INPUT_KEYDOWN, HGEK_A, 0, 'a'), 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::size_t before = Clicks();
    hgeHeadless::QueueEvent(step.event);
    hgeHeadless::StepFrame();
    EXPECT_EQ(Clicks() - before, std::size_t(step.clicks));
    if (step.focus != 0) {
      EXPECT_EQ(menu->Gui()->GetFocus(), step.focus);
    }
  }
  EXPECT_EQ(menu->ChosenId(), 0);
}

TEST_F(MainMenuTest, DuringTheFadeInKeysClickButNeitherMoveNorChoose) {
  Frames(5);
  Press(HGEK_DOWN);
  EXPECT_EQ(Clicks(), 1u);
  EXPECT_EQ(menu->Gui()->GetFocus(), 1);
  Press(HGEK_ENTER, 13);
  Press(HGEK_SPACE, ' ');
  Frames(200);
  EXPECT_EQ(menu->ChosenId(), 0);
  EXPECT_EQ(StateManager::Instance().Top(), menu);
  EXPECT_TRUE(SoundsOf("Channel_Stop").empty());
}

TEST_F(MainMenuTest, HighScoresOpensOneSecondAfterTheChoiceAndTheMenuComesBackRebuilt) {
  Frames(kFadeFrames);
  Press(HGEK_DOWN);
  hgeHeadless::KeyDown(HGEK_SPACE, ' ');
  hgeHeadless::StepFrame();
  EXPECT_EQ(menu->ChosenId(), 2);
  hgeHeadless::KeyUp(HGEK_SPACE);

  // The buttons fade out for a second; the menu stays on top with its music.
  int frames = 0;
  while (StateManager::Instance().Top() == menu && frames < 200) {
    EXPECT_TRUE(SoundsOf("Channel_Stop").empty());
    hgeHeadless::StepFrame();
    ++frames;
  }
  EXPECT_EQ(frames, kFadeFrames);
  ASSERT_NE(dynamic_cast<HighScoresState*>(StateManager::Instance().Top()), nullptr);
  const auto stops = SoundsOf("Channel_Stop");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].handle, menu->MusicChannel());
  // The same frame already shows the list's title instead of the button.
  const auto title = Texts("High Scores");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].scale, 1.5f);

  // Any key returns: music from the start, three fresh red buttons, Play focused.
  hgeHeadless::ClearSounds();
  Press(HGEK_A, 'a');
  EXPECT_EQ(StateManager::Instance().Top(), menu);
  const auto music = SoundsOf("Stream_Play");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_TRUE(music[0].loop);
  EXPECT_EQ(music[0].volume, 100);
  EXPECT_EQ(menu->MusicChannel(), music[0].result);
  EXPECT_EQ(menu->ButtonCount(), 3);
  EXPECT_EQ(menu->ChosenId(), 0);
  EXPECT_EQ(menu->Gui()->GetFocus(), 1);
  for (const auto& text : Texts()) {
    EXPECT_EQ(text.color & 0x00FFFFFFu, 0x00FF0000u) << text.text;
    EXPECT_EQ(text.scale, 1.0f) << text.text;
  }
  Frames(kFadeFrames);
  EXPECT_EQ(TextColor("High Scores"), kRed);
  EXPECT_EQ(TextColor("Quit"), kRed);
}

// Enter held down on the high-scores list: the press returns to the menu,
// and its auto-repeats, which go on after the buttons have faded in, choose
// nothing there.
TEST_F(MainMenuTest, EnterHeldOnTheHighScoresListReturnsOnceAndChoosesNothing) {
  Frames(kFadeFrames);
  Press(HGEK_DOWN);
  Press(HGEK_ENTER, 13);
  Frames(kFadeFrames);
  ASSERT_NE(dynamic_cast<HighScoresState*>(StateManager::Instance().Top()), nullptr);

  hgeHeadless::KeyDown(HGEK_ENTER, 13);
  hgeHeadless::StepFrame();
  ASSERT_EQ(StateManager::Instance().Top(), menu);
  for (int frame = 0; frame < 3 * kFadeFrames; ++frame) {
    if (frame % 2 == 0) hgeHeadless::KeyDown(HGEK_ENTER, 13, true);
    hgeHeadless::StepFrame();
  }
  hgeHeadless::KeyUp(HGEK_ENTER);
  hgeHeadless::StepFrame();
  EXPECT_EQ(StateManager::Instance().Top(), menu);
  EXPECT_EQ(menu->ChosenId(), 0);
  EXPECT_EQ(menu->Gui()->GetFocus(), 1);
  // A fresh press chooses as ever.
  Press(HGEK_ENTER, 13);
  EXPECT_EQ(menu->ChosenId(), 1);
}

TEST_F(MainMenuTest, PlayOpensTheMatchAfterTheFadeOutAndStopsTheTitleMusic) {
  Frames(kFadeFrames);
  Press(HGEK_ENTER, 13);  // the key's frame and one more
  EXPECT_EQ(menu->ChosenId(), 1);
  Frames(kFadeFrames - 2);
  EXPECT_EQ(StateManager::Instance().Top(), menu);
  EXPECT_TRUE(SoundsOf("Channel_Stop").empty());
  hgeHeadless::StepFrame();
  EXPECT_NE(dynamic_cast<MatchState*>(StateManager::Instance().Top()), nullptr);
  const auto stops = SoundsOf("Channel_Stop");
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops[0].handle, menu->MusicChannel());
}

TEST_F(MainMenuTest, QuitFadesOutStopsTheMusicAndEndsTheProgramNextFrame) {
  Frames(kFadeFrames);
  Press(HGEK_UP);  // wraps from Play to Quit
  ASSERT_EQ(menu->Gui()->GetFocus(), 3);
  hgeHeadless::KeyDown(HGEK_ENTER, 13);
  EXPECT_FALSE(hgeHeadless::StepFrame());
  hgeHeadless::KeyUp(HGEK_ENTER);
  const HCHANNEL music = menu->MusicChannel();

  int frames = 0;
  while (!StateManager::Instance().IsEmpty() && frames < 200) {
    EXPECT_FALSE(hgeHeadless::StepFrame());
    ++frames;
  }
  menu = nullptr;  // deleted by itself
  EXPECT_EQ(frames, kFadeFrames);
  const auto stops = SoundsOf("Channel_Stop");
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.back().handle, music);
  EXPECT_TRUE(hgeHeadless::StepFrame());
}

// A script without the menu's font: the message, then a clean end.
using MenuWithoutFontTest = ProgramTest;

TEST_F(MenuWithoutFontTest, ShowsTheMessageAndEndsOnTheSecondFrame) {
  TempDir data;
  std::filesystem::create_directories(data.path() / "Info");
  std::ofstream(data.path() / "Info" / "resources.txt") << "Font Eurostile\n{\n  filename = Info\\fonts\\none.ttf\n}\n";
  hgeHeadless::Options options;
  options.dataDir = data.path().string();
  options.frameLimit = 100;
  Prepare(options);

  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);

  const auto& boxes = hgeHeadless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Planet_Kosmos font not located");
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].type, 0x1010u);
  // Frame 0: the menu removes itself; frame 1 finds the stack empty.
  EXPECT_EQ(hgeHeadless::FrameCount(), 2);
  EXPECT_TRUE(StateManager::Instance().IsEmpty());
}


// A script that has the menu's font but lacks something the match needs:
// choosing Play names what is missing and leaves a fresh title menu.
class MenuWithIncompleteScriptTest : public ShellTest {};

TEST_F(MenuWithIncompleteScriptTest, PlayNamesTheMissingResourceAndStaysOnTheMenu) {
  TempDir data;
  const auto info = data.path() / "Info";
  std::filesystem::create_directories(info / "fonts");
  std::filesystem::copy_file(std::filesystem::path(ZORVA_BUILD_DIR) / "Info" / "fonts" / "kosmos.otf",
                             info / "fonts" / "kosmos.otf");
  std::ofstream(info / "resources.txt") << "Font Planet_Kosmos\n{\n  filename = Info\\fonts\\kosmos.otf\n  size = 28\n}\n";
  hgeHeadless::Options options;
  options.dataDir = data.path().string();
  StartEngine(options);
  hgeHeadless::ClearMessageBoxes();
  auto* menu = new MainMenuState();
  StateManager::Instance().Push(menu);

  Frames(kFadeFrames);
  hgeHeadless::KeyDown(HGEK_ENTER, '\r');
  Frames(1);
  hgeHeadless::KeyUp(HGEK_ENTER);
  Frames(kFadeFrames);

  const auto& boxes = hgeHeadless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Missing resource"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].type, 0x1010u);
  EXPECT_EQ(StateManager::Instance().Top(), menu);
  EXPECT_EQ(menu->ButtonCount(), 3);
  EXPECT_EQ(menu->Gui()->GetFocus(), 1);
  // The music was stopped and started again from the beginning.
  EXPECT_EQ(SoundsOf("Stream_Play").size(), 2u);
  EXPECT_EQ(SoundsOf("Channel_Stop").size(), 1u);
}

}  // namespace
}  // namespace zorva_test
