// Two copies of the game on one table, each a process of its own (this
// program run again as a child): a score stored by one copy while the other
// plays is kept when the other stores its own, whether the two saves come
// one after the other or one copy holds the file's lock while the other
// saves.
#include <chrono>
#include <thread>

#include "ini_faults_support.h"
#include "support/child_test.h"

namespace faults {
namespace {

using zorva_testing::ChildTest;

constexpr const char* kCopyVariable = "ZORVA_TEST_COPY";
constexpr auto kPatience = std::chrono::seconds(60);  // processes start slowly under Wine

// The copies tell each other how far they are with empty marker files.
void Mark(const std::string& dir, const std::string& name) { WriteFile(dir + "/sync/" + name, ""); }
bool Marked(const std::string& dir, const std::string& name) { return fs::exists(dir + "/sync/" + name); }
bool WaitForMark(const std::string& dir, const std::string& name) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!Marked(dir, name)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// What one copy does, passed in kCopyVariable as role|dir|name|handle|points|other.
struct CopyJob {
  std::string role, dir, name, handle;
  std::int32_t points = 0;
  std::string other;  // the copy whose save the "hold" role waits for
};

std::string Encode(const CopyJob& j) {
  return j.role + "|" + j.dir + "|" + j.name + "|" + j.handle + "|" + std::to_string(j.points) + "|" + j.other;
}

CopyJob Decode(const std::string& text) {
  std::vector<std::string> f;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, '|');) f.push_back(part);
  f.resize(6);
  return {f[0], f[1], f[2], f[3], f[4].empty() ? 0 : std::stoi(f[4]), f[5]};
}

// Starts a copy of the game that does job.
std::unique_ptr<ChildTest> StartCopy(const CopyJob& job) {
  setenv(kCopyVariable, Encode(job).c_str(), 1);
  auto child = std::make_unique<ChildTest>("TwoCopies.DISABLED_OneCopy");
  unsetenv(kCopyVariable);
  return child;
}

// The child's side.
//   save: the game on the headless engine loads the table as a match
//         starts, marks "<name>.loaded", waits for "<name>.go", then marks
//         "<name>.saving", ends the match with the points and the handle,
//         and marks "<name>.saved".
//   hold: a copy whose save is slow: in one batch of its INI store it reads
//         the table, ranks its points, marks "<name>.holding", waits until
//         the other copy is saving and half a second more, and writes the
//         rows; once the batch has ended it marks "<name>.released", or
//         "<name>.overtaken" when the other copy's save had already ended.
TEST(TwoCopies, DISABLED_OneCopy) {
  const char* text = std::getenv(kCopyVariable);
  ASSERT_NE(text, nullptr) << "started by a test of two copies only";
  const CopyJob job = Decode(text);
  if (job.role == "save") {
    TableOnEngine game(job.dir);
    ASSERT_TRUE(game.initiated);
    game.StartMatch();
    Mark(job.dir, job.name + ".loaded");
    ASSERT_TRUE(WaitForMark(job.dir, job.name + ".go"));
    Mark(job.dir, job.name + ".saving");
    game.EndMatch(job.handle, job.points);
    Mark(job.dir, job.name + ".saved");
  } else if (job.role == "hold") {
    zorva::IniStore store(job.dir + "/Info/Data.txt");
    store.BeginBatch();
    Table t;
    for (int r = 0; r < 3; ++r) {
      t.names[r] = store.GetString(kBestNamesSection, std::to_string(r + 1), "ERROR");
      t.points[r] = store.GetInt(kBestPointsSection, std::to_string(r + 1), 0);
    }
    int slot = -1;
    ASSERT_TRUE(RankPoints(job.points, t.points, slot));
    for (int j = 2; j > slot; --j) t.names[j] = t.names[j - 1];
    t.names[slot] = job.handle;
    Mark(job.dir, job.name + ".holding");
    EXPECT_TRUE(WaitForMark(job.dir, job.other + ".saving"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int r = 0; r < 3; ++r) {
      store.SetString(kBestNamesSection, std::to_string(r + 1), t.names[r]);
      store.SetInt(kBestPointsSection, std::to_string(r + 1), t.points[r]);
    }
    EXPECT_TRUE(store.EndBatch());
    Mark(job.dir, job.name + (Marked(job.dir, job.other + ".saved") ? ".overtaken" : ".released"));
  } else {
    FAIL() << "unknown role " << job.role;
  }
}

const Table kBothKept = {{"BBB", "AAA", "ERROR"}, {8000, 4500, 0}};

TEST(TwoCopies, SavingOneAfterTheOtherKeepsBothScores) {
  ScratchDir dir;
  auto b = StartCopy({"save", dir.path(), "B", "BBB", 8000, ""});
  auto a = StartCopy({"save", dir.path(), "A", "AAA", 4500, ""});
  ASSERT_TRUE(a->Started() && b->Started());
  ASSERT_TRUE(WaitForMark(dir.path(), "A.loaded"));
  ASSERT_TRUE(WaitForMark(dir.path(), "B.loaded"));
  // Both matches began on the empty table; B stores 8000, then A 4500.
  Mark(dir.path(), "B.go");
  EXPECT_EQ(b->Wait(), 0);
  Mark(dir.path(), "A.go");
  EXPECT_EQ(a->Wait(), 0);
  EXPECT_EQ(ReadTable(dir / "Info/Data.txt"), kBothKept);
}

TEST(TwoCopies, ASaveWaitsForTheCopyThatHoldsTheLock) {
  ScratchDir dir;
  auto saver = StartCopy({"save", dir.path(), "S", "BBB", 8000, ""});
  ASSERT_TRUE(saver->Started());
  ASSERT_TRUE(WaitForMark(dir.path(), "S.loaded"));
  auto holder = StartCopy({"hold", dir.path(), "H", "AAA", 4500, "S"});
  ASSERT_TRUE(holder->Started());
  ASSERT_TRUE(WaitForMark(dir.path(), "H.holding"));
  Mark(dir.path(), "S.go");
  EXPECT_EQ(saver->Wait(), 0);
  EXPECT_EQ(holder->Wait(), 0);
  EXPECT_TRUE(Marked(dir.path(), "H.released")) << "the save ended while the other copy held the lock";
  EXPECT_EQ(ReadTable(dir / "Info/Data.txt"), kBothKept);
}

}  // namespace
}  // namespace faults
