// The INI file that holds the best-three table, damaged or with a directory
// in its place: the game keeps running, logs what it could not do, and reads
// what the file still holds. (Unwritable, full and killed saves:
// ini_faults_linux_test.cpp.)
#include <random>

#include "ini_faults_support.h"

namespace faults {
namespace {

std::string Noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  return bytes;
}

TEST(IniFaults, DamagedFilesReadAsWhatTheyStillHoldAndTakeTheNextSave) {
  struct Case {
    const char* name;
    std::string content;
    Table readable;  // what must be read from it
  } cases[] = {
      {"garbage", "Lorem ipsum\n[[[\n=== ===\n\"unterminated\n[High_Scores_Points\n1 = twelve\n", kDefaults},
      {"binary", Noise(20000, 3), kDefaults},
      {"binary around a table", Noise(3000, 4) + "\n" + TableLines(kStoredTable) + Noise(3000, 5), kStoredTable},
      {"huge (50 MB)", TableLines(kStoredTable) + std::string(50u << 20, 'x'), kStoredTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "Info/Data.txt", c.content);
    TableOnEngine game(dir.path());
    ASSERT_TRUE(game.initiated);
    EXPECT_EQ(game.Load(), c.readable);
    game.Save(kNewTable);
    EXPECT_EQ(ReadTable(dir / "Info/Data.txt"), kNewTable);
    EXPECT_EQ(game.Load(), kNewTable);
    if (c.content.size() > (1u << 20)) {
      EXPECT_LT(fs::file_size(dir / "Info/Data.txt"), 4096u) << "the rewrite keeps only what it could read";
    }
  }
}

TEST(IniFaults, DirectoryInPlaceOfTheFileIsLoggedAndTheRunGoesOn) {
  ScratchDir dir;
  fs::create_directories(dir / "Info/Data.txt");
  TableOnEngine game(dir.path());
  ASSERT_TRUE(game.initiated);
  EXPECT_EQ(game.Load(), kDefaults);
  game.Save(kNewTable);
  EXPECT_TRUE(game.Logged("not written")) << "the failed save is logged";
  EXPECT_TRUE(fs::is_directory(dir / "Info/Data.txt"));
  // The run remembers what it could not store.
  EXPECT_EQ(game.Load(), kNewTable);
  for (const auto& entry : fs::directory_iterator(dir / "Info"))
    EXPECT_EQ(entry.path().filename(), "Data.txt") << "a temporary file was left behind";
}

}  // namespace
}  // namespace faults
