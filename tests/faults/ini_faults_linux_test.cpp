// The INI file on what only Linux offers a test: read-only and full mounts,
// and a save cut off by killing the process.
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ini_faults_support.h"

namespace faults {
namespace {

// A mount of a directory that the test removes again; skips the test when
// mounting is not permitted here (not root, or in a container without it).
class Mount {
 public:
  bool Bind(const std::string& dir, bool readOnly, std::string* why) {
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return Failed(why);
    target_ = dir;
    if (readOnly && mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return Failed(why);
    return true;
  }
  bool Tmpfs(const std::string& dir, const char* size, std::string* why) {
    const std::string options = std::string("size=") + size;
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) return Failed(why);
    target_ = dir;
    return true;
  }
  ~Mount() {
    if (!target_.empty()) umount2(target_.c_str(), MNT_DETACH);
  }

 private:
  bool Failed(std::string* why) {
    *why = std::string("mount not permitted here: ") + std::strerror(errno);
    return false;
  }
  std::string target_;
};

TEST(IniFaults, ReadOnlyDataAndWriteDirectoriesKeepTheStoredTable) {
  ScratchDir dir;
  CopyGameData(dir / "data");
  ASSERT_TRUE(WriteTable(dir / "write/Info/Data.txt", kStoredTable));
  const std::string before = ReadFile(dir / "write/Info/Data.txt");
  Mount data, write;
  std::string why;
  if (!data.Bind(dir / "data", true, &why) || !write.Bind(dir / "write", true, &why)) GTEST_SKIP() << why;
  {
    TableOnEngine game(dir / "write");
    ASSERT_TRUE(game.initiated);
    EXPECT_EQ(game.Load(), kStoredTable);
    EXPECT_EQ(ConfirmNova(game), kNewTable);
    EXPECT_TRUE(game.Logged("not written")) << "the failed save is logged";
  }
  EXPECT_EQ(ReadFile(dir / "write/Info/Data.txt"), before);
  // The whole program on the read-only copy: the list shows the stored table.
  const GameRun run = RunGame(dir / "data", dir / "write", 1000, VisitScoresThenPlay());
  EXPECT_TRUE(run.scoresSeen);
  EXPECT_EQ(run.scoresShown, kStoredTable);
  EXPECT_TRUE(run.matchPlayed) << run.LogText();
}

TEST(IniFaults, FullDiskDuringASaveKeepsTheOldTableAndTheNextSaveCatchesUp) {
  ScratchDir dir;
  fs::create_directories(dir / "write");
  Mount disk;
  std::string why;
  if (!disk.Tmpfs(dir / "write", "64k", &why)) GTEST_SKIP() << why;
  ASSERT_TRUE(WriteTable(dir / "write/Info/Data.txt", kStoredTable));
  const std::string before = ReadFile(dir / "write/Info/Data.txt");
  // Fill the disk to its last byte.
  {
    std::ofstream fill(dir / "write/filler", std::ios::binary);
    const std::string block(1024, 'f');
    while (fill.write(block.data(), block.size())) fill.flush();
  }
  {
    std::ofstream fill(dir / "write/filler2", std::ios::binary);
    while (fill.put('f')) fill.flush();
  }
  TableOnEngine game(dir / "write");
  ASSERT_TRUE(game.initiated);
  EXPECT_EQ(ConfirmNova(game), kNewTable);
  EXPECT_TRUE(game.Logged("not written")) << "the failed save is logged";
  EXPECT_EQ(ReadFile(dir / "write/Info/Data.txt"), before) << "the old file is whole";
  EXPECT_EQ(ReadTable(dir / "write/Info/Data.txt"), kStoredTable);
  // Space again: the next save writes what the failed one could not, ranked
  // against the table this run remembers.
  fs::remove(dir / "write/filler");
  fs::remove(dir / "write/filler2");
  Table next = kNewTable;
  next.points[2] = 4501;
  EXPECT_EQ(game.Confirm("Borin", 4501), next);
  EXPECT_EQ(ReadTable(dir / "write/Info/Data.txt"), next);
}

// A child process confirms one new best score after another, as fast as it
// can, and is killed at a random moment; the file must always read as a
// whole table: each row's name is the one stored with its points ("P" and
// the points), the rows in order. A torn save would pair a name with
// another save's points.
TEST(IniFaults, KilledWhileSavingTheFileHoldsAWholeTable) {
  const Table start = {{"P3000", "P2000", "P1000"}, {3000, 2000, 1000}};
  std::mt19937 rng(1218);
  int torn = 0, kills = 0;
  std::string firstTorn;
  for (int round = 0; round < 50; ++round) {
    ScratchDir dir;
    ASSERT_TRUE(WriteTable(dir / "Info/Data.txt", start));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TableOnEngine game(dir.path());
      for (std::int32_t points = 4000;; ++points) game.Confirm("P" + std::to_string(points), points);
    }
    usleep(2000 + rng() % 40000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
    ++kills;
    const Table t = ReadTable(dir / "Info/Data.txt");
    for (int r = 0; r < 3; ++r) {
      const bool whole = t.names[r] == "P" + std::to_string(t.points[r]) && (r == 0 || t.points[r] < t.points[r - 1]);
      if (!whole) {
        if (torn++ == 0) {
          std::ostringstream o;
          o << "round " << round << ": " << t;
          firstTorn = o.str();
        }
        break;
      }
    }
  }
  EXPECT_EQ(kills, 50);
  EXPECT_EQ(torn, 0) << torn << " of 50 kills left a torn table; first: " << firstTorn;
}

}  // namespace
}  // namespace faults
