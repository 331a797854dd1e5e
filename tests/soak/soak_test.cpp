// The soak: the whole program (WinMain) on the headless engine for many
// frames with seeded random keys, through the title menu, many matches, the
// handle entry, the dialog and the high-scores screen, and again after every
// Quit or Escape. After each frame it checks the invariants the game lives by:
// - a match changes its phase only through SetPhase, along the transitions
//   of the phase machine: every change comes with its phase's entry action
//   and no entry action comes without a change;
// - every artifact pointer in the match's list is owned (non-null, listed
//   once) and the list is empty where the phase leaves none;
// - the match's steering keys are the state manager's, exchanged exactly
//   while controlsSwapped;
// - the stored best-three table is sorted from the best down, a confirmed
//   handle is stored as typed with the match's table, and the file changes
//   only at a save, however a run ends (Quit, Escape even in the handle
//   entry, the frames used up);
// - after every rally update the puck lies between its rails (y in 66..534)
//   and the paddles between theirs.
// Under the asan preset the run also ends with no leak.
//
// ZORVA_SOAK_FRAMES sets the number of frames (default 20000; CI runs one
// million), ZORVA_SOAK_SEED the seed of the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hge.h"
#include "hge_headless.h"
#include "hgewinapi.h"
#include "ini_store.h"
#include "match/match_state.h"
#include "menus/main_menu_state.h"
#include "scores/best_table.h"
#include "scores/high_scores_state.h"
#include "shell/app.h"
#include "shell/state_manager.h"
#include "support/headless_game.h"
#include "support/read_file.h"
#include "support/scratch_dir.h"

namespace {

int EnvInt(const char* name, int def) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : def;
}

using zorva_testing::ScratchDir;

const char* PhaseName(MatchPhase p) {
  switch (p) {
    case MatchPhase::Serve: return "Serve";
    case MatchPhase::Play: return "Play";
    case MatchPhase::PointScored: return "PointScored";
    case MatchPhase::MatchLost: return "MatchLost";
    case MatchPhase::MatchWon: return "MatchWon";
    case MatchPhase::HandleEntry: return "HandleEntry";
  }
  return "?";
}

bool Allowed(MatchPhase from, MatchPhase to) {
  using P = MatchPhase;
  switch (from) {
    case P::Serve: return to == P::Play;
    case P::Play: return to == P::PointScored || to == P::MatchLost || to == P::MatchWon || to == P::HandleEntry;
    case P::PointScored: return to == P::Serve;
    case P::HandleEntry: return to == P::MatchLost || to == P::MatchWon;
    case P::MatchLost:
    case P::MatchWon: return to == P::Serve;  // "Yes": the match's Enter
  }
  return false;
}

// The entry action that every phase but Play makes audible: its effect.
const std::map<MatchPhase, std::string> kEntrySound = {
    {MatchPhase::Serve, "begin.ogg"},        {MatchPhase::PointScored, "score.ogg"},
    {MatchPhase::MatchLost, "disappointed.ogg"}, {MatchPhase::MatchWon, "cheer.ogg"},
    {MatchPhase::HandleEntry, "gasp.ogg"}};

struct Counts {
  long frames = 0, programRuns = 0, quits = 0, menuFrames = 0, scoresVisits = 0, matches = 0;
  long serves = 0, rallies = 0, points = 0, lost = 0, won = 0, handleEntries = 0, saves = 0;
  long playAgain = 0, backToMenu = 0, artifactsSeen = 0, maxArtifacts = 0, swappedFrames = 0;
  long pausedFrames = 0, keyEvents = 0, focusLosses = 0, tableResets = 0, escapes = 0;
  std::string Summary() const {
    std::ostringstream o;
    o << frames << " frames, " << programRuns << " program runs (" << quits << " quit, " << escapes << " escaped), " << matches
      << " matches, " << serves << " serves, " << rallies << " rallies, " << points << " points, " << lost
      << " lost, " << won << " won, " << handleEntries << " handle entries, " << saves << " saves, " << playAgain
      << " play again, " << backToMenu << " back to the menu, " << scoresVisits << " high-score visits, "
      << artifactsSeen << " artifacts (at most " << maxArtifacts << " at once), " << swappedFrames
      << " frames with swapped keys, " << pausedFrames << " paused frames, " << keyEvents << " key events, "
      << focusLosses << " focus losses, " << tableResets << " table resets";
    return o.str();
  }
};

