// The end of a match: handle typing and storing, the "Play Again" dialog's
// drawing, "Yes" (play again on the same screen) and "No" (back to the
// screen below).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/match_harness.h"
#include "scores/best_table.h"

namespace {

using hgeHeadless::DrawCall;
using match_test::Down;
using match_test::Frames;
using match_test::MatchTest;
using match_test::Repeat;
using match_test::SoundsOf;
using match_test::Up;

// The key code is HGEK_A for any character, as these tests go by the character alone. The cast
// keeps Latin-1 letters positive: where char is signed, 0xE9 would otherwise be passed as -23.
hgeInputEvent Char(char c, bool repeat = false) {
  return repeat ? Repeat(HGEK_A, static_cast<unsigned char>(c)) : Down(HGEK_A, static_cast<unsigned char>(c));
}

class DialogTest : public MatchTest {
 protected:
  // Draws the match in a scene of its own and runs no frame, so fades and phases stay where the
  // test left them. The text calls are copied out; LastFrameDraws() still holds the whole picture
  // afterwards, which HandleEntryPanel uses to count blocks.
  std::vector<DrawCall> DrawTexts() {
    EXPECT_TRUE(hge->Gfx_BeginScene(0));
    match->Render();
    hge->Gfx_EndScene();
    std::vector<DrawCall> texts;
    for (const DrawCall& d : hgeHeadless::LastFrameDraws())
      if (d.kind == DrawCall::Text) texts.push_back(d);
    return texts;
  }
  // Matches the whole string, so "0" is not found inside "23450", and returns the first hit in
  // drawing order or null. The pointer leads into the vector passed in and dies when that vector
  // is assigned again.
  static const DrawCall* Find(const std::vector<DrawCall>& texts, const std::string& text) {
    for (const DrawCall& d : texts)
      if (d.text == text) return &d;
    return nullptr;
  }
  // Reads the disk and not the engine's INI calls, so it shows what really reached the file. Each
  // Data.txt at any depth under the write directory is joined; with none the result is empty.
  std::string IniText() {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(writeDir.path())) {
      if (entry.is_regular_file() && entry.path().filename() == "Data.txt")
        all += zorva_testing::ReadFile(entry.path().string());
    }
    return all;
  }
};

TEST_F(DialogTest, HandleEditing) {
  // The handle holds at most 10 characters. "Tavorin" has 7, so a, b and c fit and d is dropped.
  // In the last case x is refused at 10, the backspace removes the 9, and y takes its place.
  struct Case {
    const char* what;
    const char* start;
    std::vector<hgeInputEvent> events;
    const char* expect;
  } cases[] = {
      {"backspace", "Tavorin", {Down(HGEK_BACKSPACE, 8)}, "Tavori"},
      {"backspace on empty", "", {Down(HGEK_BACKSPACE, 8)}, ""},
      {"held backspace deletes one", "Tavorin", {Down(HGEK_BACKSPACE, 8), Repeat(HGEK_BACKSPACE, 8),
                                                 Repeat(HGEK_BACKSPACE, 8), Up(HGEK_BACKSPACE, 8)}, "Tavori"},
      {"three more fit", "Tavorin", {Char('J'), Char('o'), Char('3')}, "TavorinJo3"},
      {"the 11th is refused", "Tavorin", {Char('a'), Char('b'), Char('c'), Char('d')}, "Tavorinabc"},
      {"a held key types once", "", {Char('x'), Char('x', true), Char('x', true), Up(HGEK_A, 'x')}, "x"},
      {"keys without a character", "Ab", {Down(HGEK_LEFT), Down(HGEK_F2), Down(HGEK_SHIFT)}, "Ab"},
      {"releases type nothing", "Ab", {Up(HGEK_A, 'q')}, "Ab"},
      {"space and punctuation", "", {Char(' '), Char('%'), Char('d'), Char('!')}, " %d!"},
      {"after a backspace there is room", "0123456789", {Char('x'), Down(HGEK_BACKSPACE, 8), Char('y')},
       "012345678y"},
  };
  for (const auto& c : cases) {
    match->SetPhase(MatchPhase::HandleEntry);
    match->handle = c.start;
    for (const hgeInputEvent& event : c.events) Send(event);
    EXPECT_EQ(match->handle, c.expect) << c.what;
    // The phase is checked as well, since a key that ended the entry could still leave the right
    // text behind.
    EXPECT_EQ(match->phase, MatchPhase::HandleEntry) << c.what;
  }
}

