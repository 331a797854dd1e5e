// The text button: its colour from frame to frame (blink, fades, disabled),
// how it draws with the shared font, and which keys activate it.
#include "menus/menu_button.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "shell/test_harness.h"

namespace zorva_test {
namespace {

constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kDarkRed = 0xFFCF0000;
constexpr DWORD kGrey = 0xFF777777;
constexpr DWORD kGreen = 0xFF00FF00;

void ExpectColor(const hgeColorRGB& actual, const hgeColorRGB& expected) {
  EXPECT_FLOAT_EQ(actual.r, expected.r);
  EXPECT_FLOAT_EQ(actual.g, expected.g);
  EXPECT_FLOAT_EQ(actual.b, expected.b);
  EXPECT_FLOAT_EQ(actual.a, expected.a);
}
void ExpectColor(const hgeColorRGB& actual, DWORD expected) { ExpectColor(actual, hgeColorRGB(expected)); }

// Red with the given alpha in 1/255 steps, as the fades show it.
hgeColorRGB RedAlpha(int steps) { return hgeColorRGB(1.0f, 0.0f, 0.0f, float(steps) / 255.0f); }

class MenuButtonTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartEngine();
    font = std::make_unique<hgeFont>(ZORVA_BUILD_DIR "/Info/fonts/kosmos.otf", 40);
    ASSERT_TRUE(font->IsValid());
    font->SetColor(kGreen);
    button = std::make_unique<MenuButton>(7, font.get(), 400.0f, 250.0f, "Play");
  }
  void TearDown() override {
    button.reset();
    font.reset();
    ShellTest::TearDown();
  }
  std::unique_ptr<hgeFont> font;
  std::unique_ptr<MenuButton> button;
};

TEST_F(MenuButtonTest, ConstructedIdleInTheFontsColourWithARectOfNoSize) {
  EXPECT_EQ(button->id, 7);
  EXPECT_TRUE(button->IsDone());
  EXPECT_TRUE(button->bVisible);
  EXPECT_TRUE(button->bEnabled);
  EXPECT_FALSE(button->bStatic);
  EXPECT_EQ(button->rect.x1, 400.0f);
  EXPECT_EQ(button->rect.x2, 400.0f);
  EXPECT_EQ(button->rect.y1, 250.0f);
  EXPECT_EQ(button->rect.y2, 250.0f);
  ExpectColor(button->CurrentColor(), kGreen);
  // A later change of the font's colour does not reach the button.
  font->SetColor(0xFF0000FF);
  button->Update(kFrame);
  ExpectColor(button->CurrentColor(), kGreen);
}

TEST_F(MenuButtonTest, RenderDrawsCentredAtItsAnchorInItsOwnColourAtScaleOne) {
  font->SetColor(0xFF0000FF);
  font->SetScale(1.5f);
  hge->Gfx_BeginScene(0);
  button->Render();
  hge->Gfx_EndScene();

  const auto texts = Texts("Play");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].x, 400.0f);
  EXPECT_EQ(texts[0].y, 250.0f);
  EXPECT_EQ(texts[0].align, HGETEXT_CENTER);
  EXPECT_EQ(texts[0].color, kGreen);
  EXPECT_EQ(texts[0].scale, 1.0f);
  // The font keeps what the button set.
  EXPECT_EQ(font->GetScale(), 1.0f);
  EXPECT_EQ(font->GetColor(), kGreen);
}

TEST_F(MenuButtonTest, FocusBlinksInQuarterSecondHalvesSwitchingAtExactlyAQuarter) {
  struct Step {
    float dt;
    DWORD color;
  };
  const Step steps[] = {
      {0.125f, kGreen},     // 0.125 of the normal half
      {0.0625f, kGreen},    // 0.1875: not yet
      {0.0625f, kDarkRed},  // 0.25 exactly: switched
      {0.125f, kDarkRed},
      {0.125f, kGreen},    // 0.25 exactly of the highlight half
      {0.25f, kDarkRed},   // 0.25 exactly of the normal half
  };
  button->Focus(true);
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    button->Update(step.dt);
    ExpectColor(button->CurrentColor(), step.color);
  }
  // Losing the focus stops the blink and the next update shows the normal colour.
  button->Focus(false);
  button->Update(0.01f);
  ExpectColor(button->CurrentColor(), kGreen);
  button->Update(0.5f);
  ExpectColor(button->CurrentColor(), kGreen);
}

