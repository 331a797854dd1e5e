// The best-three table on a headless engine, for the INI fault tests.
#pragma once

#include "faults_support.h"

namespace faults {

// The game's own table code on a headless engine whose INI file is
// Info/Data.txt under writeDir, as the entry configures it.
class TableOnEngine {
 public:
  explicit TableOnEngine(const std::string& writeDir) {
    hgeHeadless::Options options;
    options.dataDir = ZORVA_BUILD_DIR;
    options.writeDir = writeDir;
    engine = hgeHeadless::Create(options);
    engine->System_SetState(HGE_INIFILE, "Info\\Data.txt");
    engine->System_SetState(HGE_LOGFILE, "bootlog.log");
    initiated = engine->System_Initiate();
  }
  ~TableOnEngine() {
    engine->System_Shutdown();
    engine->Release();
    hgeHeadless::Disable();
  }
  TableOnEngine(const TableOnEngine&) = delete;
  TableOnEngine& operator=(const TableOnEngine&) = delete;

  Table Load() {
    Table t;
    LoadBestTable(engine, t.names, t.points);
    return t;
  }
  // A match that ends with these points and a confirmed handle, as the game
  // plays it: the table loaded when the match starts, the points ranked,
  // then stored inside one frame of the engine. Gives the table the match
  // holds afterwards.
  Table Confirm(const std::string& handle, std::int32_t points) {
    StartMatch();
    return EndMatch(handle, points);
  }
  // The same in two steps, with time between them.
  void StartMatch() { pending = {Load(), -1, {}, engine}; }
  Table EndMatch(const std::string& handle, std::int32_t points) {
    pending.handle = handle;
    if (RankPoints(points, pending.table.points, pending.slot)) {
      engine->System_SetState(HGE_FRAMEFUNC, &SaveInFrame);
      hgeHeadless::StepFrame();
    }
    return pending.table;
  }
  bool Logged(const std::string& part) const {
    for (const auto& line : hgeHeadless::LogLines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  HGE* engine = nullptr;
  bool initiated = false;

 private:
  struct Pending {
    Table table;
    int slot;
    std::string handle;
    HGE* engine;
  };
  static inline Pending pending{};
  static bool SaveInFrame() {
    SaveBestTable(pending.engine, pending.handle, pending.table.names, pending.table.points, pending.slot);
    return false;
  }
};

// kStoredTable with a new best score on top, and what a new best score
// makes of an empty table.
inline const Table kNewTable = {{"Nova", "Ayla", "Borin"}, {123456, 90210, 4500}};
inline const Table kNewOnEmpty = {{"Nova", "ERROR", "ERROR"}, {123456, 0, 0}};
inline Table ConfirmNova(TableOnEngine& game) { return game.Confirm("Nova", 123456); }
inline const Table kDefaults = {{"ERROR", "ERROR", "ERROR"}, {0, 0, 0}};

inline std::string TableLines(const Table& t) {
  std::string out = "[High_Scores_Names]\n";
  for (int r = 0; r < 3; ++r) out += std::to_string(r + 1) + "=" + t.names[r] + "\n";
  out += "[High_Scores_Points]\n";
  for (int r = 0; r < 3; ++r) out += std::to_string(r + 1) + "=" + std::to_string(t.points[r]) + "\n";
  return out;
}

}  // namespace faults
