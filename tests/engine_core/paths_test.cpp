// Game paths and the directories the engine reads from and writes to.
#include "paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "test_dir.h"

namespace {

namespace paths = zorva::paths;

// FromGamePath turns each backslash into a slash and leaves slashes already there alone, so the
// mixed form "Info/mixed\\x" comes out as "Info/mixed/x" and an empty path stays empty.
TEST(Paths, GamePathsUseSlashes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Info\\resources.txt", "Info/resources.txt"}, {"Info\\fonts\\a.ttf", "Info/fonts/a.ttf"},
               {"bootlog.log", "bootlog.log"}, {"Info/mixed\\x", "Info/mixed/x"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(paths::FromGamePath(c.in), c.out) << c.in;
  // Join puts exactly one slash between its parts whether or not the first ends in one, and an
  // absolute second part replaces the first altogether.
  EXPECT_EQ(paths::Join("/a/b", "Info/x"), "/a/b/Info/x");
  EXPECT_EQ(paths::Join("/a/b/", "Info/x"), "/a/b/Info/x");
  EXPECT_EQ(paths::Join("/a/b", "/abs"), "/abs");
  EXPECT_EQ(paths::DirName("/a/b/c.txt"), "/a/b");
  // A bare file name has the current directory as its folder, not an empty string.
  EXPECT_EQ(paths::DirName("c.txt"), ".");
}

TEST(Paths, WritesGoBesideTheGameOrFallBackKeepingTheSubPath) {
  TestDir dir;
  std::filesystem::create_directories(dir / "game");
  // WritePath takes the game's own backslash form and makes the missing folders on the way to the
  // file, so Info/ need not exist beforehand.
  std::string p = paths::WritePath("Info\\Data.txt", dir / "game", dir / "user");
  EXPECT_EQ(p, dir / "game/Info/Data.txt");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "game/Info"));

  // A game directory that cannot hold files (it lies under a regular file).
  std::ofstream(dir / "file") << "x";
  p = paths::WritePath("Info\\Data.txt", dir / "file/game", dir / "user/zorva");
  EXPECT_EQ(p, dir / "user/zorva/Info/Data.txt");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "user/zorva/Info"));
  EXPECT_EQ(paths::WritePath("bootlog.log", dir / "file/game", dir / "user"), dir / "user/bootlog.log");

  // An absolute path comes back as it is, and neither directory is put in front of it.
  EXPECT_EQ(paths::WritePath(dir / "abs/x.log", dir / "game", dir / "user"), dir / "abs/x.log");
  EXPECT_FALSE(paths::DirectoryWritable(dir / "file"));
  EXPECT_TRUE(paths::DirectoryWritable(dir / "game"));
}

// The rows cover the edges: ".." at the root is dropped, but in a relative path it stays once
// nothing is left to cancel. In "a/../../b" the first ".." removes "a" and the second remains,
// giving "../b". A trailing slash goes, an empty result becomes ".", and a drive or the double
// slash of a share name is kept.
TEST(Paths, LexicallyNormalTakesOutDotsAndDoubledSlashes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"/usr/games/../share/games/zorva", "/usr/share/games/zorva"},
               {"/usr/bin/../share/zorva/", "/usr/share/zorva"},
               {"/a/./b//c", "/a/b/c"},
               {"/a/b/../../..", "/"},
               {"/..", "/"},
               {"a/../../b", "../b"},
               {"./", "."},
               {"", "."},
               {"C:/Games/ZORVA/../share", "C:/Games/share"},
               {"//server/share/../x", "//server/x"}};
  for (const Case& c : cases) EXPECT_EQ(paths::LexicallyNormal(c.in), c.out) << c.in;
}

// Every file and folder under root.
std::set<std::string> Listing(const std::string& root) {
  std::set<std::string> out;
  // The iterator's order is unspecified, so the entries go into a set. Paths relative to root,
  // with forward slashes, let two listings be compared on any platform.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    out.insert(std::filesystem::relative(entry.path(), root).generic_string());
  return out;
}