// Letters the keyboard types beyond ASCII arrive as their Latin-1 byte
// (é 0xE9, ö 0xF6, ñ 0xF1, ß 0xDF): they join the handle, are drawn with
// their own glyphs, and a fresh engine reads them back from the file.
TEST_F(DialogTest, LatinOneLettersAreTypedDrawnAndStoredAsTyped) {
  match->leftPlayer->SetGoals(4);
  match->leftPlayer->SetScore(700);
  // The stored handle goes into the row found here. 700 points take the first row, which is why
  // the end of the test looks at names[0] and points[0].
  ASSERT_TRUE(RankPoints(700, match->bestPoints, match->highScoreSlot));
  match->SetPhase(MatchPhase::HandleEntry);
  match->handle.clear();
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
  // and the letter e is one. The text is 9 bytes long, so it fits the limit of 10.
  const std::string typed = "oJ\xF6s\xE9 \xDF" "e\xF1";  // "oJösé ßeñ"
  for (char c : typed) Send(Char(c));
  ASSERT_EQ(match->handle, typed);

  // Each accented letter is its own glyph, reaching higher than the plain
  // letter under it (the accent; ß rises to the ascender).
  hgeHeadless::StepFrame();
  const auto& draws = hgeHeadless::LastFrameDraws();
  std::vector<DrawCall> glyphs;
  // The text call is logged just before the quads of its letters, so the run of quads that share
  // the first one's texture is exactly this string.
  for (std::size_t i = 0; i < draws.size(); ++i) {
    if (draws[i].kind != DrawCall::Text || draws[i].text != typed) continue;
    // Its glyphs follow, all from the font's atlas; the walls come next.
    for (std::size_t j = i + 1; j < draws.size() && draws[j].kind == DrawCall::Quad && draws[j].tex == draws[i + 1].tex;
         ++j)
      glyphs.push_back(draws[j]);
  }
  ASSERT_EQ(glyphs.size(), 8u) << "one quad per letter, none for the space";
  // The indices count quads, and the space has none: o 0, J 1, ö 2, s 3, é 4, ß 5, e 6, ñ 7. No
  // plain n is typed, so ñ is held against e, which is as low.
  const struct {
    std::size_t accented, plain;
  } pairs[] = {{2, 0}, {4, 6}, {5, 3}, {7, 6}};  // ö-o, é-e, ß-s, ñ-e
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.accented);
    // y grows downwards, so the smaller value is the higher top edge.
    EXPECT_LT(glyphs[p.accented].y, glyphs[p.plain].y);
    // Folds both atlas coordinates into one number, so a single comparison shows that the two
    // glyphs come from different places.
    EXPECT_NE(glyphs[p.accented].tx * 10000 + glyphs[p.accented].ty, glyphs[p.plain].tx * 10000 + glyphs[p.plain].ty);
  }

  Send(Down(HGEK_ENTER, 13));
  ASSERT_EQ(match->phase, MatchPhase::MatchWon);
  while (GameState* state = StateManager::Instance().Pop()) delete state;
  // The match was on the stack just emptied and deleted, so the pointer must not outlive it. The
  // full engine restart that follows leaves the file as the only source for the table.
  match = nullptr;
  ShutdownEngine();
  hgeHeadless::Disable();
  StartEngine();
  std::string names[3];
  std::int32_t points[3] = {};
  LoadBestTable(hge, names, points);
  EXPECT_EQ(names[0], typed);
  EXPECT_EQ(points[0], 700);
}

