// INI files on what only Linux offers a test: a tmpfs that fills up, mounts
// made read-only, and writers killed mid-write. Each case is met twice in
// one run: by the INI store used directly (its return values, its log, a
// value remembered across a failed write) and by the game's best-three
// table on the headless engine, which writes through the same store.
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "ini_faults_support.h"

namespace faults {
namespace {

using zorva::IniStore;

// A mount on a directory, taken off again at the end of the test. A refused
// mount (not root, or no CAP_SYS_ADMIN) makes a call return false and
// Refused() say why: the test then skips itself in its own body, since
// GTEST_SKIP in a helper would return from the helper only and leave the
// test running on a plain folder.
class Mount {
 public:
  Mount() = default;
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount() {
    if (!target_.empty()) umount2(target_.c_str(), MNT_DETACH);
  }

  // An empty tmpfs of `size` bytes ("64k") over dir.
  bool Tmpfs(const std::string& dir, const char* size) {
    const std::string options = std::string("size=") + size;
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) return Failed();
    target_ = dir;
    return true;
  }
  // dir over itself, read-only: what it holds stays readable.
  bool BindReadOnly(const std::string& dir) {
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return Failed();
    target_ = dir;
    if (mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return Failed();
    return true;
  }
  const std::string& Refused() const { return refused_; }

 private:
  bool Failed() {
    refused_ = std::string("mount not permitted here: ") + std::strerror(errno);
    return false;
  }
  std::string target_, refused_;
};

// Temporary files of a write left in dir.
int TemporaryFilesIn(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(".tmp-") != std::string::npos;
  return n;
}

// Fills the disk under dir to its last byte: 1 KiB blocks, then single bytes.
void FillDisk(const std::string& dir) {
  {
    std::ofstream fill(dir + "/filler", std::ios::binary);
    const std::string block(1024, 'f');
    while (fill.write(block.data(), block.size())) fill.flush();
  }
  std::ofstream fill(dir + "/filler2", std::ios::binary);
  while (fill.put('f')) fill.flush();
}

void FreeDisk(const std::string& dir) {
  fs::remove(dir + "/filler");
  fs::remove(dir + "/filler2");
}

using Log = std::vector<std::string>;
IniStore::LogFn Into(Log* log) {
  return [log](const std::string& line) { log->push_back(line); };
}

TEST(IniFaults, FullDiskKeepsTheOldFilesAndTheNextWriteCatchesUp) {
  ScratchDir dir;
  const std::string write = dir / "write";
  fs::create_directories(write);
  Mount disk;
  if (!disk.Tmpfs(write, "64k")) GTEST_SKIP() << disk.Refused();
  const std::string storePath = write + "/Store.txt", tablePath = write + "/Info/Data.txt";
  Log log;
  IniStore store(storePath, {}, Into(&log));
  ASSERT_TRUE(store.SetString("s", "name", "kept"));
  ASSERT_TRUE(store.SetInt("s", "points", 77));
  ASSERT_TRUE(WriteTable(tablePath, kStoredTable));
  const std::string storeBefore = ReadFile(storePath), tableBefore = ReadFile(tablePath);
  FillDisk(write);

  // The store: the set fails and says so, the file is whole and as it was.
  EXPECT_FALSE(store.SetString("s", "big", std::string(8000, 'b')));
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(ReadFile(storePath), storeBefore);
  IniStore fresh(storePath);
  EXPECT_EQ(fresh.GetString("s", "name", ""), "kept");
  EXPECT_EQ(fresh.GetInt("s", "points", 0), 77);

  // The game: the match still holds its new table; the file keeps the old.
  TableOnEngine game(write);
  ASSERT_TRUE(game.initiated);
  EXPECT_EQ(ConfirmNova(game), kNewTable);
  EXPECT_TRUE(game.Logged("not written")) << "the failed save is logged";
  EXPECT_EQ(ReadFile(tablePath), tableBefore) << "the old file is whole";
  EXPECT_EQ(ReadTable(tablePath), kStoredTable);

  EXPECT_EQ(TemporaryFilesIn(write), 0);
  EXPECT_EQ(TemporaryFilesIn(write + "/Info"), 0);

  // Space again: the next write carries what the failed one could not.
  FreeDisk(write);
  EXPECT_TRUE(store.SetInt("s", "points", 78));
  IniStore after(storePath);
  EXPECT_EQ(after.GetString("s", "big", "").size(), 8000u);
  EXPECT_EQ(after.GetInt("s", "points", 0), 78);
  // The game's next save is ranked against the table this run remembers.
  Table next = kNewTable;
  next.points[2] = 4501;
  EXPECT_EQ(game.Confirm("Borin", 4501), next);
  EXPECT_EQ(ReadTable(tablePath), next);
}

TEST(IniFaults, ReadOnlyDataAndWriteDirectoriesKeepTheStoredFiles) {
  ScratchDir dir;
  CopyGameData(dir / "data");
  const std::string storePath = dir / "write/Store.txt", tablePath = dir / "write/Info/Data.txt";
  ASSERT_TRUE(WriteTable(tablePath, kStoredTable));
  ASSERT_TRUE(IniStore(storePath).SetString("s", "name", "kept"));
  const std::string storeBefore = ReadFile(storePath), tableBefore = ReadFile(tablePath);
  Mount data, write;
  if (!data.BindReadOnly(dir / "data")) GTEST_SKIP() << data.Refused();
  if (!write.BindReadOnly(dir / "write")) GTEST_SKIP() << write.Refused();

  // The store reads what is there; the set fails with one line in the log
  // (the lock file cannot be opened for writing there either, and the
  // store goes on without it quietly).
  Log log;
  IniStore store(storePath, {}, Into(&log));
  EXPECT_EQ(store.GetString("s", "name", ""), "kept");
  EXPECT_FALSE(store.SetString("s", "name", "new"));
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(ReadFile(storePath), storeBefore);

  {
    TableOnEngine game(dir / "write");
    ASSERT_TRUE(game.initiated);
    EXPECT_EQ(game.Load(), kStoredTable);
    EXPECT_EQ(ConfirmNova(game), kNewTable);
    EXPECT_TRUE(game.Logged("not written")) << "the failed save is logged";
  }
  EXPECT_EQ(ReadFile(tablePath), tableBefore);
  // The whole program on the read-only copy: the list shows the stored table.
  const GameRun run = RunGame(dir / "data", dir / "write", 1000, VisitScoresThenPlay());
  EXPECT_TRUE(run.scoresSeen);
  EXPECT_EQ(run.scoresShown, kStoredTable);
  EXPECT_TRUE(run.matchPlayed) << run.LogText();
}

// Two children write as fast as they can and are killed together at a
// random moment: one sets a counter and a 20000-byte value on the store,
// one confirms one new best score after another in the game. Each file must
// read whole afterwards: the long value entire and the counter a number (or
// not yet there); each table row's name the one stored with its points ("P"
// and the points), the rows in order. A torn save would cut the long value
// or pair a name with another save's points.
TEST(IniFaults, KilledWritersNeverLeaveATornFile) {
  const Table start = {{"P3000", "P2000", "P1000"}, {3000, 2000, 1000}};
  const std::string payload(20000, 'p');
  constexpr int kRounds = 50;
  std::mt19937 rng(1218);
  int torn = 0, kills = 0;
  std::string firstTorn;
  for (int round = 0; round < kRounds; ++round) {
    ScratchDir dir;
    const std::string storePath = dir / "Store.txt", tablePath = dir / "Info/Data.txt";
    ASSERT_TRUE(IniStore(storePath).SetString("s", "payload", payload));
    ASSERT_TRUE(WriteTable(tablePath, start));
    const pid_t storeWriter = fork();
    ASSERT_GE(storeWriter, 0);
    if (storeWriter == 0) {
      IniStore store(storePath);
      for (int i = 0;; ++i) {
        store.SetInt("s", "n", i);
        store.SetString("s", "payload", payload);
      }
    }
    const pid_t gameWriter = fork();
    if (gameWriter == 0) {
      TableOnEngine game(dir.path());
      for (std::int32_t points = 4000;; ++points) game.Confirm("P" + std::to_string(points), points);
    }
    usleep(2000 + rng() % 40000);
    kill(storeWriter, SIGKILL);
    if (gameWriter > 0) kill(gameWriter, SIGKILL);
    int status = 0;
    waitpid(storeWriter, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the store's writer ended by itself";
    ASSERT_GT(gameWriter, 0) << "fork failed";
    waitpid(gameWriter, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the game's writer ended by itself";
    ++kills;

    IniStore check(storePath);
    EXPECT_EQ(check.GetString("s", "payload", ""), payload) << "round " << round;
    const std::string n = check.GetString("s", "n", "absent");
    int parsed = 0;
    EXPECT_TRUE(n == "absent" || IniStore::ParseInt(n, &parsed)) << "round " << round << ": " << n;

    const Table t = ReadTable(tablePath);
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
  EXPECT_EQ(kills, kRounds);
  EXPECT_EQ(torn, 0) << torn << " of " << kRounds << " kills left a torn table; first: " << firstTorn;
}

}  // namespace
}  // namespace faults
