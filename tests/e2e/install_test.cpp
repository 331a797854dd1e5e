// ZORVA installed like a desktop game: `cmake --install` lays out the
// binary, its data, the menu entry and the icon; the installed game finds
// its data under share/zorva (or Debian's share/games/zorva) and keeps its
// files in the user's data directory, never in the installed tree, whoever
// runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Where an install puts the binary and the data.
struct Layout {
  const char* what;
  std::string bin, data;
};
const Layout kPrefixLayout{"bin/ and share/zorva", "bin", "share/zorva"};
const Layout kGamesLayout{"Debian's games/ and share/games/zorva", "games", "share/games/zorva"};

// Installs the build into a fresh prefix in the given layout; empty when
// that failed. Whichever layout the build was configured for, the other is
// made by moving the binary's and the data's folders, as
// ZORVA_GAMES_LAYOUT would have placed them.
std::string Install(const std::string& artifacts, const Layout& layout = kPrefixLayout) {
  std::string prefix = MakeTempDir("zorva-prefix");
  CommandResult r = Run({ZORVA_CMAKE_COMMAND, "--install", BuildDir(), "--prefix", prefix}, {}, 120.0);
  WriteFile(artifacts + "/install.txt", r.out);
  if (r.exitCode != 0) return {};
  std::error_code ec;
  for (const Layout* other : {&kPrefixLayout, &kGamesLayout}) {
    if (other->bin == layout.bin || !fs::exists(prefix + "/" + other->bin + "/zorva")) continue;
    fs::rename(prefix + "/" + other->bin, prefix + "/" + layout.bin, ec);
    if (!ec) fs::create_directories(fs::path(prefix + "/" + layout.data).parent_path(), ec);
    if (!ec) fs::rename(prefix + "/" + other->data, prefix + "/" + layout.data, ec);
  }
  // The engine names its data folder from /proc/self/exe: the real path.
  fs::path real = fs::canonical(prefix, ec);
  return !ec && fs::is_regular_file(real / layout.data / "Info/resources.txt") ? real.string() : std::string();
}

// Every path under root with its type, size and modification time.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    lstat(it->path().c_str(), &st);
    out[fs::relative(it->path(), root).string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
                                                   " " + std::to_string(st.st_mtim.tv_sec) + "." +
                                                   std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

// What differs between two snapshots, one path to a line.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [path, info] : after) {
    auto was = before.find(path);
    if (was == before.end()) out += "  new: " + path + "\n";
    else if (was->second != info) out += "  changed: " + path + "\n";
  }
  for (const auto& [path, info] : before) {
    if (!after.count(path)) out += "  gone: " + path + "\n";
  }
  return out;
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
  // The message box's font is the font package's file, read at run time:
  // no stretch of it is inside the program.
  const std::string font = ReadFile(ZORVA_BOX_FONT), program = ReadFile(p + "/bin/zorva");
  ASSERT_GT(font.size(), 3 * 4096u) << ZORVA_BOX_FONT << " cannot be read";
  ASSERT_FALSE(program.empty());
  for (std::size_t at : {std::size_t{0}, font.size() / 2, font.size() - 4096}) {
    EXPECT_EQ(program.find(font.substr(at, 4096)), std::string::npos)
        << "bytes " << at << " to " << at + 4096 << " of " << ZORVA_BOX_FONT << " are inside the program";
  }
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
  EXPECT_NE(log.find("Data directory: " + prefix.path + "/share/zorva\n"), std::string::npos)
      << "the log in $XDG_DATA_HOME/zorva does not name the installed data as a clean path:\n" << log;
  EXPECT_FALSE(fs::exists(prefix.path + "/bin/bootlog.log"));
  e2e::Run({"chmod", "-R", "u+w", prefix.path});
  std::error_code ec;
  fs::remove_all(user, ec);
}

// Run as root, where every folder of the prefix can be written, the game
// still keeps its log and table in the user's data directory: twice in each
// layout (the second run finds the first one's files), then once with no
// user directory at all, when it writes nowhere. Not one file of the
// installed tree changes.
TEST(Install, WritableInstallNeverWritesIntoItsOwnTree) {
  if (std::string m = MissingToolsMessage(); !m.empty()) FAIL() << m;
  std::string artifacts = ArtifactsDir("Install.WritableInstallNeverWritesIntoItsOwnTree");
  XServer x;
  ASSERT_EQ(x.Start(artifacts), "");
  for (const Layout* layout : {&kPrefixLayout, &kGamesLayout}) {
    SCOPED_TRACE(layout->what);
    const std::string dir = artifacts + "/" + layout->bin;
    fs::create_directories(dir);
    Prefix prefix{Install(dir, *layout)};
    ASSERT_FALSE(prefix.path.empty()) << "cmake --install failed; see " << dir << "/install.txt";
    const auto before = Snapshot(prefix.path);
    Prefix user{MakeTempDir("zorva-user")};
    struct GameRun {
      const char* what;
      const char* name;
      std::map<std::string, std::string> env;
    } runs[] = {{"first run", "run1", {{"XDG_DATA_HOME", user.path}}},
                {"second run", "run2", {{"XDG_DATA_HOME", user.path}}},
                {"no user directory", "nowhere", {{"XDG_DATA_HOME", ""}, {"HOME", ""}}}};
    for (const GameRun& run : runs) {
      SCOPED_TRACE(run.what);
      const std::string runDir = dir + "/" + run.name;
      fs::create_directories(runDir);
      GameOptions options;
      options.captureAudio = false;
      options.binary = prefix.path + "/" + layout->bin + "/zorva";
      options.env = run.env;
      Game game(x, runDir, options);
      ASSERT_EQ(game.Start(), "");
      ASSERT_FALSE(game.WaitForWindow().empty()) << "no window; see " << runDir << "/game-output.txt";
      Image shot;
      ASSERT_TRUE(WaitForMenu(game, &shot)) << "the installed game shows no title menu";
      // The high-scores list reads the table, which settles where it lives.
      ASSERT_TRUE(OpenHighScores(game, &shot)) << "no high-scores screen";
      ASSERT_TRUE(game.Press("Escape", 0.1));
      std::optional<int> code = game.WaitExit(5.0);
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(*code, 0);
      EXPECT_EQ(Changes(before, Snapshot(prefix.path)), "") << "the game wrote into its installed tree";
      // Nor, with nowhere to write, into the folder it was started from.
      EXPECT_FALSE(fs::exists(game.Dir() + "/bootlog.log"));
      EXPECT_FALSE(fs::exists(game.Dir() + "/Info"));
    }
    const std::string log = ReadFile(user.path + "/zorva/bootlog.log");
    EXPECT_NE(log.find("Data directory: " + prefix.path + "/" + layout->data + "\n"), std::string::npos)
        << "the log in $XDG_DATA_HOME/zorva does not name the installed data as a clean path:\n" << log;
    EXPECT_TRUE(fs::is_directory(user.path + "/zorva/Info")) << "the table's folder is not in $XDG_DATA_HOME/zorva";
  }
}

}  // namespace
}  // namespace e2e