class Soak {
 public:
  Soak(std::uint32_t seed, std::string dataDir, std::string writeDir)
      : rng_(seed), dataDir_(std::move(dataDir)), writeDir_(std::move(writeDir)) {}

  // One program run: WinMain until Quit or until the frames are used up.
  void RunProgram(long frames) {
    hgeHeadless::Options options;
    options.dataDir = dataDir_;
    options.writeDir = writeDir_;
    options.delta = 0.01f;
    options.frameLimit = static_cast<int>(frames);
    // The engine's clock seeds (each match draws one) come from the soak's
    // own seed, so a run is repeated exactly.
    options.clockSeed = static_cast<std::uint32_t>(rng_() | 1u);
    // The test's own reference keeps the engine (and its records) alive
    // across WinMain's Release, and lets the hook be set before it starts.
    HGE* keep = hgeHeadless::Create(options);
    ASSERT_NE(keep, nullptr);
    zorva_testing::ResetGame();  // as a new process starts
    held_.clear();
    escaped_ = false;
    last_ = {};
    started_ = false;
    hgeHeadless::OnFrame([this](int) { Hook(); });
    ++counts.programRuns;
    WinMain(nullptr, nullptr, nullptr, 0);
    if (started_ && !failed_) CheckFrame();  // the run's last frame
    const long ran = hgeHeadless::FrameCount();
    counts.frames += ran;
    if (StateManager::Instance().IsEmpty()) ++counts.quits;
    if (escaped_) ++counts.escapes;
    // However the run ended (Quit, Escape in any screen, even in the handle
    // entry, or the frames used up), the file holds what the last save wrote.
    if (!failed_ && StoredBytes() != expectedFile_) Fail("the stored table changed without a save");
    // Frames used up: end the way the tests do, popping what is left.
    hgeHeadless::ClearMessageBoxes();
    zorva_testing::StopHeadlessGame(keep);
  }

  bool Failed() const { return failed_; }
  void CheckStoredTable(const char* when) { CheckTable(when); }

  Counts counts;

 private:
  struct Seen {
    GameState* top = nullptr;
    bool match = false;
    MatchPhase phase = MatchPhase::Serve;
  };