TEST_F(DialogTest, EnterStoresTheHandleAndOpensTheDialog) {
  struct Case {
    int rightGoals;
    MatchPhase next;
    const char* sound;
  } cases[] = {{4, MatchPhase::MatchLost, "Disappointed"}, {2, MatchPhase::MatchWon, "Cheer"}};
  // Both cases share one match and one file, so the table is written anew each time; the first
  // case has already pushed Quill out of it.
  for (const Case& c : cases) {
    // A stored table, then a score of 26000 ranked into row 2.
    const char* names[] = {"Vex", "Orrin", "Quill"};
    const int points[] = {40000, 25000, 9000};
    for (int r = 0; r < 3; ++r) {
      const std::string key = std::to_string(r + 1);
      hge->Ini_SetString("High_Scores_Names", key.c_str(), names[r]);
      hge->Ini_SetInt("High_Scores_Points", key.c_str(), points[r]);
    }
    // Enter comes after the table is written and before the goals and score are set, so the match
    // starts from the stored rows and a fresh handle. Otherwise the second case would begin with
    // "Tavorin%s" and end with "Tavorin%s%s".
    match->Enter();
    match->rightPlayer->SetGoals(c.rightGoals);
    match->leftPlayer->SetScore(26000);
    // 26000 lies between 40000 and 25000, so it takes row 2, Orrin moves down to row 3 and Quill
    // drops out.
    ASSERT_TRUE(RankPoints(26000, match->bestPoints, match->highScoreSlot));
    match->SetPhase(MatchPhase::HandleEntry);
    // A printf directive as part of the handle: it must be stored as plain text and never be used
    // as a format.
    for (char ch : std::string("%s")) Send(Char(ch));
    // Cleared after the typing, so that the count below holds only what Enter itself plays.
    hgeHeadless::ClearSounds();
    Send(Down(HGEK_ENTER, 13));
    EXPECT_EQ(match->phase, c.next);
    EXPECT_EQ(SoundsOf(c.next == MatchPhase::MatchLost ? "Effect_PlayEx" : "Effect_Play", Effect(c.sound)).size(),
              1u);
    const char* expectNames[] = {"Vex", "Tavorin%s", "Orrin"};
    const int expectPoints[] = {40000, 26000, 25000};
    for (int r = 0; r < 3; ++r) {
      const std::string key = std::to_string(r + 1);
      EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", key.c_str(), "?"), expectNames[r]);
      EXPECT_EQ(hge->Ini_GetInt("High_Scores_Points", key.c_str(), -1), expectPoints[r]);
    }
    EXPECT_NE(IniText().find("Tavorin%s"), std::string::npos) << "written to the file";
  }
}

TEST_F(DialogTest, RepeatedEnterDoesNotStore) {
  match->SetPhase(MatchPhase::HandleEntry);
  Send(Repeat(HGEK_ENTER, 13));
  Send(Up(HGEK_ENTER, 13));
  EXPECT_EQ(match->phase, MatchPhase::HandleEntry);
  EXPECT_EQ(match->handle, "Tavorin");
  // The default comes back, so no name was written under this key at all.
  EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "1", "none"), "none");
}

// Enter held down to confirm the handle: the press stores it and opens the
// dialog; the auto-repeats that follow, after the buttons have faded in,
// choose neither "Yes" nor "No".
TEST_F(DialogTest, EnterHeldAfterTheHandleChoosesNoButton) {
  match->leftPlayer->SetGoals(4);
  ASSERT_TRUE(RankPoints(500, match->bestPoints, match->highScoreSlot));
  match->SetPhase(MatchPhase::HandleEntry);
  hgeHeadless::KeyDown(HGEK_ENTER, 13);
  Frames(1);
  ASSERT_EQ(match->phase, MatchPhase::MatchWon);
  // 100 repeats spread over 300 frames, running far beyond the 110 frames after which other tests
  // press the buttons.
  for (int frame = 0; frame < 300; ++frame) {
    if (frame % 3 == 0) hgeHeadless::KeyDown(HGEK_ENTER, 13, true);
    Frames(1);
  }
  hgeHeadless::KeyUp(HGEK_ENTER);
  Frames(1);
  EXPECT_EQ(match->phase, MatchPhase::MatchWon);
  EXPECT_EQ(match->dialogChoice, 0);
  EXPECT_EQ(match->dialogGui->GetFocus(), 1);
  // The counter-check: without it the test would also pass if the dialog ignored every key.
  hgeHeadless::KeyDown(HGEK_SPACE, ' ');
  Frames(1);
  EXPECT_EQ(match->dialogChoice, 1) << "a fresh press chooses";
}

