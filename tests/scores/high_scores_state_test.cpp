// The high-scores screen: what it draws from the stored table, and the keys
// that close it.
#include "scores/high_scores_state.h"

#include <memory>

#include <gtest/gtest.h>

#include "scores/best_table.h"
#include "shell/test_harness.h"

namespace zorva_test {
namespace {

using ::testing::ElementsAre;

// Draws the list over a probe menu on the headless engine, checks the texts of one frame, and
// sends input events to see which of them close the list. Open pushes the menu and then the list
// and clears the log, so what the log holds afterwards comes from the frame under test. Rows are
// stored before Open, because the list keeps its own copy of the table until it is entered again.
class HighScoresTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartEngine();
    font = std::make_unique<hgeFont>(ZORVA_BUILD_DIR "/Info/fonts/kosmos.otf", 40);
    ASSERT_TRUE(font->IsValid());
  }
  void TearDown() override {
    while (GameState* state = StateManager::Instance().Pop()) delete state;
    // Only after the screens are gone, as the list was given a raw pointer to this font.
    font.reset();
    ShellTest::TearDown();
  }
  // The menu below is a probe; the list goes on top of it.
  void Open() {
    StateManager::Instance().Push(new Probe("M", log));
    StateManager::Instance().Push(new HighScoresState(font.get()));
    log.clear();
  }
  void Store(int row, const char* name, int value) {
    const std::string key = std::to_string(row);
    hge->Ini_SetString("High_Scores_Names", key.c_str(), name);
    hge->Ini_SetInt("High_Scores_Points", key.c_str(), value);
  }
  std::unique_ptr<hgeFont> font;
};

TEST_F(HighScoresTest, DrawsTheRowsLiterallyUnderTheYellowTitle) {
  Store(1, "a very long handle indeed", 1234);
  Store(2, "100%s%d%n", 0);
  Store(3, "", -5);
  Open();
  // Green at scale 1 matches nothing the screen should draw, so the colours and scales checked
  // below must have been set by the screen itself.
  font->SetColor(0xFF00FF00);
  font->SetScale(1.0f);
  hgeHeadless::StepFrame();

  // Rows are one line of 0.75-scale text apart, so row 3 starts at 260 plus twice this.
  const float line = font->GetHeight() * 0.75f;
  struct Row {
    const char* name;
    const char* points;
  };
  const Row rows[] = {{"a very long handle indeed", "1234"}, {"100%s%d%n", "0"}, {"", "-5"}};
  // Each row gives two texts, the name and then the points, and the title comes last: 3 * 2 + 1 =
  // 7. An empty name still counts as a text; if it were skipped, the indexes below would shift.
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 7u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& name = texts[2 * i];
    const auto& points = texts[2 * i + 1];
    EXPECT_EQ(name.text, rows[i].name);
    EXPECT_EQ(name.x, 375.0f);
    EXPECT_FLOAT_EQ(name.y, 260.0f + float(i) * line);
    EXPECT_EQ(name.align, HGETEXT_RIGHT);
    EXPECT_EQ(name.color, 0xFFFF0000u);
    EXPECT_EQ(name.scale, 0.75f);
    EXPECT_EQ(points.text, rows[i].points);
    EXPECT_EQ(points.x, 425.0f);
    EXPECT_FLOAT_EQ(points.y, name.y);
    EXPECT_EQ(points.align, HGETEXT_LEFT);
    EXPECT_EQ(points.color, 0xFFFF0000u);
    EXPECT_EQ(points.scale, 0.75f);
  }
  EXPECT_EQ(texts[6].text, "High Scores");
  EXPECT_EQ(texts[6].x, 400.0f);
  EXPECT_EQ(texts[6].y, 210.0f);
  EXPECT_EQ(texts[6].align, HGETEXT_CENTER);
  EXPECT_EQ(texts[6].color, 0xFFF8F806u);
  EXPECT_EQ(texts[6].scale, 1.5f);
  // The shared font is left as the title needed it.
  EXPECT_EQ(font->GetColor(), 0xFFF8F806u);
  EXPECT_EQ(font->GetScale(), 1.5f);
}

TEST_F(HighScoresTest, WithoutAStoredTableShowsErrorAndZero) {
  Open();
  hgeHeadless::StepFrame();
  const auto errors = Texts("ERROR");
  const auto zeros = Texts("0");
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(zeros.size(), 3u);
}

TEST_F(HighScoresTest, EachVisitReloadsTheTable) {
  Store(1, "old", 10);
  Open();
  EXPECT_EQ(dynamic_cast<HighScoresState*>(StateManager::Instance().Top())->BestName(0), "old");
  Store(1, "new", 20);
  auto* list = dynamic_cast<HighScoresState*>(StateManager::Instance().Top());
  // Called directly to stand for a second visit: the same object must replace its copy of the old
  // row.
  list->Enter();
  EXPECT_EQ(list->BestName(0), "new");
  EXPECT_EQ(list->BestPoints(0), 20);
}

TEST_F(HighScoresTest, OnlyAFreshKeyPressClosesTheListAndEntersTheMenu) {
  struct Case {
    const char* what;
    hgeInputEvent event;
    bool closes;
  };
  const Case cases[] = {
      {"key-up", KeyEvent(INPUT_KEYUP, HGEK_A), false},
      {"auto-repeat", KeyEvent(INPUT_KEYDOWN, HGEK_SPACE, HGEINP_REPEAT), false},
      {"mouse click", KeyEvent(INPUT_MBUTTONDOWN, HGEK_LBUTTON), false},
      {"mouse move", KeyEvent(INPUT_MOUSEMOVE, 0), false},
      {"fresh key-down", KeyEvent(INPUT_KEYDOWN, HGEK_A, 0, 'a'), true},
      {"fresh key-down with Shift", KeyEvent(INPUT_KEYDOWN, HGEK_B, HGEINP_SHIFT, 'B'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    // The event type and the repeat flag decide, not the key code: a click carries a key code too
    // but has its own type, and Shift does not stop a fresh press.
    hgeHeadless::QueueEvent(c.event);
    hgeHeadless::StepFrame();
    if (c.closes) {
      // Popped in the event handler: the menu is entered and updated at once.
      EXPECT_THAT(log, ElementsAre("M.Enter(on top)", "M.Update", "M.Render"));
    } else {
      EXPECT_NE(dynamic_cast<HighScoresState*>(StateManager::Instance().Top()), nullptr);
      // The probe under the list is neither updated nor drawn while the list stays on top.
      EXPECT_TRUE(log.empty());
    }
    while (GameState* state = StateManager::Instance().Pop()) delete state;
  }
}

}  // namespace
}  // namespace zorva_test