  int Roll(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
  // The key mix changes every 2500 frames, so that every screen gets its
  // share: 0 a player who follows the puck, 1 chaos, 2 a visitor of the
  // high scores who lets the computer score and leaves matches, 3 a
  // careless player who pauses, lunges and sets off explosions.
  int Segment() const { return static_cast<int>((hookCalls_ / 2500) % 4); }
  // A match is played by one of the players for all its rallies (chosen
  // when it starts): 0 the one who follows the puck, 2 the visitor, 3 the
  // careless one; chaos does not interrupt the first.
  int matchMix_ = 0;

  void Fail(const std::string& what) {
    if (failed_) return;
    failed_ = true;
    ADD_FAILURE() << "frame " << hookCalls_ << " (program run " << counts.programRuns << "): " << what;
  }

  void Hook() {
    ++hookCalls_;
    if (failed_) {
      // Stop soaking after the first broken invariant: quit at once.
      hgeHeadless::SetFrameLimit(1);
      return;
    }
    if (started_) CheckFrame();
    started_ = true;
    hgeHeadless::ClearSounds();
    if (hookCalls_ % 64 == 0) hgeHeadless::ClearMessageBoxes();
    Input();
  }

  // ------------------------------------------------------------ input

  void Press(int key, int chr = 0, bool repeat = false) {
    hgeHeadless::KeyDown(key, chr, repeat);
    held_.insert(key);
    ++counts.keyEvents;
  }
  void Release(int key) {
    hgeHeadless::KeyUp(key);
    held_.erase(key);
    ++counts.keyEvents;
  }
  void Tap(int key, int chr = 0) {
    if (held_.count(key) != 0) Release(key);
    else Press(key, chr);
  }

  // Any key of the game's keyboard but Escape, pressed, repeated or released.
  void RandomKey() {
    static const int keys[] = {HGEK_UP,  HGEK_DOWN, HGEK_LEFT, HGEK_RIGHT, HGEK_ENTER, HGEK_SPACE,
                               HGEK_PAUSE, HGEK_R,  HGEK_G,    HGEK_B,     HGEK_BACKSPACE, HGEK_F1,
                               HGEK_A,   HGEK_Z,    HGEK_5,    HGEK_HOME};
    if (!held_.empty() && Chance(0.4)) {
      auto it = held_.begin();
      std::advance(it, Roll(static_cast<int>(held_.size())));
      const int key = *it;
      if (Chance(0.5)) Release(key);
      else Press(key, 0, true);
      return;
    }
    if (Chance(0.3)) {
      // A letter, digit or sign with its character, as typed.
      const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 %-_.!?";
      const char c = chars[Roll(sizeof chars - 1)];
      int key = HGEK_SPACE;
      if (c >= 'a' && c <= 'z') key = c - 'a' + 'A';
      else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) key = c;
      Press(key, c);
      return;
    }
    const int key = keys[Roll(sizeof keys / sizeof keys[0])];
    Press(key, key == HGEK_SPACE ? ' ' : 0);
  }

  void Input() {
    // Release the window's focus now and then, and give it back.
    if (focusLost_) {
      if (Chance(0.2)) {
        hgeHeadless::SetFocusLost(false);
        focusLost_ = false;
      }
      return;
    }
    const bool keen = matchMix_ == 0 && dynamic_cast<MatchState*>(StateManager::Instance().Top()) != nullptr;
    if (Segment() == 1 && !keen && Chance(0.0005)) {
      hgeHeadless::SetFocusLost(true);
      focusLost_ = true;
      ++counts.focusLosses;
      return;
    }
    if (Segment() == 1 && !keen) {
      if (Chance(0.0002)) return Escape();
      if (Chance(0.3)) RandomKey();
      return;
    }
    if (Chance(0.01)) {  // some noise in every mix
      RandomKey();
      return;
    }
    GameState* top = StateManager::Instance().Top();
    if (auto* menu = dynamic_cast<MainMenuState*>(top)) return MenuInput(*menu);
    if (dynamic_cast<HighScoresState*>(top) != nullptr) {
      if (++framesOnScores_ > 40 && Chance(0.1)) RandomKey();
      return;
    }
    framesOnScores_ = 0;
    if (auto* match = dynamic_cast<MatchState*>(top)) MatchInput(*match);
  }

  void MenuInput(MainMenuState& menu) {
    if (!Chance(0.2)) return;
    // Play mostly; the high scores in the visitor's mix; Quit sometimes.
    int want = 1;
    const int r = Roll(100);
    if (Segment() == 2) want = r < 60 ? 2 : r < 92 ? 1 : 3;
    else want = r < 90 ? 1 : r < 97 ? 2 : 3;
    if (!wantButton_) wantButton_ = want;
    const int focus = menu.Gui()->GetFocus();
    for (int key : {HGEK_UP, HGEK_DOWN, HGEK_ENTER, HGEK_SPACE})
      if (held_.count(key) != 0) return Release(key);
    if (focus == wantButton_) {
      Press(Chance(0.5) ? HGEK_ENTER : HGEK_SPACE, 0);
      wantButton_ = 0;
    } else {
      Press(Chance(0.7) ? HGEK_DOWN : HGEK_UP);
    }
  }

