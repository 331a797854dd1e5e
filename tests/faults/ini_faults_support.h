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
    hgeHeadless::Enable(options);
    engine = hgeCreate(HGE_VERSION);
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
  // Stores t the way a confirmed handle does, inside one frame of the
  // engine: t's points already ranked, its row `slot` named by the handle.
  void Save(const Table& t, int slot = 0) {
    pending = {t, slot, engine};
    engine->System_SetState(HGE_FRAMEFUNC, &SaveInFrame);
    hgeHeadless::StepFrame();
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
    HGE* engine;
  };
  static inline Pending pending{};
  static bool SaveInFrame() {
    const Table& t = pending.table;
    Table before = t;  // the names column before the shift that SaveBestTable makes
    for (int j = pending.slot; j < 2; ++j) before.names[j] = t.names[j + 1];
    SaveBestTable(pending.engine, t.names[pending.slot], before.names, t.points, pending.slot);
    return false;
  }
};

inline const Table kNewTable = {{"Nova", "Ayla", "Borin"}, {123456, 90210, 4500}};
inline const Table kDefaults = {{"ERROR", "ERROR", "ERROR"}, {0, 0, 0}};

inline std::string TableLines(const Table& t) {
  std::string out = "[High_Scores_Names]\n";
  for (int r = 0; r < 3; ++r) out += std::to_string(r + 1) + "=" + t.names[r] + "\n";
  out += "[High_Scores_Points]\n";
  for (int r = 0; r < 3; ++r) out += std::to_string(r + 1) + "=" + std::to_string(t.points[r]) + "\n";
  return out;
}

}  // namespace faults
