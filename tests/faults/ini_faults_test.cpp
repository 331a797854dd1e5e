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

// A new best score on top of the table t.
Table WithNovaOnTop(const Table& t) {
  return {{"Nova", t.names[0], t.names[1]}, {123456, t.points[0], t.points[1]}};
}

TEST(IniFaults, DamagedFilesReadAsWhatTheyStillHoldAndTakeTheNextSave) {
  struct Case {
    const char* name;
    std::string content;
    Table readable;    // what must be read from it
    bool unreadable;   // the log says the stored table could not be read
  } cases[] = {
      {"garbage", "Lorem ipsum\n[[[\n=== ===\n\"unterminated\n[High_Scores_Points\n1 = twelve\n", kDefaults, true},
      {"binary", Noise(20000, 3), kDefaults, true},
      {"only NULs", std::string(4096, '\0'), kDefaults, true},
      {"binary around a table", Noise(3000, 4) + "\n" + TableLines(kStoredTable) + Noise(3000, 5), kStoredTable,
       false},
      {"huge (50 MB)", TableLines(kStoredTable) + std::string(50u << 20, 'x'), kDefaults, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "Info/Data.txt", c.content);
    TableOnEngine game(dir.path());
    ASSERT_TRUE(game.initiated);
    EXPECT_EQ(game.Load(), c.readable);
    EXPECT_EQ(game.Logged("INI file " + (dir / "Info/Data.txt") + " is unreadable ("), c.unreadable);
    ConfirmNova(game);
    EXPECT_EQ(ReadTable(dir / "Info/Data.txt"), WithNovaOnTop(c.readable));
    EXPECT_EQ(game.Load(), WithNovaOnTop(c.readable));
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
  ConfirmNova(game);
  EXPECT_TRUE(game.Logged("not written")) << "the failed save is logged";
  EXPECT_TRUE(fs::is_directory(dir / "Info/Data.txt"));
  // The run remembers what it could not store.
  EXPECT_EQ(game.Load(), kNewOnEmpty);
  for (const auto& entry : fs::directory_iterator(dir / "Info")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "Data.txt" || name == "Data.txt.lock") << "a temporary file was left behind: " << name;
  }
}

// The table as a Windows editor saves it: a byte-order mark, CRLF lines and
// the names in UTF-8. The whole program lists the names as typed.
TEST(IniFaults, ATableSavedByATextEditorIsListedAsTyped) {
  ScratchDir dir;
  WriteFile(dir / "Info/Data.txt",
            "\xEF\xBB\xBF[High_Scores_Names]\r\n1=Zo\xC3\xAB\r\n2=Ren\xC3\xA9" "e\r\n3=Bj\xC3\xB6rn\r\n\r\n"
            "[High_Scores_Points]\r\n1=9000\r\n2=800\r\n3=70\r\n");
  const GameRun run = RunGame(ZORVA_BUILD_DIR, dir.path(), 400, VisitScoresThenPlay());
  ASSERT_TRUE(run.scoresSeen) << run.LogText();
  const Table shown = {{"Zo\xEB", "Ren\xE9" "e", "Bj\xF6rn"}, {9000, 800, 70}};
  EXPECT_EQ(run.scoresShown, shown);
  EXPECT_FALSE(run.Logged("unreadable")) << run.LogText();
}

}  // namespace
}  // namespace faults
