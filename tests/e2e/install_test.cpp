// ZORVA installed like a desktop game: `cmake --install` lays out the
// binary, its data, the menu entry and the icon; the installed game finds
// its data under share/zorva and keeps its files in the user's data
// directory when it cannot write beside itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Installs the build into a fresh prefix; empty when that failed.
std::string Install(const std::string& artifacts) {
  std::string prefix = MakeTempDir("zorva-prefix");
  CommandResult r = Run({ZORVA_CMAKE_COMMAND, "--install", BuildDir(), "--prefix", prefix}, {}, 120.0);
  WriteFile(artifacts + "/install.txt", r.out);
  return r.exitCode == 0 ? prefix : std::string();
}

struct Prefix {
  std::string path;
  ~Prefix() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

TEST(Install, LaysOutBinaryDataMenuEntryAndIcon) {
  std::string artifacts = ArtifactsDir("Install.LaysOutBinaryDataMenuEntryAndIcon");
  Prefix prefix{Install(artifacts)};
  ASSERT_FALSE(prefix.path.empty()) << "cmake --install failed; see " << artifacts << "/install.txt";
  const std::string& p = prefix.path;
  EXPECT_EQ(access((p + "/bin/zorva").c_str(), X_OK), 0) << "no executable bin/zorva";
  EXPECT_EQ(ReadFile(p + "/share/zorva/Info/resources.txt"), ReadFile(BuildDir() + "/Info/resources.txt"));
  for (const char* file : {"bg.png", "sprites.png", "fonts/kosmos.otf", "music/mainmenu.ogg",
                           "fonts/FerriteCore-COPYRIGHT.txt", "fonts/Beteckna-COPYRIGHT.txt", "fonts/GPL-3.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(p + "/share/zorva/Info/" + file)) << file << " is not installed";
  }
  EXPECT_NE(ReadFile(p + "/share/doc/zorva/dejavu-fonts-copyright").find("Bitstream Vera"), std::string::npos)
      << "the licence of the font built into the program is not installed";
  const std::string entry = p + "/share/applications/" ZORVA_APP_ID ".desktop";
  std::string desktop = ReadFile(entry);
  for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=ZORVA\n", "\nExec=zorva\n",
                           "\nIcon=zorva\n", "\nTerminal=false\n", "\nCategories=Game;ArcadeGame;\n",
                           "\nStartupWMClass=zorva\n"}) {
    EXPECT_NE(desktop.find(line), std::string::npos) << "the menu entry lacks " << line;
  }
  if (HaveTool("desktop-file-validate")) {
    EXPECT_EQ(e2e::Run({"desktop-file-validate", entry}).exitCode, 0);
  }
  EXPECT_TRUE(fs::is_regular_file(p + "/share/metainfo/" ZORVA_APP_ID ".metainfo.xml"));
  EXPECT_TRUE(fs::is_regular_file(p + "/share/man/man6/zorva.6"));
  for (int size : {32, 48, 128, 256}) {
    Image other;
    std::string dir = std::to_string(size) + "x" + std::to_string(size);
    ASSERT_TRUE(other.Load(p + "/share/icons/hicolor/" + dir + "/apps/zorva.png")) << "no " << dir << " icon";
    EXPECT_EQ(other.Width(), size);
    EXPECT_EQ(other.Height(), size);
  }
  Image icon;
  ASSERT_TRUE(icon.Load(p + "/share/icons/hicolor/64x64/apps/zorva.png")) << "no icon";
  EXPECT_EQ(icon.Width(), 64);
  EXPECT_EQ(icon.Height(), 64);
  // A picture, not an empty square: the orange puck near the middle.
  EXPECT_GT(icon.Count({20, 15, 45, 45}, [](Rgb c) { return c.r > 200 && c.g > 100 && c.b < 160; }), 10);
}

