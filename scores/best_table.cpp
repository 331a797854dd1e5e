/*
 * Keeps the three best scores in the engine's INI store, names in one section and points in
 * another under the same row keys. Saving expects points already ranked into the caller's array;
 * it ranks them again into freshly read rows and copies the result back to the caller.
 */
#include "scores/best_table.h"

namespace {

constexpr const char* kMissingName = "ERROR";
constexpr int kMissingPoints = 0;

// The INI key of a row: its number, 1 the best.
std::string RowKey(int row) { return std::to_string(row); }

}  // namespace

void LoadBestTable(HGE* engine, std::string (&bestNames)[3], std::int32_t (&bestPoints)[3]) {
  for (int row = 1; row <= 3; ++row) {
    const std::string key = RowKey(row);
    bestNames[row - 1] = engine->Ini_GetString(kBestNamesSection, key.c_str(), kMissingName);
    bestPoints[row - 1] = engine->Ini_GetInt(kBestPointsSection, key.c_str(), kMissingPoints);
  }
}

bool RankPoints(std::int32_t points, std::int32_t (&bestPoints)[3], int& highScoreSlot) {
  for (int i = 0; i < 3; ++i) {
    // The first row that the points reach, from the best down, wins. With rows 50, 30, 10 and 30
    // points, the slot is 1 and the rows become 50, 30, 30; the 10 drops out.
    if (bestPoints[i] <= points) {
      highScoreSlot = i;
      // Runs from the bottom up so that each value is copied before it is overwritten.
      for (int j = 2; j > i; --j) {
        bestPoints[j] = bestPoints[j - 1];
      }
      bestPoints[i] = points;
      return true;
    }
  }
  return false;
}

void SaveBestTable(HGE* engine, const std::string& handle, std::string (&bestNames)[3],
                   std::int32_t (&bestPoints)[3], int& highScoreSlot) {
  // Without a ranked row there is no place for the handle; the stored table
  // is left as it is.
  if (highScoreSlot < 0 || highScoreSlot > 2) {
    return;
  }
  const std::int32_t points = bestPoints[highScoreSlot];
  std::string names[3];
  std::int32_t stored[3];
  LoadBestTable(engine, names, stored);
  int slot = -1;
  const bool ranked = RankPoints(points, stored, slot);
  if (ranked) {
    // The same shift RankPoints made in the points, so each name stays beside its score.
    for (int j = 2; j > slot; --j) {
      names[j] = names[j - 1];
    }
    names[slot] = handle;
    for (int row = 1; row <= 3; ++row) {
      const std::string key = RowKey(row);
      engine->Ini_SetString(kBestNamesSection, key.c_str(), names[row - 1].c_str());
      engine->Ini_SetInt(kBestPointsSection, key.c_str(), stored[row - 1]);
    }
  }
  for (int i = 0; i < 3; ++i) {
    bestNames[i] = names[i];
    bestPoints[i] = stored[i];
  }
  highScoreSlot = slot;
}