  void MatchInput(MatchState& m) {
    switch (m.phase) {
      case MatchPhase::Serve:
      case MatchPhase::PointScored:
        if (Chance(0.02)) RandomKey();  // dropped in these phases
        return;
      case MatchPhase::Play: return RallyInput(m);
      case MatchPhase::HandleEntry: return EntryInput(m);
      case MatchPhase::MatchLost:
      case MatchPhase::MatchWon: return DialogInput(m);
    }
  }

  void RallyInput(MatchState& m) {
    if (m.paused) {
      // Pause on: wait a little, then press Pause again.
      if (++pausedFor_ > 30 && Chance(0.2)) Tap(HGEK_PAUSE);
      return;
    }
    pausedFor_ = 0;
    if (matchMix_ == 2) {  // lets the rally go: the computer scores
      for (int key : {m.upKey, m.downKey})
        if (held_.count(key) != 0) return Release(key);
      return;
    }
    if (matchMix_ == 3 && Chance(0.5)) {
      if (Chance(0.9)) return;  // looks away
      static const int extras[] = {HGEK_RIGHT, HGEK_R, HGEK_G, HGEK_B, HGEK_PAUSE, HGEK_HOME};
      Tap(extras[Roll(6)]);
      return;
    }
    // Head for where the puck will cross the paddle's face (folded once
    // at the rails), else follow it, with the keys the match steers with
    // right now.
    const auto [puckX, puckY] = m.puck->GetPosition();
    const auto [puckVx, puckVy] = m.puck->GetVelocity();
    const auto [paddleX, paddleY] = m.leftPaddle->GetPosition();
    float target = puckY;
    if (matchMix_ == 0 && puckVx < 0.0f) {
      target = puckY + puckVy * ((paddleX + m.leftPaddle->GetWidth() / 2.0f) - puckX) / puckVx;
      if (target < 66.0f) target = 132.0f - target;
      if (target > 534.0f) target = 1068.0f - target;
    }
    const float gap = target - paddleY;
    const float deadZone = matchMix_ == 3 ? 40.0f : 12.0f;
    const int want = gap < -deadZone ? m.upKey : gap > deadZone ? m.downKey : 0;
    const int other = want == m.upKey ? m.downKey : m.upKey;
    if (want != 0 && held_.count(other) != 0) return Release(other);
    if (want == 0) {
      for (int key : {m.upKey, m.downKey})
        if (held_.count(key) != 0) return Release(key);
      return;
    }
    if (held_.count(want) == 0) Press(want);
    else if (Chance(0.05)) Press(want, 0, true);
  }

  void EntryInput(MatchState& m) {
    if (!Chance(0.3)) return;
    if (Chance(0.01)) return Escape();  // leaves before the handle is confirmed
    if (!held_.empty()) return Release(*held_.begin());
    const int r = Roll(100);
    if (r < 8 || m.handle.size() > 12) {
      Press(HGEK_ENTER);
    } else if (r < 25) {
      Press(HGEK_BACKSPACE);
    } else {
      const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 %-_.!?";
      const char c = chars[Roll(sizeof chars - 1)];
      Press(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : HGEK_A + Roll(26), c);
    }
  }

  void DialogInput(MatchState& m) {
    if (!Chance(0.2)) return;
    if (!held_.empty()) return Release(*held_.begin());
    const int wantFocus = Segment() == 2 ? (Chance(0.8) ? 2 : 1) : (Chance(0.8) ? 1 : 2);
    const int focus = m.dialogGui->GetFocus();
    if (focus == 0) return;  // leaving: no keys taken
    if (focus == wantFocus) Press(Chance(0.5) ? HGEK_ENTER : HGEK_SPACE);
    else Press(Chance(0.5) ? HGEK_LEFT : HGEK_RIGHT);
  }

  // Escape ends the program at the start of the next frame, from any screen.
  void Escape() {
    Press(HGEK_ESCAPE);
    escaped_ = true;
  }

  // ------------------------------------------------------------ checks

  // The INI file's bytes, or a mark for no file.
  std::string StoredBytes() const {
    return zorva_testing::ReadFileIfAny(writeDir_ + "/Info/Data.txt").value_or("(no file)");
  }

