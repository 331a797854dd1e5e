// The best-three table: ranking, and its stored form in the engine's INI file.
#include "scores/best_table.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "ini_store.h"
#include "shell/test_harness.h"

namespace zorva_test {
namespace {

using Points = std::array<std::int32_t, 3>;

// Checks the two steps by which a score enters the best-three table: RankPoints puts it into the
// loaded points and reports a slot counted from 0, then SaveBestTable moves the names to match and
// stores the rows. The ranking cases run on plain arrays, without an engine. The others go through
// the engine's INI store, where rows are keyed "1" to "3", and read the result back with
// LoadBestTable. A save needs the slot and the points left by the ranking before it.
TEST(RankPointsTest, PlacesPointsAboveEqualRowsAndDropsTheBottomRow) {
  struct Case {
    const char* what;
    Points table;
    std::int32_t points;
    bool ranked;
    int slot;
    Points after;
  };
  const Case cases[] = {
      {"empty table takes zero into row 1", {0, 0, 0}, 0, true, 0, {0, 0, 0}},
      {"above all", {300, 200, 100}, 301, true, 0, {301, 300, 200}},
      {"equal to row 1 goes above it", {300, 200, 100}, 300, true, 0, {300, 300, 200}},
      {"between rows 1 and 2", {300, 200, 100}, 250, true, 1, {300, 250, 200}},
      {"equal to row 2", {300, 200, 100}, 200, true, 1, {300, 200, 200}},
      {"below row 2, not below row 3", {300, 200, 100}, 150, true, 2, {300, 200, 150}},
      {"equal to row 3", {300, 200, 100}, 100, true, 2, {300, 200, 100}},
      {"below all", {300, 200, 100}, 99, false, -1, {300, 200, 100}},
      {"negative below zero rows", {0, 0, 0}, -1, false, -1, {0, 0, 0}},
      {"signed comparison", {-5, -10, -20}, -7, true, 1, {-5, -7, -10}},
      {"extremes", {INT32_MAX, 0, INT32_MIN}, INT32_MIN, true, 2, {INT32_MAX, 0, INT32_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // RankPoints changes the array in place, so each case works on a copy: 250 into {300, 200,
    // 100} gives slot 1 and {300, 250, 200}, and the 100 falls off the end.
    std::int32_t table[3] = {c.table[0], c.table[1], c.table[2]};
    int slot = -1;
    EXPECT_EQ(RankPoints(c.points, table, slot), c.ranked);
    EXPECT_EQ(slot, c.slot);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Points{table[0], table[1], table[2]}), c.after);
  }
}

// names and points are the fixture's own copy of the table, apart from the arrays that most saving
// tests rank, so a Load after a save shows what the store holds.
class BestTableTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartEngine();
  }
  void Load() { LoadBestTable(hge, names, points); }
  void Store(const std::array<std::string, 3>& rowNames, const Points& rowPoints) {
    for (int r = 0; r < 3; ++r) {
      hge->Ini_SetString("High_Scores_Names", std::to_string(r + 1).c_str(), rowNames[r].c_str());
      hge->Ini_SetInt("High_Scores_Points", std::to_string(r + 1).c_str(), rowPoints[r]);
    }
  }
  std::string names[3];
  // 7 is not the default of 0, so a load that skips a row is noticed.
  std::int32_t points[3] = {7, 7, 7};
};

TEST_F(BestTableTest, MissingTableReadsErrorAndZero) {
  names[0] = "stale";
  Load();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(names[i], "ERROR");
    EXPECT_EQ(points[i], 0);
  }
}

// A row's name and points default separately: row 2 has only points and reads ERROR with -4, row 3
// has only a name and reads cy with 0.
TEST_F(BestTableTest, ReadsRowsByTheirNumberAndDefaultsMissingOnes) {
  hge->Ini_SetString("High_Scores_Names", "1", "ada");
  hge->Ini_SetInt("High_Scores_Points", "1", 900);
  hge->Ini_SetString("High_Scores_Names", "3", "cy");
  hge->Ini_SetInt("High_Scores_Points", "2", -4);
  hge->Ini_SetString("High_Scores_Names", "0", "not a row");
  Load();
  EXPECT_EQ(names[0], "ada");
  EXPECT_EQ(points[0], 900);
  EXPECT_EQ(names[1], "ERROR");
  EXPECT_EQ(points[1], -4);
  EXPECT_EQ(names[2], "cy");
  EXPECT_EQ(points[2], 0);
}

