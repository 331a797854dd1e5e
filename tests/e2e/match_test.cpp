// A whole match as a player sees it: the field, the music, the computer's
// four goals, the handle typed into a fresh table, the "Play Again" dialog,
// the high-scores list and the INI file that keeps the handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace e2e {
namespace {

// Black, or yellow, white or red text blended with black at its edges.
bool OnPanelPalette(Rgb p) {
  int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
  if (hi <= 40) return true;
  bool grey = hi - lo <= 24;
  bool red = p.g <= p.r / 4 + 12 && p.b <= p.r / 4 + 12;
  bool yellow = std::abs(p.r - p.g) <= 24 && p.b <= p.r / 3 + 12;
  return grey || red || yellow;
}

// Width of the handle's red text on the entry panel; 0 when it is empty.
int HandleWidth(const Image& shot) {
  std::vector<TextLine> lines = RedLines(shot, {200, 345, 600, 450});
  return lines.empty() ? 0 : lines.back().right - lines.back().left + 1;
}

// The handle's width once two pictures in a row agree on it.
int SettledHandleWidth(Game& game, Image* shot) {
  int last = -1;
  WaitForShot(game, "handle-typing", shot, [&](const Image& i) {
    const int w = HandleWidth(i);
    const bool same = w == last;
    last = w;
    return same;
  }, 3.0, 0.2);
  return last;
}

// Types text under Wine: Wine (8.0) takes an accented letter only from
// xdotool's spare keycode, which is mapped back right after the press, and
// now and then drops it. Each such letter goes on its own, and one that the
// handle's picture does not show is typed again, as a player would.
void TypeUnderWine(Game& game, const std::string& text) {
  Image shot;
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
    if (end > i) {
      ASSERT_TRUE(game.Type(text.substr(i, end - i)));
      i = end;
      continue;
    }
    while (end < text.size() && (end == i || (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)) ++end;
    const std::string letter = text.substr(i, end - i);
    i = end;
    const int before = SettledHandleWidth(game, &shot);
    bool grew = false;
    for (int attempt = 0; attempt < 5 && !grew; ++attempt) {
      if (attempt > 0) std::printf("\"%s\" was lost; typing it again (%d of 4)\n", letter.c_str(), attempt);
      ASSERT_TRUE(game.Type(letter));
      grew = WaitForShot(game, "handle-typing", &shot, [&](const Image& img) { return HandleWidth(img) > before; },
                         1.5, 0.2);
    }
    ASSERT_TRUE(grew) << "\"" << letter << "\" was lost five times";
  }
}

// Also against the Windows game under Wine (windows_e2e).
TEST(Match, ComputerWinsHandleIsStoredAndListed) {
  Session s("Match.ComputerWinsHandleIsStoredAndListed");
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(WaitForMenu(game, &shot));
  SleepSeconds(1.2);
  ASSERT_TRUE(game.Press("Return"));  // "Play" has the focus

  // The match opens one second later, when the buttons have faded out.
  ASSERT_TRUE(WaitForShot(game, "match", &shot, [](const Image& i) {
    return BackgroundPixels(i, {0, 50, 800, 550}) > 300000;
  }, 6.0)) << "no match screen";
  const double matchStart = NowSeconds();
  const double musicFrom = game.AudioSeconds();
  ExpectMatchScreen(shot);
  EXPECT_EQ(GoalMarks(shot, false), 0);
  EXPECT_EQ(GoalMarks(shot, true), 0);

  // The human does nothing; the computer scores four goals, and a fresh
  // table takes any score, so the handle entry follows. The computer's
  // paddle steers at a fixed speed and folds its aim at one rail only, so a
  // fast puck now and then gets past it: the idle human may score, not win.
  int rightGoals = 0, leftGoals = 0;
  std::vector<double> goalTimes;
  bool entry = false;
  while (!entry && NowSeconds() - matchStart < 240.0) {
    SleepSeconds(0.5);
    ASSERT_TRUE(game.Shot("rally", &shot));
    entry = ShowsHandleEntry(shot);
    int goals = GoalMarks(shot, true);
    if (goals > rightGoals) {
      goalTimes.push_back(NowSeconds() - matchStart);
      rightGoals = goals;
    }
    const int humanGoals = GoalMarks(shot, false);
    ASSERT_GE(humanGoals, leftGoals) << "a goal mark went away";
    ASSERT_LT(humanGoals, 4) << "the idle human won";
    leftGoals = humanGoals;
  }
  for (double t : goalTimes) std::printf("computer's goal seen %.1f s into the match\n", t);
  std::printf("handle entry %.1f s into the match, the human's goals %d\n", NowSeconds() - matchStart, leftGoals);
  ASSERT_TRUE(entry) << "no handle entry within 240 s";
  ASSERT_TRUE(game.Shot("handle-entry", &shot));
  EXPECT_EQ(GoalMarks(shot, true), 4);
  EXPECT_EQ(GoalMarks(shot, false), leftGoals);
  // The panel over the background: "High Score", the score in red, "Enter
  // Your Handle" in white, the default handle in red.
  EXPECT_EQ(shot.Count({200, 150, 600, 450}, [](Rgb p) { return !OnPanelPalette(p); }), 0)
      << "the panel shows more than yellow, white and red text on black";
  EXPECT_GT(shot.Count({200, 205, 600, 270}, IsRed), 150) << "no score";
  EXPECT_GT(shot.Count({200, 305, 600, 345}, IsWhite), 300) << "no \"Enter Your Handle\"";
  EXPECT_GT(shot.Count({200, 345, 600, 410}, IsRed), 300) << "no handle";

  // The match music played under all this.
  {
    Recording rec;
    ASSERT_TRUE(rec.Load(game.WavPath()));
    EXPECT_GT(rec.Rms(musicFrom, musicFrom + 3.0), 0.01) << "the match is silent";
  }

  // Clear "Tavorin", type a handle with characters that matter to an INI
  // file and to a format string, and two beyond ASCII, which the game keeps
  // as their Latin-1 bytes; the eleventh character is refused.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(game.Press("BackSpace", 0.04));
  SleepSeconds(0.3);
  ASSERT_TRUE(game.Shot("handle-cleared", &shot));
  EXPECT_EQ(shot.Count({200, 345, 600, 410}, IsRed), 0) << "Backspace did not clear the handle";
  const std::string handle = "\xc3\xa9" "b %=;[]\xc3\xb1Y";  // "éb %=;[]ñY", as typed (UTF-8)
  const std::string stored = "\xe9" "b %=;[]\xf1Y";          // the same in Latin-1
  // The Linux game is typed to while it is stopped: the keys wait at the X
  // server, so a key whose character is gone by the time the game reads it
  // is lost every time, not only on a loaded machine.
  if (WindowsGameFromEnvironment().empty()) {
    ASSERT_TRUE(game.Stall(true));
    const bool sent = game.Type(handle + "Q");
    ASSERT_TRUE(game.Stall(false));
    ASSERT_TRUE(sent);
  } else {
    TypeUnderWine(game, handle + "Q");
    if (HasFatalFailure()) return;
  }
  SleepSeconds(0.3);
  ASSERT_TRUE(game.Shot("handle-typed", &shot));
  std::vector<TextLine> typed = RedLines(shot, {200, 345, 600, 450});
  ASSERT_EQ(typed.size(), 1u);
  ASSERT_TRUE(game.Press("Return"));

  // The "Play Again" dialog, the handle and the score above it.
  ASSERT_TRUE(WaitForShot(game, "dialog", &shot, ShowsDialog, 4.0)) << "no \"Play Again\" dialog";
  EXPECT_GT(shot.Count({200, 240, 379, 290}, [](Rgb p) { return !IsBlack(p); }), 100) << "no handle left of x 378";
  EXPECT_GT(shot.Count({420, 240, 600, 290}, [](Rgb p) { return !IsBlack(p); }), 100) << "no score right of x 420";
  EXPECT_EQ(GoalMarks(shot, true), 4);

  // The table is stored as typed, before "No" is chosen.
  const std::string ini = ReadFile(game.IniPath());
  EXPECT_EQ(IniValue(ini, "High_Scores_Names", "1"), stored) << ini;
  EXPECT_EQ(IniValue(ini, "High_Scores_Names", "2"), "ERROR") << ini;
  EXPECT_EQ(IniValue(ini, "High_Scores_Names", "3"), "ERROR") << ini;
  EXPECT_EQ(IniValue(ini, "High_Scores_Points", "2"), "0") << ini;
  std::optional<std::string> points = IniValue(ini, "High_Scores_Points", "1");
  ASSERT_TRUE(points.has_value()) << ini;
  EXPECT_GE(std::stoi(*points), 0);

  // "No": Right moves the focus to it, Enter chooses; back to the menu.
  SleepSeconds(1.2);  // the buttons fade in first
  ASSERT_TRUE(game.Press("Right"));
  SleepSeconds(0.2);
  ASSERT_TRUE(game.Press("Return"));
  ASSERT_TRUE(WaitForMenu(game, &shot, 6.0)) << "\"No\" did not lead back to the title menu";
  ExpectTitleMenu(shot);

  // "High Scores" lists the handle on row 1 and two "ERROR" rows below.
  ASSERT_TRUE(OpenHighScores(game, &shot)) << "no high-scores screen";
  std::vector<TextLine> names = RedLines(shot, {0, 250, 400, 600});
  ASSERT_EQ(names.size(), 3u) << "three rows of names";
  for (const TextLine& l : names) EXPECT_NEAR(l.right, 375, 3) << "names end at x 375";
  // Row 1 is the typed handle, drawn literally: its width against "ERROR"
  // is the one the font gives the two texts.
  double shown = double(names[0].right - names[0].left + 1) / (names[1].right - names[1].left + 1);
  double expected = double(InkWidth(handle)) / InkWidth("ERROR");
  EXPECT_NEAR(shown, expected, 0.06 * expected) << "row 1 does not show \"" << handle << "\"";
  EXPECT_EQ(names[1].right - names[1].left, names[2].right - names[2].left) << "rows 2 and 3 both read ERROR";

  // Any key returns to the menu, Escape ends the game.
  ASSERT_TRUE(game.Press("x"));
  ASSERT_TRUE(WaitForMenu(game, &shot, 4.0));
  ASSERT_TRUE(game.Press("Escape", 0.1));
  std::optional<int> code = game.WaitExit(5.0);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(ReadFile(game.IniPath()), ini) << "leaving the high scores rewrote the table";
}

TEST(Match, EscapeInARallyEndsAtOnceAndKeepsTheTable) {
  // A stored table in a hand-written file: comments and spacing that a
  // rewrite would not keep.
  const std::string ini =
      "; kept by hand\n[High_Scores_Names]\n1 = Vell\n2=Ossa\n3=Mirk\n\n"
      "[High_Scores_Points]\n1=90000\n2=45000\n3=100\n";
  GameOptions options;
  options.ini = ini;
  Session s("Match.EscapeInARallyEndsAtOnceAndKeepsTheTable", options);
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(StartMatch(game, &shot)) << "no match screen";
  ASSERT_TRUE(WaitForRally(game, &shot)) << "the rally did not start";
  // The game ends without another screen or question: it exits while the
  // key is still held. The bound is generous, as the other exits' are: a
  // loaded machine slows the shutdown (its sounds glide out, the device
  // closes), not whether it comes.
  ASSERT_TRUE(game.KeyDown("Escape"));
  const double pressed = NowSeconds();
  std::optional<int> code = game.WaitExit(10.0);
  std::printf("the game exited %.0f ms after Escape went down\n", (NowSeconds() - pressed) * 1000);
  game.KeyUp("Escape");
  ASSERT_TRUE(code.has_value()) << "Escape did not end the game";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(ReadFile(game.IniPath()), ini);
}

TEST(Match, ATableSavedByATextEditorListsItsNamesAsTyped) {
  // As a Windows editor saves it: a byte-order mark, CRLF lines, UTF-8.
  GameOptions options;
  options.ini =
      "\xEF\xBB\xBF[High_Scores_Names]\r\n1=Zo\xC3\xAB\r\n2=ERROR\r\n3=ERROR\r\n\r\n"
      "[High_Scores_Points]\r\n1=9000\r\n2=800\r\n3=70\r\n";
  Session s("Match.ATableSavedByATextEditorListsItsNamesAsTyped", options);
  ASSERT_TRUE(s.Ready()) << s.Error();
  Game& game = s.game();
  Image shot;
  ASSERT_TRUE(WaitForMenu(game, &shot)) << "no title menu; see " << game.Artifacts();
  ASSERT_TRUE(OpenHighScores(game, &shot)) << "no high-scores screen";
  std::vector<TextLine> names = RedLines(shot, {0, 250, 400, 600});
  ASSERT_EQ(names.size(), 3u) << "three rows of names";
  // Row 1 reads "Zo\u00EB" (not "ERROR", not "Zo\u00C3\u00AB"): its width
  // against row 2's "ERROR" is the one the font gives the two texts.
  const double shown = double(names[0].right - names[0].left + 1) / (names[1].right - names[1].left + 1);
  const double expected = double(InkWidth("Zo\xC3\xAB")) / InkWidth("ERROR");
  EXPECT_NEAR(shown, expected, 0.06 * expected) << "row 1 does not show the name as typed";
}

}  // namespace
}  // namespace e2e