  std::map<MatchPhase, int> EntrySounds() const {
    std::map<MatchPhase, int> found;
    for (const auto& call : hgeHeadless::Sounds()) {
      if (call.op != "Effect_Play" && call.op != "Effect_PlayEx") continue;
      for (const auto& [phase, file] : kEntrySound)
        if (call.name.find(file) != std::string::npos) ++found[phase];
    }
    return found;
  }

  void CheckFrame() {
    GameState* top = StateManager::Instance().Top();
    StateManager& states = StateManager::Instance();
    if (states.GetUpKey() != HGEK_UP || states.GetDownKey() != HGEK_DOWN)
      return Fail("the state manager's keys changed");
    auto* match = dynamic_cast<MatchState*>(top);
    const std::map<MatchPhase, int> sounds = EntrySounds();
    int entries = 0;
    for (const auto& [phase, n] : sounds) entries += n;

    if (top == nullptr) {
      if (entries != 0) Fail("an entry sound without a match");
    } else if (dynamic_cast<MainMenuState*>(top) != nullptr) {
      ++counts.menuFrames;
      if (last_.match) ++counts.backToMenu;
      if (entries != 0) Fail("an entry sound on the title menu");
    } else if (auto* scores = dynamic_cast<HighScoresState*>(top)) {
      if (top != last_.top) {
        ++counts.scoresVisits;
        CheckScoresScreen(*scores);
      }
      if (entries != 0) Fail("an entry sound on the high-scores screen");
    } else if (match == nullptr) {
      Fail("an unknown screen on top of the stack");
    }
    if (match != nullptr) CheckMatch(*match, sounds, entries);
    if (failed_) return;
    last_.top = top;
    last_.match = match != nullptr;
    if (match != nullptr) last_.phase = match->phase;
    if (hookCalls_ % 5000 == 0) {
      CheckTable("periodic check");
      if (StoredBytes() != expectedFile_) Fail("the stored table changed without a save");
    }
  }