// Each layout a copy of the game can be found in: where its data is read
// from, and where its table and log go.
TEST(Paths, OnlyACopyWhoseDataIsItsOwnDirectoryWritesBesideItself) {
  TestDir dir;
  for (const char* info : {"unpacked/Info", "usr/share/zorva/Info", "deb/usr/share/games/zorva/Info"}) {
    std::filesystem::create_directories(dir / info);
    std::ofstream(dir / (std::string(info) + "/resources.txt")) << "# script\n";
  }
  // These folders get no Info/ of their own. The first two must find their data through the share
  // folder next to them, while "bare" has none to find.
  for (const char* bin : {"usr/bin", "deb/usr/games", "bare"}) std::filesystem::create_directories(dir / bin);
  // An earlier run's Info/ beside an installed binary holds no resource
  // script: it does not make that directory the data directory.
  std::filesystem::create_directories(dir / "old/usr/bin/Info");
  std::filesystem::create_directories(dir / "old/usr/share/zorva/Info");
  std::ofstream(dir / "old/usr/share/zorva/Info/resources.txt") << "# script\n";
  // Taken after the setup and before any path is worked out, so that whatever is new later was
  // made by the calls under test.
  const std::set<std::string> before = Listing(dir.path());

  // Not created here, so its parent folders also show up among what was made.
  const std::string user = dir / "home/.local/share/zorva";
  struct Case {
    const char* what;
    std::string exe, userDir;
    std::string data, table, log;  // expected; empty: nowhere
  } cases[] = {
      {"unpacked copy", dir / "unpacked", user, dir / "unpacked", dir / "unpacked/Info/Data.txt",
       dir / "unpacked/bootlog.log"},
      {"unpacked copy, no user directory", dir / "unpacked", "", dir / "unpacked", dir / "unpacked/Info/Data.txt",
       dir / "unpacked/bootlog.log"},
      {"bin/ and share/zorva", dir / "usr/bin", user, dir / "usr/share/zorva", user + "/Info/Data.txt",
       user + "/bootlog.log"},
      {"games/ and share/games/zorva", dir / "deb/usr/games", user, dir / "deb/usr/share/games/zorva",
       user + "/Info/Data.txt", user + "/bootlog.log"},
      {"installed with an old Info/ beside the binary", dir / "old/usr/bin", user, dir / "old/usr/share/zorva",
       user + "/Info/Data.txt", user + "/bootlog.log"},
      {"installed, no user directory", dir / "deb/usr/games", "", dir / "deb/usr/share/games/zorva", "", ""},
      {"no data anywhere", dir / "bare", user, dir / "bare", dir / "bare/Info/Data.txt", dir / "bare/bootlog.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = paths::DataDirFor(c.exe);
    EXPECT_EQ(data, c.data);
    // The choice depends on whether the data directory is the program's own. For "deb/usr/games"
    // the data lies in share/games/zorva, so writes go to the user directory, or nowhere if that
    // is empty. For "bare" DataDirFor gives back the program's directory itself, so writes go
    // beside it.
    const paths::WriteDirs dirs = paths::WriteDirsFor(c.exe, data, c.userDir);
    EXPECT_EQ(paths::WritePath("Info\\Data.txt", dirs.preferred, dirs.fallback), c.table);
    EXPECT_EQ(paths::WritePath("bootlog.log", dirs.preferred, dirs.fallback), c.log);
  }
  // Nothing was made in an installed tree: only the unpacked copy's Info/
  // already there, and the user's directory, were written to.
  std::set<std::string> made = Listing(dir.path());
  for (const std::string& path : before) made.erase(path);
  // No Data.txt or bootlog.log is listed, because WritePath makes folders but leaves no file
  // behind. "bare/Info" comes from the last row.
  EXPECT_EQ(made, (std::set<std::string>{"home", "home/.local", "home/.local/share", "home/.local/share/zorva",
                                         "home/.local/share/zorva/Info", "bare/Info"}));
}

}  // namespace
