// Where the engine keeps its files on Linux when it cannot write beside
// the game: the XDG data directory.
#include <gtest/gtest.h>

#include "paths.h"
#include "test_dir.h"

namespace {

namespace paths = zorva::paths;

TEST(Paths, UserDataDirFollowsXdgThenHome) {
  {
    EnvVar xdg("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(paths::UserDataDir(), "/x/data/zorva");
  }
  {
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    EnvVar home("HOME", "/home/p");
    EXPECT_EQ(paths::UserDataDir(), "/home/p/.local/share/zorva");
  }
  {
    EnvVar xdg("XDG_DATA_HOME", "relative/ignored");
    EnvVar home("HOME", "/home/p");
    EXPECT_EQ(paths::UserDataDir(), "/home/p/.local/share/zorva");
  }
}

}  // namespace