TEST_F(DialogTest, HandleEntryPanel) {
  match->SetPhase(MatchPhase::HandleEntry);
  match->leftPlayer->SetScore(23450);
  match->handle = "50%d";
  const auto texts = DrawTexts();
  struct Expect {
    const char* text;
    float x, y;
    DWORD colour;
    float scale;
  } expects[] = {
      {"High Score", 400, 170, 0xFFF8F806, 1.0f},
      {"Enter Your Handle", 400, 310, 0xFFFFFFFF, 1.0f},
      {"23450", 400, 210, 0xFFFF0000, 1.35f},
      {"50%d", 400, 350, 0xFFFF0000, 1.35f},
  };
  // An exact count, so a stray fifth text fails too.
  ASSERT_EQ(texts.size(), 4u);
  for (const Expect& e : expects) {
    const DrawCall* d = Find(texts, e.text);
    ASSERT_NE(d, nullptr) << e.text;
    EXPECT_EQ(std::make_pair(d->x, d->y), std::make_pair(e.x, e.y)) << e.text;
    EXPECT_EQ(d->align, HGETEXT_CENTER) << e.text;
    EXPECT_EQ(d->color, e.colour) << e.text;
    EXPECT_FLOAT_EQ(d->scale, e.scale) << e.text;
  }
  // The panel: 600 black blocks over (200, 150) - (600, 450).
  int blocks = 0;
  // No frame has run since DrawTexts, so this is still the picture it drew. Only black quads lying
  // wholly inside the panel count.
  for (const DrawCall& d : hgeHeadless::LastFrameDraws())
    blocks += d.kind == DrawCall::Quad && d.color == 0xFF000000 && d.x >= 200 && d.x + d.w <= 600 && d.y >= 150 &&
              d.y + d.h <= 450;
  EXPECT_EQ(blocks, 600);
}

TEST_F(DialogTest, DialogShowsHandleScoreAndPlayAgain) {
  match->leftPlayer->SetScore(0);
  match->handle = "Ra%n";
  match->SetPhase(MatchPhase::MatchLost);
  Frames(120);  // the buttons have faded in; "Yes" has the focus
  auto texts = DrawTexts();
  const DrawCall* handle = Find(texts, "Ra%n");
  const DrawCall* score = Find(texts, "0");
  const DrawCall* again = Find(texts, "Play Again");
  const DrawCall* yes = Find(texts, "Yes");
  const DrawCall* no = Find(texts, "No");
  // Guards the pointers used below, since Find gives null for a text that was not drawn.
  ASSERT_TRUE(handle && score && again && yes && no);
  EXPECT_EQ(std::make_pair(handle->x, handle->y), std::make_pair(378.0f, 250.0f));
  EXPECT_EQ(handle->align, HGETEXT_RIGHT);
  EXPECT_EQ(std::make_pair(score->x, score->y), std::make_pair(420.0f, 250.0f));
  EXPECT_EQ(score->align, HGETEXT_LEFT);
  EXPECT_EQ(std::make_pair(again->x, again->y), std::make_pair(400.0f, 295.0f));
  EXPECT_EQ(again->align, HGETEXT_CENTER);
  EXPECT_EQ(again->color, 0xFFFFFFFFu);
  EXPECT_EQ(handle->color, no->color) << "the handle takes the colour of the No button";
  EXPECT_EQ(yes->y, 325.0f);
  EXPECT_EQ(no->y, 325.0f);
  // Widths as the font measured them when the buttons were built (the
  // dialog has since changed the shared font's tracking).
  hgeResourceManager fresh("Info\\resources.txt");
  hgeFont* asBuilt = fresh.GetFont("Planet_Kosmos");
  ASSERT_NE(asBuilt, nullptr);
  // A button's x is the centre of its label, so half the width leads to its edge. The two labels
  // keep 10 pixels each side of the middle at 400.
  EXPECT_FLOAT_EQ(yes->x + asBuilt->GetStringWidth("Yes") / 2, 390.0f) << "Yes ends at 390";
  EXPECT_FLOAT_EQ(no->x - asBuilt->GetStringWidth("No") / 2, 410.0f) << "No starts at 410";
  EXPECT_FLOAT_EQ(match->textFont->GetTracking(), 1.0f);

  // Right moves the focus to "No": handle and score turn red.
  hgeHeadless::KeyDown(HGEK_RIGHT);
  Frames(1);
  hgeHeadless::KeyUp(HGEK_RIGHT);
  Frames(1);
  ASSERT_EQ(match->dialogGui->GetFocus(), 2);
  // The assignment invalidates handle, score and the other pointers from the first drawing, so
  // each text is looked up again.
  texts = DrawTexts();
  EXPECT_EQ(Find(texts, "Ra%n")->color, 0xFFFF0000u);
  EXPECT_EQ(Find(texts, "0")->color, 0xFFFF0000u);
  EXPECT_EQ(Find(texts, "Play Again")->color, 0xFFFFFFFFu);
}