  void CheckMatch(MatchState& m, const std::map<MatchPhase, int>& sounds, int entries) {
    const MatchPhase now = m.phase;
    const bool same = last_.top == &m;
    auto count = [&](MatchPhase p) {
      auto it = sounds.find(p);
      return it == sounds.end() ? 0 : it->second;
    };
    if (!same) {
      ++counts.matches;
      matchMix_ = Chance(0.5) ? 0 : Chance(0.5) ? 2 : 3;
      if (now != MatchPhase::Serve || count(MatchPhase::Serve) != 1 || entries != 1)
        return Fail(std::string("a new match is in ") + PhaseName(now) + " with " + std::to_string(entries) +
                    " entry sounds");
      ++counts.serves;
    } else if (now != last_.phase) {
      if (!Allowed(last_.phase, now))
        return Fail(std::string("phase ") + PhaseName(last_.phase) + " -> " + PhaseName(now));
      const int expected = now == MatchPhase::Play ? 0 : 1;
      if (count(now) != expected || entries != expected)
        return Fail(std::string("entering ") + PhaseName(now) + " from " + PhaseName(last_.phase) + " made " +
                    std::to_string(entries) + " entry sounds");
      if (now == MatchPhase::Play && m.phaseTime != 0.0f) return Fail("Play entered without its entry action");
      if (now == MatchPhase::Serve && (m.puck->GetPosition() != std::pair<float, float>(400.0f, 300.0f)))
        return Fail("Serve entered without placing the puck");
      switch (now) {
        case MatchPhase::Serve:
          ++counts.serves;
          if (last_.phase != MatchPhase::PointScored) ++counts.playAgain;
          break;
        case MatchPhase::Play: ++counts.rallies; break;
        case MatchPhase::PointScored: ++counts.points; break;
        case MatchPhase::MatchLost: ++counts.lost; break;
        case MatchPhase::MatchWon: ++counts.won; break;
        case MatchPhase::HandleEntry: ++counts.handleEntries; break;
      }
      if (last_.phase == MatchPhase::HandleEntry) {
        ++counts.saves;
        expectedFile_ = StoredBytes();
        CheckSavedTable(m);
      }
    } else if (entries != 0) {
      return Fail(std::string("an entry sound while staying in ") + PhaseName(now));
    }
    if (failed_) return;

    // Artifacts: owned, once each; none where the phase has just deleted them.
    std::set<const Artifact*> unique;
    for (const Artifact* a : m.artifacts) {
      if (a == nullptr) return Fail("a null artifact in the list");
      if (!unique.insert(a).second) return Fail("an artifact listed twice");
      if (seenArtifacts_.insert(a).second) ++counts.artifactsSeen;
    }
    if (seenArtifacts_.size() > 4096) seenArtifacts_.clear();
    counts.maxArtifacts = std::max<long>(counts.maxArtifacts, static_cast<long>(m.artifacts.size()));
    if (!m.artifacts.empty() && now != MatchPhase::Play && now != MatchPhase::HandleEntry)
      return Fail(std::string("artifacts left in ") + PhaseName(now));

    // Keys: the state manager's, exchanged exactly while swapped.
    const int up = StateManager::Instance().GetUpKey(), down = StateManager::Instance().GetDownKey();
    const bool ok = m.controlsSwapped ? (m.upKey == down && m.downKey == up) : (m.upKey == up && m.downKey == down);
    if (!ok) return Fail("steering keys " + std::to_string(m.upKey) + "/" + std::to_string(m.downKey) +
                         (m.controlsSwapped ? " while swapped" : " while not swapped"));
    if (m.controlsSwapped) ++counts.swappedFrames;
    if (m.controlsSwapped && now == MatchPhase::Serve) return Fail("keys still swapped at the serve");
    if (m.paused) ++counts.pausedFrames;

    // Rails, after every frame that ran (or froze) a rally update.
    if (now == MatchPhase::Play || (same && last_.phase == MatchPhase::Play)) {
      const float y = m.puck->GetPosition().second;
      if (!(y >= 66.0f && y <= 534.0f)) return Fail("puck outside its rails at y " + std::to_string(y));
      for (const Paddle* p : {m.leftPaddle, m.rightPaddle}) {
        const float h = p->GetHeight(), py = p->GetPosition().second;
        if (!(py >= 50.0f + h / 2.0f && py <= 550.0f - h / 2.0f))
          return Fail("paddle outside its rails at y " + std::to_string(py));
      }
    }
  }

  struct Table {
    std::string names[3];
    std::int32_t points[3] = {0, 0, 0};
    bool stored = false;
  };

  Table ReadTable() const {
    Table t;
    const std::string path = writeDir_ + "/Info/Data.txt";
    t.stored = std::filesystem::exists(path);
    zorva::IniStore store(path);
    for (int r = 0; r < 3; ++r) {
      t.names[r] = store.GetString(kBestNamesSection, std::to_string(r + 1), "ERROR");
      t.points[r] = store.GetInt(kBestPointsSection, std::to_string(r + 1), 0);
    }
    return t;
  }

  void CheckTable(const char* when) {
    const Table t = ReadTable();
    if (!(t.points[0] >= t.points[1] && t.points[1] >= t.points[2]))
      Fail(std::string("stored table not sorted (") + when + "): " + std::to_string(t.points[0]) + ", " +
           std::to_string(t.points[1]) + ", " + std::to_string(t.points[2]));
  }