TEST_F(BestTableTest, SaveShiftsNamesBelowTheSlotAndWritesEveryRow) {
  struct Case {
    std::int32_t points;
    const char* handle;
    int slot;
    const char* names[3];
    std::int32_t stored[3];
  };
  // The stored table is ann 30, bob 20, cat 10, unchanged since the load.
  const Case cases[] = {
      {31, "new", 0, {"new", "ann", "bob"}, {31, 30, 20}},
      {30, "new", 0, {"new", "ann", "bob"}, {30, 30, 20}},
      {25, "new", 1, {"ann", "new", "bob"}, {30, 25, 20}},
      {10, "new", 2, {"ann", "bob", "new"}, {30, 20, 10}},
      {99, "100%s %d", 0, {"100%s %d", "ann", "bob"}, {99, 30, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    // The save of the case before has changed the stored rows, so they are put back first.
    Store({"ann", "bob", "cat"}, {30, 20, 10});
    std::string table[3];
    std::int32_t ranked[3];
    LoadBestTable(hge, table, ranked);
    int slot = -1;
    ASSERT_TRUE(RankPoints(c.points, ranked, slot));
    // The ranking has moved only the points; the names move here. With 25 in slot 1, ann stays,
    // bob goes down to row 3 and cat is dropped. A handle with percent signs must be stored as
    // typed, not used as a format string.
    SaveBestTable(hge, c.handle, table, ranked, slot);
    EXPECT_EQ(slot, c.slot);
    Load();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(table[i], c.names[i]);
      EXPECT_EQ(names[i], c.names[i]);
      EXPECT_EQ(ranked[i], c.stored[i]);
      EXPECT_EQ(points[i], c.stored[i]);
    }
  }
}

// Another copy of the game stores a table between this match's load and its
// save: the points are ranked again against what the file holds now.
TEST_F(BestTableTest, SaveRanksAgainAgainstATableStoredSinceTheLoad) {
  using Names = std::array<std::string, 3>;
  struct Case {
    const char* what;
    Names loadedNames;
    Points loaded;
    Names otherNames;  // stored by the other copy after the load
    Points other;
    std::int32_t points;
    int slot;  // -1: no room left, nothing written
    Names names;
    Points stored;
  };
  const Case cases[] = {
      {"the other copy's better score stays above", {"ERROR", "ERROR", "ERROR"}, {0, 0, 0},
       {"BBB", "ERROR", "ERROR"}, {8000, 0, 0}, 4500, 1, {"BBB", "AAA", "ERROR"}, {8000, 4500, 0}},
      {"a lower score of the other copy goes below", {"ann", "bob", "cat"}, {30, 20, 10},
       {"ann", "low", "bob"}, {30, 25, 20}, 40, 0, {"AAA", "ann", "low"}, {40, 30, 25}},
      {"better scores left no room", {"ann", "bob", "cat"}, {30, 20, 10},
       {"x", "y", "z"}, {900, 800, 700}, 40, -1, {"x", "y", "z"}, {900, 800, 700}},
      {"a table emptied by hand", {"ann", "bob", "cat"}, {30, 20, 10},
       {"ERROR", "ERROR", "ERROR"}, {0, 0, 0}, 15, 0, {"AAA", "ERROR", "ERROR"}, {15, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.loadedNames, c.loaded);
    std::string table[3];
    std::int32_t ranked[3];
    LoadBestTable(hge, table, ranked);
    int slot = -1;
    // This slot is right for the loaded table but may be out of date by the save: 4500 over three
    // zeros gets slot 0, yet below the 8000 stored meanwhile it belongs in slot 1.
    ASSERT_TRUE(RankPoints(c.points, ranked, slot));
    {
      // The other copy: its own store on the same file.
      zorva::IniStore other(writeDir / "Info/Data.txt");
      for (int r = 0; r < 3; ++r) {
        other.SetString("High_Scores_Names", std::to_string(r + 1), c.otherNames[r]);
        other.SetInt("High_Scores_Points", std::to_string(r + 1), c.other[r]);
      }
    }
    // The score has no argument of its own, so it has to come from ranked[slot]. Slot and arrays
    // are also updated on the way out; with no room left, slot becomes -1 and the arrays take the
    // file's rows.
    SaveBestTable(hge, "AAA", table, ranked, slot);
    EXPECT_EQ(slot, c.slot);
    Load();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(names[i], c.names[i]) << "row " << i + 1;
      EXPECT_EQ(points[i], c.stored[i]) << "row " << i + 1;
      EXPECT_EQ(table[i], c.names[i]) << "the match's copy, row " << i + 1;
      EXPECT_EQ(ranked[i], c.stored[i]) << "the match's copy, row " << i + 1;
    }
  }
}

TEST_F(BestTableTest, AnEmptyHandleIsReadBackFromTheFileAsEmpty) {
  Load();
  int slot = -1;
  ASSERT_TRUE(RankPoints(700, points, slot));
  SaveBestTable(hge, "", names, points, slot);
  // A fresh engine on the same files: only the stored file can answer.
  ShutdownEngine();
  hgeHeadless::Disable();
  StartEngine();
  // The save left an empty string here, so without this a load that did nothing would pass.
  names[0] = "stale";
  Load();
  EXPECT_EQ(names[0], "") << "not the default \"ERROR\"";
  EXPECT_EQ(points[0], 700);
  EXPECT_EQ(names[1], "ERROR");
  EXPECT_EQ(points[1], 0);
}

TEST_F(BestTableTest, SaveWritesUnchangedDefaultRowsToo) {
  Load();
  int slot = -1;
  ASSERT_TRUE(RankPoints(5, points, slot));
  SaveBestTable(hge, "zed", names, points, slot);
  // Rows 2 and 3 still hold the defaults, but they are stored now.
  EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "3", "absent"), "ERROR");
  // The fallbacks "absent" and -99 differ from the table's own ERROR and 0, so a row that was
  // never written can't pass for a stored default.
  EXPECT_EQ(hge->Ini_GetInt("High_Scores_Points", "3", -99), 0);
  EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "1", "absent"), "zed");
  EXPECT_EQ(hge->Ini_GetInt("High_Scores_Points", "1", -99), 5);
}

TEST_F(BestTableTest, SaveWithoutARankedSlotLeavesTheStoreAlone) {
  Load();
  // Valid slots are 0 to 2, so these are the nearest values outside on each side. Not even the
  // default rows may be written.
  for (int slot : {-1, 3}) {
    SaveBestTable(hge, "nobody", names, points, slot);
    EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "1", "absent"), "absent");
    EXPECT_EQ(names[0], "ERROR");
  }
}

}  // namespace
}  // namespace zorva_test
