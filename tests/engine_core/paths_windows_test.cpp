// Paths on Windows: drive and share names are absolute, the program's folder
// is found, and files that cannot go beside the game go to the roaming
// application data's ZORVA folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "paths.h"

namespace {

namespace fs = std::filesystem;
namespace paths = zorva::paths;

TEST(WindowsPaths, DrivesSharesAndRootsAreAbsolute) {
  const struct {
    const char* path;
    bool absolute;
  } cases[] = {{"C:/Games/ZORVA", true}, {"c:\\Games", true},      {"\\\\server\\share", true},
               {"/tmp", true},           {"Info\\Data.txt", false}, {"C:relative", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(paths::IsAbsolute(c.path), c.absolute) << c.path;
  EXPECT_EQ(paths::Join("C:/Games", "D:/elsewhere"), "D:/elsewhere");
}

TEST(WindowsPaths, ExecutableDirIsTheProgramsFolder) {
  const std::string dir = paths::ExecutableDir();
  EXPECT_EQ(dir.find('\\'), std::string::npos) << dir;
  EXPECT_TRUE(fs::equivalent(dir, ZORVA_BUILD_DIR)) << dir;
}

TEST(WindowsPaths, UserDataDirIsZorvaInTheRoamingApplicationData) {
  const char* appData = std::getenv("APPDATA");
  ASSERT_NE(appData, nullptr);
  const std::string dir = paths::UserDataDir();
  EXPECT_TRUE(paths::IsAbsolute(dir)) << dir;
  EXPECT_EQ(fs::path(dir).lexically_normal(), (fs::path(appData) / "ZORVA").lexically_normal());
}

}  // namespace
