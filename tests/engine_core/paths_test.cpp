// Game paths and the directories the engine reads from and writes to.
#include "paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_dir.h"

namespace {

namespace paths = zorva::paths;

TEST(Paths, GamePathsUseSlashes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Info\\resources.txt", "Info/resources.txt"}, {"Info\\fonts\\a.ttf", "Info/fonts/a.ttf"},
               {"bootlog.log", "bootlog.log"}, {"Info/mixed\\x", "Info/mixed/x"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(paths::FromGamePath(c.in), c.out) << c.in;
  EXPECT_EQ(paths::Join("/a/b", "Info/x"), "/a/b/Info/x");
  EXPECT_EQ(paths::Join("/a/b/", "Info/x"), "/a/b/Info/x");
  EXPECT_EQ(paths::Join("/a/b", "/abs"), "/abs");
  EXPECT_EQ(paths::DirName("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(paths::DirName("c.txt"), ".");
}

TEST(Paths, WritesGoBesideTheGameOrFallBackKeepingTheSubPath) {
  TestDir dir;
  std::filesystem::create_directories(dir / "game");
  std::string p = paths::WritePath("Info\\Data.txt", dir / "game", dir / "user");
  EXPECT_EQ(p, dir / "game/Info/Data.txt");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "game/Info"));

  // A game directory that cannot hold files (it lies under a regular file).
  std::ofstream(dir / "file") << "x";
  p = paths::WritePath("Info\\Data.txt", dir / "file/game", dir / "user/zorva");
  EXPECT_EQ(p, dir / "user/zorva/Info/Data.txt");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "user/zorva/Info"));
  EXPECT_EQ(paths::WritePath("bootlog.log", dir / "file/game", dir / "user"), dir / "user/bootlog.log");

  EXPECT_EQ(paths::WritePath(dir / "abs/x.log", dir / "game", dir / "user"), dir / "abs/x.log");
  EXPECT_FALSE(paths::DirectoryWritable(dir / "file"));
  EXPECT_TRUE(paths::DirectoryWritable(dir / "game"));
}

TEST(Paths, DataDirIsBesideTheExecutableOrTheInstalledShare) {
  TestDir dir;
  for (const char* info : {"build/Info", "usr/share/zorva/Info", "deb/usr/share/games/zorva/Info"}) {
    std::filesystem::create_directories(dir / info);
    std::ofstream(dir / (std::string(info) + "/resources.txt")) << "# script\n";
  }
  // An installed binary whose directory got an Info/ for the INI file only.
  std::filesystem::create_directories(dir / "usr/bin/Info");
  std::filesystem::create_directories(dir / "bare");
  EXPECT_EQ(paths::DataDirFor(dir / "build"), dir / "build");
  EXPECT_EQ(std::filesystem::canonical(paths::DataDirFor(dir / "usr/bin")),
            std::filesystem::canonical(dir / "usr/share/zorva"));
  // Debian's games layout: /usr/games beside /usr/share/games/zorva.
  std::filesystem::create_directories(dir / "deb/usr/games");
  EXPECT_EQ(std::filesystem::canonical(paths::DataDirFor(dir / "deb/usr/games")),
            std::filesystem::canonical(dir / "deb/usr/share/games/zorva"));
  EXPECT_EQ(paths::DataDirFor(dir / "bare"), dir / "bare");
}

}  // namespace