TEST_F(DialogTest, YesPlaysAgainOnTheSameScreen) {
  match->leftPlayer->SetGoals(4);
  match->leftPlayer->SetScore(21000);
  match->handle = "Zed";
  match->SetPhase(MatchPhase::MatchWon);
  Frames(110);
  const HCHANNEL oldMusic = match->musicChannel;
  hgeHeadless::KeyDown(HGEK_ENTER, 13);
  Frames(1);
  hgeHeadless::KeyUp(HGEK_ENTER);
  EXPECT_EQ(match->dialogChoice, 1);
  EXPECT_EQ(match->dialogGui->GetFocus(), 0) << "the leave dropped the focus";
  // The choice is recorded at once, but the phase changes only after the buttons have faded out;
  // 50 frames fall within that fade.
  Frames(50);
  EXPECT_EQ(match->phase, MatchPhase::MatchWon) << "still fading out";
  int frames = 0;
  // Waits for the change and not for a fixed time, so the checks see the new match in its first
  // frame. The bound turns a dialog that never closes into a failure and not a hang.
  while (match->phase == MatchPhase::MatchWon && frames < 200) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(match->phase, MatchPhase::Serve);
  // The same object is still on top: playing again resets this state and pushes no new one.
  EXPECT_EQ(StateManager::Instance().Top(), match);
  EXPECT_EQ(match->leftPlayer->GetGoals(), 0);
  EXPECT_EQ(match->leftPlayer->GetScore(), 0);
  EXPECT_EQ(match->handle, "Tavorin");
  EXPECT_NE(match->musicChannel, oldMusic);
}

// The screen below the match, noting when it is entered and whether the
// match still exists at that moment.
class Below : public GameState {
 public:
  explicit Below(std::vector<std::string>& log) : log_(log) {}
  void Enter() override { log_.push_back("below.Enter"); }
  void Exit() override {}
  bool Update(float) override { return false; }
  void Render() override {}
  void HandleEvent(const hgeInputEvent*) override {}

 private:
  std::vector<std::string>& log_;
};

class LoggedMatch : public MatchState {
 public:
  explicit LoggedMatch(std::vector<std::string>& log) : log_(log) {}
  // Runs before the MatchState destructor, so the entry marks the start of the deletion.
  ~LoggedMatch() override { log_.push_back("match.deleted"); }
  void Exit() override {
    log_.push_back("match.Exit");
    MatchState::Exit();
  }

 private:
  std::vector<std::string>& log_;
};

TEST_F(DialogTest, NoReturnsToTheScreenBelowBeforeTheMatchIsDeleted) {
  // Replace the fixture's match with one that logs its end.
  while (GameState* state = StateManager::Instance().Pop()) delete state;
  // Both states keep a reference to this local. The screen below is still on the stack when the
  // test ends, so nothing it does after that, such as Exit, may log.
  std::vector<std::string> log;
  auto* below = new Below(log);
  StateManager::Instance().Push(below);
  auto* logged = new LoggedMatch(log);
  StateManager::Instance().Push(logged);
  match = logged;
  // Pushing the screens has already logged an entry; only the order at the end of the match is
  // compared.
  log.clear();

  match->SetPhase(MatchPhase::MatchLost);
  Frames(110);
  hgeHeadless::KeyDown(HGEK_LEFT);  // the focus wraps from "Yes" to "No"
  Frames(1);
  hgeHeadless::KeyUp(HGEK_LEFT);
  Frames(1);
  ASSERT_EQ(match->dialogGui->GetFocus(), 2);
  hgeHeadless::KeyDown(HGEK_SPACE, ' ');
  Frames(1);
  hgeHeadless::KeyUp(HGEK_SPACE);
  Frames(130);
  EXPECT_EQ(StateManager::Instance().Top(), below);
  // The match is deleted last, so the screen below may still rely on it during its own Enter.
  const std::vector<std::string> expected = {"match.Exit", "below.Enter", "match.deleted"};
  EXPECT_EQ(log, expected);
  // The match was deleted on leaving, so the fixture must not keep its address.
  match = nullptr;
}

}  // namespace
