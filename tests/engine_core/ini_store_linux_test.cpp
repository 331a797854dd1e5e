// The INI store against what only Linux offers a test: a tmpfs that fills
// up or turns read-only, and a writer process killed mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ini_store.h"
#include "test_dir.h"

namespace {

using zorva::IniStore;

// Temporary files of a write left in dir.
int TemporaryFilesIn(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    n += e.path().filename().string().find(".tmp-") != std::string::npos;
  return n;
}

// A tmpfs mounted for one test. Mount() says whether it could mount; a test
// skips itself when it could not (GTEST_SKIP in a helper would return from
// the helper only and leave the test running on a plain folder).
class MountedDir : public ::testing::Test {
 protected:
  bool Mount(const char* options) {
    mounted = mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options) == 0;
    return mounted;
  }
  void TearDown() override {
    if (mounted) umount2(dir.path().c_str(), MNT_DETACH);
  }
  TestDir dir;
  bool mounted = false;
};

TEST_F(MountedDir, FullDiskKeepsTheOldFile) {
  if (!Mount("size=16k")) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  const std::string path = dir / "Data.txt";
  std::vector<std::string> log;
  IniStore store(path, {}, [&](const std::string& l) { log.push_back(l); });
  ASSERT_TRUE(store.SetString("s", "name", "kept"));
  ASSERT_TRUE(store.SetInt("s", "points", 77));
  const std::string before = ReadFile(path);
  // Fill the disk, leaving less than the next file needs.
  {
    std::ofstream filler(dir / "filler", std::ios::binary);
    std::string block(1024, 'f');
    for (int i = 0; i < 64 && filler; ++i) filler << block;
  }
  EXPECT_FALSE(store.SetString("s", "big", std::string(8000, 'b')));
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(TemporaryFilesIn(dir.path()), 0);
  IniStore fresh(path);
  EXPECT_EQ(fresh.GetString("s", "name", ""), "kept");
  EXPECT_EQ(fresh.GetInt("s", "points", 0), 77);
  // Room again: the remembered value is written with the next set.
  std::filesystem::remove(dir / "filler");
  EXPECT_TRUE(store.SetInt("s", "points", 78));
  IniStore after(path);
  EXPECT_EQ(after.GetString("s", "big", "").size(), 8000u);
  EXPECT_EQ(after.GetInt("s", "points", 0), 78);
}

TEST_F(MountedDir, ReadOnlyDirectoryKeepsTheOldFile) {
  if (!Mount("size=64k")) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  const std::string path = dir / "Data.txt";
  ASSERT_TRUE(IniStore(path).SetString("s", "name", "kept"));
  const std::string before = ReadFile(path);
  ASSERT_EQ(mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  std::vector<std::string> log;
  IniStore store(path, {}, [&](const std::string& l) { log.push_back(l); });
  EXPECT_EQ(store.GetString("s", "name", ""), "kept");
  EXPECT_FALSE(store.SetString("s", "name", "new"));
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(ReadFile(path), before);
}

TEST(IniStore, KilledWriterNeverLeavesATornFile) {
  TestDir dir;
  const std::string path = dir / "Data.txt";
  const std::string payload(20000, 'p');
  ASSERT_TRUE(IniStore(path).SetString("s", "payload", payload));
  for (int round = 0; round < 8; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      IniStore store(path);
      for (int i = 0;; ++i) {
        store.SetInt("s", "n", i);
        store.SetString("s", "payload", payload);
      }
    }
    // Let it write for a while, then kill it at whatever point it is.
    usleep(static_cast<useconds_t>(2000 + round * 3000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    IniStore check(path);
    EXPECT_EQ(check.GetString("s", "payload", ""), payload) << "round " << round;
    std::string n = check.GetString("s", "n", "absent");
    int parsed = 0;
    EXPECT_TRUE(n == "absent" || IniStore::ParseInt(n, &parsed)) << n;
  }
}

}  // namespace
