// A table file the system cannot examine or read is never taken for "no
// table": stat failing with EOVERFLOW (a 32-bit program without 64-bit
// file calls on a file whose inode number or size does not fit), EACCES or
// EIO, and fstat failing on the opened file. The table then shows the
// defaults, the save that follows is refused and logged, and the stored
// file keeps its bytes; once the file reads again the stored table is back
// and saves work.
//
// The faults come from stat and fstat defined in this program: they take the
// place of the C library's for the engine linked into it, fail on a file
// named Data.txt while a fault is set, and pass every other call on.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <ostream>

#include "ini_faults_support.h"

namespace {

struct Fault {
  bool onStat = false, onFstat = false;
  int error = 0;
  int hits = 0;
};
Fault fault;

bool IsTable(const char* path) {
  std::string p = path ? path : "";
  return p.size() >= 9 && p.compare(p.size() - 9, 9, "/Data.txt") == 0;
}

// The file an open descriptor names, through /proc.
bool DescriptorIsTable(int fd) {
  char link[4096];
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
  if (n <= 0) return false;
  link[n] = '\0';
  return IsTable(link);
}

}  // namespace

extern "C" int stat(const char* __restrict path, struct stat* __restrict st) noexcept {
  using Fn = int (*)(const char*, struct stat*);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "stat"));
  if (fault.onStat && IsTable(path)) {
    ++fault.hits;
    errno = fault.error;
    return -1;
  }
  return real(path, st);
}

extern "C" int fstat(int fd, struct stat* st) noexcept {
  using Fn = int (*)(int, struct stat*);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fstat"));
  if (fault.onFstat && DescriptorIsTable(fd)) {
    ++fault.hits;
    errno = fault.error;
    return -1;
  }
  return real(fd, st);
}

namespace faults {
namespace {

struct Case {
  const char* name;
  bool onStat;
  int error;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UnreadableTable : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { fault = {}; }
};

TEST_P(UnreadableTable, IsNeverWrittenOver) {
  const Case& c = GetParam();
  ScratchDir dir;
  const std::string tablePath = dir / "Info/Data.txt";
  ASSERT_TRUE(WriteTable(tablePath, kStoredTable));
  const std::string before = ReadFile(tablePath);

  TableOnEngine game(dir.path().string());
  ASSERT_TRUE(game.initiated);
  fault.onStat = c.onStat;
  fault.onFstat = !c.onStat;
  fault.error = c.error;
  EXPECT_EQ(game.Load(), kDefaults) << "shown as the defaults while it cannot be read";
  EXPECT_EQ(ConfirmNova(game), kNewOnEmpty);
  EXPECT_GT(fault.hits, 0) << "the engine's calls did not reach the fault";
  EXPECT_TRUE(game.Logged("unreadable")) << "the failed read is logged";
  EXPECT_TRUE(game.Logged("not written")) << "the refused save is logged";
  EXPECT_EQ(ReadFile(tablePath), before) << "the stored table was written over";

  // Readable again: the stored table is back, and a save goes through.
  fault = {};
  EXPECT_EQ(game.Load(), kStoredTable);
  EXPECT_EQ(ConfirmNova(game), kNewTable);
  zorva::IniStore stored(tablePath);
  EXPECT_EQ(stored.GetString("High_Scores_Names", "1", ""), "Nova");
  EXPECT_EQ(stored.GetInt("High_Scores_Points", "1", 0), 123456);
}

const Case kCases[] = {
    {"StatOverflow", true, EOVERFLOW},
    {"StatAccess", true, EACCES},
    {"StatIo", true, EIO},
    {"FstatOverflow", false, EOVERFLOW},
    {"FstatIo", false, EIO},
};

INSTANTIATE_TEST_SUITE_P(Errors, UnreadableTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
