// The best-three table: ranking, and its stored form in the engine's INI file.
#include "scores/best_table.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "shell/test_harness.h"

namespace zorva_test {
namespace {

using Points = std::array<std::int32_t, 3>;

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
    std::int32_t table[3] = {c.table[0], c.table[1], c.table[2]};
    int slot = -1;
    EXPECT_EQ(RankPoints(c.points, table, slot), c.ranked);
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ((Points{table[0], table[1], table[2]}), c.after);
  }
}

class BestTableTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    StartEngine();
  }
  void Load() { LoadBestTable(hge, names, points); }
  std::string names[3];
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
    int slot;
    const char* handle;
    const char* expected[3];
  };
  const Case cases[] = {
      {0, "new", {"new", "ann", "bob"}},
      {1, "new", {"ann", "new", "bob"}},
      {2, "new", {"ann", "bob", "new"}},
      {0, "100%s %d", {"100%s %d", "ann", "bob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    std::string table[3] = {"ann", "bob", "cat"};
    const std::int32_t ranked[3] = {30, 20, 10};
    SaveBestTable(hge, c.handle, table, ranked, c.slot);
    Load();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(table[i], c.expected[i]);
      EXPECT_EQ(names[i], c.expected[i]);
      EXPECT_EQ(points[i], ranked[i]);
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
  EXPECT_EQ(hge->Ini_GetInt("High_Scores_Points", "3", -99), 0);
  EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "1", "absent"), "zed");
  EXPECT_EQ(hge->Ini_GetInt("High_Scores_Points", "1", -99), 5);
}

TEST_F(BestTableTest, SaveWithoutARankedSlotLeavesTheStoreAlone) {
  Load();
  for (int slot : {-1, 3}) {
    SaveBestTable(hge, "nobody", names, points, slot);
    EXPECT_EQ(hge->Ini_GetString("High_Scores_Names", "1", "absent"), "absent");
    EXPECT_EQ(names[0], "ERROR");
  }
}

}  // namespace
}  // namespace zorva_test