  void CheckSavedTable(const MatchState& m) {
    const Table t = ReadTable();
    if (!t.stored) return Fail("a confirmed handle left no INI file under the write directory");
    CheckTable("after a save");
    for (int r = 0; r < 3; ++r) {
      if (t.names[r] != m.bestNames[r] || t.points[r] != m.bestPoints[r])
        return Fail("stored row " + std::to_string(r + 1) + " is " + t.names[r] + "/" + std::to_string(t.points[r]) +
                    ", the match holds " + m.bestNames[r] + "/" + std::to_string(m.bestPoints[r]));
    }
    if (m.highScoreSlot < 0 || m.highScoreSlot > 2) return Fail("saved with no high-score slot");
    if (t.names[m.highScoreSlot] != m.handle) return Fail("the handle was not stored as typed");
    if (t.points[m.highScoreSlot] != m.leftPlayer->GetScore()) return Fail("the new row does not hold the score");
    // A full table is reset now and then, so that later matches reach the
    // handle entry again.
    if (t.points[2] > 0 && Chance(0.3)) {
      std::error_code ec;
      std::filesystem::remove(writeDir_ + "/Info/Data.txt", ec);
      ++counts.tableResets;
      expectedFile_ = StoredBytes();
    }
  }

  void CheckScoresScreen(const HighScoresState& s) {
    const Table t = ReadTable();
    for (int r = 0; r < 3; ++r) {
      if (s.BestName(r) != t.names[r] || s.BestPoints(r) != t.points[r])
        return Fail("the high-scores screen shows row " + std::to_string(r + 1) + " as " + s.BestName(r) + "/" +
                    std::to_string(s.BestPoints(r)) + ", stored " + t.names[r] + "/" + std::to_string(t.points[r]));
    }
    if (!(s.BestPoints(0) >= s.BestPoints(1) && s.BestPoints(1) >= s.BestPoints(2)))
      Fail("the high-scores screen lists an unsorted table");
  }

  std::mt19937 rng_;
  std::string dataDir_, writeDir_;
  long hookCalls_ = 0;
  bool started_ = false, failed_ = false, focusLost_ = false;
  Seen last_;
  std::set<int> held_;
  std::set<const Artifact*> seenArtifacts_;
  int wantButton_ = 0, framesOnScores_ = 0, pausedFor_ = 0;
  bool escaped_ = false;
  std::string expectedFile_ = "(no file)";
};

TEST(Soak, RandomKeysThroughEveryScreenKeepTheInvariants) {
  const long frames = EnvInt("ZORVA_SOAK_FRAMES", 20000);
  const auto seed = static_cast<std::uint32_t>(EnvInt("ZORVA_SOAK_SEED", 20261218));
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  // The game's data from the build, without any table stored there.
  const std::filesystem::path data = dir.path() / "data", write = dir.path() / "write";
  std::filesystem::create_directories(data / "Info");
  std::filesystem::copy(std::filesystem::path(ZORVA_BUILD_DIR) / "Info", data / "Info",
                        std::filesystem::copy_options::recursive);
  std::error_code absent;
  std::filesystem::remove(data / "Info" / "Data.txt", absent);
  std::filesystem::create_directories(write);
  Soak soak(seed, data.string(), write.string());
  while (soak.counts.frames < frames && !soak.Failed()) {
    const long before = soak.counts.frames;
    soak.RunProgram(frames - soak.counts.frames);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_GT(soak.counts.frames, before) << "a program run that drew no frame";
  }
  soak.CheckStoredTable("at the end");
  std::printf("soak (seed %u): %s\n", seed, soak.counts.Summary().c_str());
  ::testing::Test::RecordProperty("summary", soak.counts.Summary());
  // Every screen was visited; a long run also went every way through the
  // match (a short one is too short to be sure of it).
  const Counts& c = soak.counts;
  EXPECT_GT(c.menuFrames, 0);
  EXPECT_GT(c.scoresVisits, 0);
  EXPECT_GT(c.matches, 0);
  EXPECT_GT(c.rallies, 0);
  EXPECT_GT(c.points, 0);
  if (frames < 200000) return;
  EXPECT_GT(c.lost, 0);
  EXPECT_GT(c.won, 0);
  EXPECT_GT(c.escapes, 0);
  EXPECT_GT(c.handleEntries, 0);
  EXPECT_GT(c.saves, 0);
  EXPECT_GT(c.playAgain, 0);
  EXPECT_GT(c.backToMenu + c.quits, 0);
}

}  // namespace