TEST_F(MenuButtonTest, EnterFadesInRedOverOneSecondAndEndsAboveIt) {
  button->Enter();
  EXPECT_FALSE(button->IsDone());
  button->Update(0.25f);  // 255 * 0.25 = 63.75
  ExpectColor(button->CurrentColor(), RedAlpha(63));
  button->Update(0.25f);  // 127.5
  ExpectColor(button->CurrentColor(), RedAlpha(127));
  button->Update(0.5f);  // exactly 1.0: still the fade, fully opaque
  ExpectColor(button->CurrentColor(), RedAlpha(255));
  EXPECT_FALSE(button->IsDone());
  button->Update(kFrame);
  ExpectColor(button->CurrentColor(), kRed);
  EXPECT_TRUE(button->IsDone());
  // Without focus the next update goes back to the normal colour.
  button->Update(kFrame);
  ExpectColor(button->CurrentColor(), kGreen);
}

TEST_F(MenuButtonTest, LeaveFadesOutRedOverOneSecondToTransparent) {
  button->Leave();
  EXPECT_FALSE(button->IsDone());
  button->Update(1.0f / 512.0f);  // within the first 1/255 s: still opaque
  ExpectColor(button->CurrentColor(), RedAlpha(255));
  button->Update(0.5f - 1.0f / 512.0f);  // 0.5: 256 - 128
  ExpectColor(button->CurrentColor(), RedAlpha(128));
  button->Update(0.5f);  // exactly 1.0: the faintest step, not yet gone
  ExpectColor(button->CurrentColor(), RedAlpha(1));
  EXPECT_FALSE(button->IsDone());
  button->Update(kFrame);
  ExpectColor(button->CurrentColor(), 0x00000000);
  EXPECT_TRUE(button->IsDone());
  button->Update(kFrame);
  ExpectColor(button->CurrentColor(), kGreen);
}

TEST_F(MenuButtonTest, LeaveDuringTheEnterFadeWaitsForItsEnd) {
  button->Enter();
  button->Update(0.5f);
  button->Leave();
  button->Update(0.5f);  // the enter fade at exactly 1.0
  ExpectColor(button->CurrentColor(), RedAlpha(255));
  button->Update(0.25f);  // the enter fade ends; the leave has not advanced
  ExpectColor(button->CurrentColor(), kRed);
  EXPECT_FALSE(button->IsDone());
  button->Update(0.5f);  // the leave fade at 0.5
  ExpectColor(button->CurrentColor(), RedAlpha(128));
  button->Update(0.5f);
  button->Update(kFrame);
  EXPECT_TRUE(button->IsDone());
}

TEST_F(MenuButtonTest, SecondEnterRestartsTheFade) {
  button->Enter();
  button->Update(0.75f);
  button->Enter();
  button->Update(0.5f);
  ExpectColor(button->CurrentColor(), RedAlpha(127));
  button->Update(0.5f);  // 1.0 since the second Enter
  EXPECT_FALSE(button->IsDone());
  button->Update(kFrame);
  EXPECT_TRUE(button->IsDone());
}

TEST_F(MenuButtonTest, DisabledShowsGreyWithoutBlinkButFadesStillOverride) {
  button->bEnabled = false;
  button->Focus(true);
  for (int i = 0; i < 4; ++i) {
    button->Update(0.25f);
    ExpectColor(button->CurrentColor(), kGrey);
  }
  button->Enter();
  button->Update(0.5f);
  ExpectColor(button->CurrentColor(), RedAlpha(127));
  button->Update(0.75f);
  ExpectColor(button->CurrentColor(), kRed);
  button->Update(kFrame);
  ExpectColor(button->CurrentColor(), kGrey);
}

TEST_F(MenuButtonTest, OnlyEnterAndSpaceActivateAndTheMouseNever) {
  struct Case {
    int key;
    int chr;
    bool activates;
  };
  const Case cases[] = {
      {HGEK_ENTER, 0, true},  {HGEK_SPACE, ' ', true}, {HGEK_ENTER, 'x', true}, {HGEK_ESCAPE, 0, false},
      {HGEK_A, ' ', false},   {HGEK_UP, 0, false},      {0, 13, false},          {HGEK_LBUTTON, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(button->KeyClick(c.key, c.chr), c.activates);
  }
  // While the frame's event is an auto-repeat (a held key), nothing activates.
  hgeHeadless::QueueEvent(KeyEvent(INPUT_KEYDOWN, HGEK_ENTER, HGEINP_REPEAT, 13));
  hgeInputEvent taken;
  ASSERT_TRUE(hge->Input_GetEvent(&taken));
  EXPECT_FALSE(button->KeyClick(HGEK_ENTER, 13));
  EXPECT_FALSE(button->KeyClick(HGEK_SPACE, ' '));
  EXPECT_FALSE(button->MouseMove(400.0f, 250.0f));
  EXPECT_FALSE(button->MouseLButton(true));
  EXPECT_FALSE(button->MouseLButton(false));
  EXPECT_FALSE(button->MouseRButton(true));
  EXPECT_FALSE(button->MouseWheel(1));
}

}  // namespace
}  // namespace zorva_test
