// Support of the fault tests: a scratch copy of the build's data directory
// to damage, the whole program (WinMain) on the headless engine with a
// scripted keyboard, and readers of the stored table and the log.
#pragma once

#include "support/headless_game.h"
#include "support/read_file.h"
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

namespace faults {

namespace fs = std::filesystem;

using zorva_testing::ScratchDir;

using zorva_testing::ReadFile;

inline void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A copy of the build's Info/ (script, fonts, generated assets) under dir,
// without any table stored there.
inline void CopyGameData(const std::string& dir) {
  fs::create_directories(fs::path(dir) / "Info");
  fs::copy(fs::path(ZORVA_BUILD_DIR) / "Info", fs::path(dir) / "Info", fs::copy_options::recursive);
  std::error_code absent;
  fs::remove(fs::path(dir) / "Info" / "Data.txt", absent);
}

struct Table {
  std::string names[3];
  std::int32_t points[3] = {0, 0, 0};
  bool operator==(const Table& o) const {
    for (int r = 0; r < 3; ++r)
      if (names[r] != o.names[r] || points[r] != o.points[r]) return false;
    return true;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Table& t) {
  for (int r = 0; r < 3; ++r) out << (r ? ", " : "") << t.names[r] << " " << t.points[r];
  return out;
}

inline const Table kStoredTable = {{"Ayla", "Borin", "Cass"}, {90210, 4500, 120}};

// The table as the game's INI store reads it from the file.
inline Table ReadTable(const std::string& iniPath) {
  zorva::IniStore store(iniPath);
  Table t;
  for (int r = 0; r < 3; ++r) {
    t.names[r] = store.GetString(kBestNamesSection, std::to_string(r + 1), "ERROR");
    t.points[r] = store.GetInt(kBestPointsSection, std::to_string(r + 1), 0);
  }
  return t;
}

inline bool WriteTable(const std::string& iniPath, const Table& t) {
  zorva::IniStore store(iniPath);
  bool ok = true;
  for (int r = 0; r < 3; ++r) {
    ok = store.SetString(kBestNamesSection, std::to_string(r + 1), t.names[r]) && ok;
    ok = store.SetInt(kBestPointsSection, std::to_string(r + 1), t.points[r]) && ok;
  }
  return ok;
}

// One key event at a frame of the run.
struct Key {
  int frame;
  int key;
  bool down = true;
  int chr = 0;
};

// Into a match from the title menu (the buttons fade in for a second, the
// choice fades out for another), then a rally with the paddle keys and the
// explosion keys.
inline std::vector<Key> PlayAMatch() {
  std::vector<Key> keys = {{150, HGEK_ENTER}, {152, HGEK_ENTER, false}};
  for (int f = 300; f < 1500; f += 60) {
    const int k = (f / 60) % 2 ? HGEK_UP : HGEK_DOWN;
    keys.push_back({f, k});
    keys.push_back({f + 40, k, false});
  }
  for (int k : {HGEK_R, HGEK_G, HGEK_B}) {
    keys.push_back({700 + k, k});
    keys.push_back({702 + k, k, false});
  }
  return keys;
}

// To the high-scores screen and back, then into a match.
inline std::vector<Key> VisitScoresThenPlay() {
  std::vector<Key> keys = {{150, HGEK_DOWN},  {152, HGEK_DOWN, false}, {160, HGEK_ENTER}, {162, HGEK_ENTER, false},
                           {400, HGEK_SPACE, true, ' '}, {402, HGEK_SPACE, false}, {600, HGEK_ENTER},
                           {602, HGEK_ENTER, false}};
  return keys;
}

struct GameRun {
  std::vector<std::string> log;
  std::vector<hgeHeadless::MessageBox> boxes;
  int frames = 0;
  bool ended = false;          // the program ended by itself (empty stack)
  bool matchSeen = false;      // a match was on top at some frame
  bool matchPlayed = false;    // ... and reached its rally
  bool scoresSeen = false;     // the high-scores screen was on top
  Table scoresShown;           // what that screen listed

  bool Logged(const std::string& part) const {
    for (const auto& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::string LogText() const {
    std::string all;
    for (const auto& line : log) all += line + "\n";
    return all;
  }
  bool Told(const std::string& part) const {
    for (const auto& b : boxes)
      if (b.caption == "ERROR" && b.text.find(part) != std::string::npos) return true;
    return false;
  }
};

// Runs the program as its entry does, with the data read from dataDir and
// the INI file and log written under writeDir, for at most `frames` frames.
inline GameRun RunGame(const std::string& dataDir, const std::string& writeDir, int frames, std::vector<Key> keys) {
  GameRun run;
  hgeHeadless::Options options;
  options.dataDir = dataDir;
  options.writeDir = writeDir;
  options.delta = 0.01f;
  options.frameLimit = frames;
  hgeHeadless::ClearMessageBoxes();
  HGE* keep = hgeHeadless::Create(options);  // keeps the records past WinMain's Release
  zorva_testing::ResetGame();
  hgeHeadless::OnFrame([&](int frame) {
    GameState* top = StateManager::Instance().Top();
    if (auto* match = dynamic_cast<MatchState*>(top)) {
      run.matchSeen = true;
      run.matchPlayed = run.matchPlayed || match->phase == MatchPhase::Play;
    }
    if (auto* scores = dynamic_cast<HighScoresState*>(top)) {
      run.scoresSeen = true;
      for (int r = 0; r < 3; ++r) {
        run.scoresShown.names[r] = scores->BestName(r);
        run.scoresShown.points[r] = scores->BestPoints(r);
      }
    }
    for (const Key& k : keys) {
      if (k.frame != frame) continue;
      if (k.down) hgeHeadless::KeyDown(k.key, k.chr);
      else hgeHeadless::KeyUp(k.key);
    }
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  run.frames = hgeHeadless::FrameCount();
  run.ended = StateManager::Instance().IsEmpty();
  run.log = hgeHeadless::LogLines();
  run.boxes = hgeHeadless::MessageBoxes();
  zorva_testing::StopHeadlessGame(keep);
  return run;
}

}  // namespace faults