// Runs `argv` as a private mount namespace's first process; true when a
// read-only bind mount of dir can be made there.
bool CanMountReadOnly(const std::string& dir) {
  if (!HaveTool("unshare") || !HaveTool("mount")) return false;
  return Run({"unshare", "--mount", "--propagation", "private", "sh", "-c",
              "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && ! touch \"$0/.probe\" 2>/dev/null",
              dir}).exitCode == 0;
}

TEST(Install, ReadOnlyPrefixKeepsItsFilesInTheUsersDataDirectory) {
  if (std::string m = MissingToolsMessage(); !m.empty()) FAIL() << m;
  std::string artifacts = ArtifactsDir("Install.ReadOnlyPrefixKeepsItsFilesInTheUsersDataDirectory");
  Prefix prefix{Install(artifacts)};
  ASSERT_FALSE(prefix.path.empty()) << "cmake --install failed; see " << artifacts << "/install.txt";
  GameOptions options;
  options.binary = prefix.path + "/bin/zorva";
  if (CanMountReadOnly(prefix.path)) {
    // The game runs inside its own mount namespace where the whole prefix
    // is a read-only bind mount of itself.
    options.wrapper = {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                       "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$1\"",
                       prefix.path};
  } else if (geteuid() != 0) {
    e2e::Run({"chmod", "-R", "a-w", prefix.path});
  } else {
    GTEST_SKIP() << "root ignores file modes and no read-only bind mount can be made here";
  }
  std::string user = MakeTempDir("zorva-user");
  options.env["XDG_DATA_HOME"] = user;

  XServer x;
  ASSERT_EQ(x.Start(artifacts), "");
  {
    Game game(x, artifacts, options);
    ASSERT_EQ(game.Start(), "");
    ASSERT_FALSE(game.WaitForWindow().empty()) << "no window; see " << artifacts << "/game-output.txt";
    Image shot;
    // The menu's font and music come from share/zorva.
    ASSERT_TRUE(WaitForMenu(game, &shot)) << "the installed game shows no title menu";
    ExpectTitleMenu(shot);
    ASSERT_TRUE(game.Press("Escape", 0.1));
    std::optional<int> code = game.WaitExit(5.0);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
  }
  std::string log = ReadFile(user + "/zorva/bootlog.log");
  EXPECT_NE(log.find("Data directory: " + prefix.path + "/bin/../share/zorva"), std::string::npos)
      << "the log in $XDG_DATA_HOME/zorva does not name the installed data:\n" << log;
  EXPECT_FALSE(fs::exists(prefix.path + "/bin/bootlog.log"));
  e2e::Run({"chmod", "-R", "u+w", prefix.path});
  std::error_code ec;
  fs::remove_all(user, ec);
}

TEST(Install, WritablePrefixStartsAgainAfterShowingTheTable) {
  if (std::string m = MissingToolsMessage(); !m.empty()) FAIL() << m;
  std::string artifacts = ArtifactsDir("Install.WritablePrefixStartsAgainAfterShowingTheTable");
  Prefix prefix{Install(artifacts)};
  ASSERT_FALSE(prefix.path.empty()) << "cmake --install failed; see " << artifacts << "/install.txt";
  GameOptions options;
  options.binary = prefix.path + "/bin/zorva";
  XServer x;
  ASSERT_EQ(x.Start(artifacts), "");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::string dir = artifacts + "/run" + std::to_string(run);
    fs::create_directories(dir);
    Game game(x, dir, options);
    ASSERT_EQ(game.Start(), "");
    ASSERT_FALSE(game.WaitForWindow().empty()) << "no window; see " << dir << "/game-output.txt";
    Image shot;
    ASSERT_TRUE(WaitForMenu(game, &shot)) << "the installed game shows no title menu";
    // The high-scores list reads the table, which settles where it lives.
    ASSERT_TRUE(OpenHighScores(game, &shot)) << "no high-scores screen";
    ASSERT_TRUE(game.Press("Escape", 0.1));
    std::optional<int> code = game.WaitExit(5.0);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(fs::exists(prefix.path + "/bin/bootlog.log")) << "the log is not beside the writable binary";
  }
}

}  // namespace
}  // namespace e2e
