// The Debian packages as a maintainer and a player meet them: scripts/package
// builds the game (zorva) and its data (zorva-data, Architecture: all)
// lintian-clean, each holds its own part, the menu entry, metadata and
// manual page validate, and installed together into a throwaway root the
// game runs as an ordinary user under Xvfb, keeps its files in that user's
// ~/.local/share/zorva, never writes its own data and leaves nothing behind
// when removed; and the source tarball's modes do not depend on the umask
// of a clone.
//
// The tests run in order in one process: each later one uses the packages
// the first one built.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string kDesktop = "usr/share/applications/" ZORVA_APP_ID ".desktop";
const std::string kMetainfo = "usr/share/metainfo/" ZORVA_APP_ID ".metainfo.xml";

// The game's package, for this machine's architecture.
std::string GameDeb() {
  std::string arch = e2e::Run({"dpkg", "--print-architecture"}).out;
  while (!arch.empty() && arch.back() == '\n') arch.pop_back();
  return std::string(ZORVA_SOURCE_DIR) + "/build/deb/zorva_" ZORVA_VERSION "_" + arch + ".deb";
}
// The data's package, for every architecture.
const std::string kDataDeb = ZORVA_SOURCE_DIR "/build/deb/zorva-data_" ZORVA_VERSION "_all.deb";

bool BothBuilt() { return fs::is_regular_file(GameDeb()) && fs::is_regular_file(kDataDeb); }

// Runs a command to its end with its standard output and error in a file;
// the exit code, or -1 when it could not start or ran out of time.
int RunLogged(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& log, double timeoutSeconds) {
  Process p = Process::Start(argv, env, log);
  std::optional<int> code = p.Wait(timeoutSeconds);
  return code ? *code : -1;
}

// The value of key in a desktop file of one group.
std::string DesktopValue(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// Every path under root with its type, size and modification time; the
// dpkg database under var/lib/dpkg is left out when asked.
std::map<std::string, std::string> Snapshot(const std::string& root, bool withDatabase = true) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), root).string();
    if (!withDatabase && rel.rfind("var/lib/dpkg", 0) == 0) continue;
    struct stat st {};
    lstat(it->path().c_str(), &st);
    out[rel] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

std::string Listing(const std::map<std::string, std::string>& files) {
  std::string out;
  for (const auto& [path, info] : files) out += "  " + path + "\n";
  return out;
}

// Whether dpkg has the package installed on this machine.
bool InstalledHere(const std::string& package) {
  return e2e::Run({"dpkg-query", "-W", "-f=${Status}", package}).out.find(" installed") != std::string::npos;
}

// A throwaway ordinary user with a home of its own, removed with its home.
struct ThrowawayUser {
  std::string name = "zorva-pkg-" + std::to_string(getpid());
  std::string home;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string base;
  bool Create() {
    base = MakeTempDir("zorva-deb-user");
    if (base.empty()) return false;
    fs::permissions(base, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    home = base + "/home";
    CommandResult r =
        e2e::Run({"useradd", "--create-home", "--home-dir", home, "--shell", "/bin/sh", "--user-group", name});
    if (r.exitCode != 0) return false;
    const passwd* pw = getpwnam(name.c_str());
    uid = pw ? pw->pw_uid : 0;
    gid = pw ? pw->pw_gid : 0;
    return uid != 0;
  }
  ~ThrowawayUser() {
    if (uid != 0 && e2e::Run({"userdel", "--remove", name}).exitCode != 0) {
      ADD_FAILURE() << "userdel " << name << " failed: the throwaway user is left on the machine";
    }
    std::error_code ec;
    if (!base.empty()) fs::remove_all(base, ec);
  }
};

TEST(Package, BuildsLintianClean) {
  std::string artifacts = ArtifactsDir("Package.BuildsLintianClean");
  // The release suite has already run in this build: the package's build
  // skips it.
  const char* options = std::getenv("DEB_BUILD_OPTIONS");
  int code = RunLogged({ZORVA_SOURCE_DIR "/scripts/package"},
                       {{"DEB_BUILD_OPTIONS", std::string(options ? options : "") + " nocheck"}},
                       artifacts + "/package.txt", 1500.0);
  ASSERT_EQ(code, 0) << "scripts/package failed; see " << artifacts << "/package.txt and "
                     << ZORVA_SOURCE_DIR "/build/deb/build.log";
  ASSERT_TRUE(fs::is_regular_file(GameDeb())) << "no " << GameDeb();
  ASSERT_TRUE(fs::is_regular_file(kDataDeb)) << "no " << kDataDeb;
  std::istringstream report(ReadFile(ZORVA_SOURCE_DIR "/build/deb/lintian.txt"));
  std::string line;
  while (std::getline(report, line)) {
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << "lintian: " << line;
  }
}

TEST(Package, MenuEntryMetadataAndManualPageValidate) {
  ASSERT_TRUE(BothBuilt()) << "the packages were not built";
  std::string root = MakeTempDir("zorva-deb-contents");
  ASSERT_EQ(e2e::Run({"dpkg-deb", "-x", GameDeb(), root}).exitCode, 0);
  ASSERT_EQ(e2e::Run({"dpkg-deb", "-x", kDataDeb, root}).exitCode, 0);

  std::string desktop = ReadFile(root + "/" + kDesktop);
  ASSERT_FALSE(desktop.empty()) << "no " << kDesktop;
  CommandResult entry = e2e::Run({"desktop-file-validate", root + "/" + kDesktop});
  EXPECT_EQ(entry.exitCode, 0);
  EXPECT_EQ(entry.out, "") << "desktop-file-validate has hints";
  EXPECT_EQ(DesktopValue(desktop, "Exec"), "zorva");
  CommandResult metainfo = e2e::Run({"appstreamcli", "validate", "--no-net", root + "/" + kMetainfo});
  EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out;
  EXPECT_NE(ReadFile(root + "/" + kMetainfo).find("<release version=\"" ZORVA_VERSION "\""), std::string::npos)
      << "the metadata's newest release is not " ZORVA_VERSION;

  // groff's warnings about the page, and the sections a reader looks for.
  std::string page = root + "/usr/share/man/man6/zorva.6.gz";
  CommandResult warnings = e2e::Run({"sh", "-c", "man --warnings -E UTF-8 -l -Tutf8 -Z \"$0\" 2>&1 >/dev/null", page},
                               {{"LC_ALL", "C.UTF-8"}, {"MANROFFSEQ", ""}, {"MANWIDTH", "80"}});
  EXPECT_EQ(warnings.exitCode, 0);
  EXPECT_EQ(warnings.out, "");
  std::string text = e2e::Run({"man", "-l", page}, {{"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", ""}}).out;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "FILES", "EXIT STATUS", "XDG_DATA_HOME"}) {
    EXPECT_NE(text.find(section), std::string::npos) << "the manual page lacks " << section;
  }

  // The fonts are links into the font packages, which the package depends on.
  for (const char* font : {"kosmos.otf", "eurostile.ttf"}) {
    fs::path link = fs::path("usr/share/games/zorva/Info/fonts") / font;
    ASSERT_TRUE(fs::is_symlink(root / link)) << link << " is not a link";
    fs::path target = (fs::path("/") / link.parent_path() / fs::read_symlink(root / link)).lexically_normal();
    EXPECT_TRUE(fs::is_regular_file(target)) << link << " points to " << target << ", which is not there";
  }
  // The game reads DejaVu Sans itself; the data's links need the others.
  std::string depends = e2e::Run({"dpkg-deb", "-f", GameDeb(), "Depends"}).out;
  for (const char* dep : {"zorva-data (= " ZORVA_VERSION ")", "fonts-dejavu-core", "libsdl2-2.0-0", "libopenal1"}) {
    EXPECT_NE(depends.find(dep), std::string::npos) << "zorva's Depends lacks " << dep << ": " << depends;
  }
  std::string dataDepends = e2e::Run({"dpkg-deb", "-f", kDataDeb, "Depends"}).out;
  for (const char* dep : {"fonts-ferrite-core", "fonts-beteckna"}) {
    EXPECT_NE(dataDepends.find(dep), std::string::npos) << "zorva-data's Depends lacks " << dep << ": " << dataDepends;
  }
  EXPECT_EQ(e2e::Run({"dpkg-deb", "-f", kDataDeb, "Architecture"}).out, "all\n");

  // Each package holds its own part: the data and icons only in zorva-data;
  // the game, its menu entry, metadata and manual page only in zorva.
  auto holds = [](const std::string& deb, const std::string& path) {
    return e2e::Run({"dpkg-deb", "-c", deb}).out.find(" ./" + path) != std::string::npos;
  };
  for (const std::string& path : {std::string("usr/share/games/zorva/"), std::string("usr/share/icons/")}) {
    EXPECT_TRUE(holds(kDataDeb, path)) << "zorva-data lacks " << path;
    EXPECT_FALSE(holds(GameDeb(), path)) << "zorva holds " << path;
  }
  for (const std::string& path : {std::string("usr/games/zorva"), kDesktop, kMetainfo,
                                  std::string("usr/share/man/man6/")}) {
    EXPECT_TRUE(holds(GameDeb(), path)) << "zorva lacks " << path;
    EXPECT_FALSE(holds(kDataDeb, path)) << "zorva-data holds " << path;
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(Package, InstalledGamePlaysAsAnOrdinaryUserAndRemovalLeavesNothing) {
  ASSERT_TRUE(BothBuilt()) << "the packages were not built";
  if (geteuid() != 0) GTEST_SKIP() << "dpkg and the throwaway user need root";
  if (std::string m = MissingToolsMessage(); !m.empty()) FAIL() << m;
  std::string artifacts = ArtifactsDir("Package.InstalledGamePlaysAsAnOrdinaryUserAndRemovalLeavesNothing");

  // A throwaway root whose dpkg database is the machine's: the package's
  // dependencies are checked against the libraries the game will load. The
  // game runs from there on the machine's libraries, and its font links
  // reach the machine's font packages through usr/share/fonts.
  std::string root = MakeTempDir("zorva-deb-root");
  ASSERT_FALSE(root.empty());
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const char* dir : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "usr/share"}) {
    fs::create_directories(root + "/" + dir);
  }
  fs::copy_file("/var/lib/dpkg/status", root + "/var/lib/dpkg/status");
  fs::create_directory_symlink("/usr/share/fonts", root + "/usr/share/fonts");
  WriteFile(root + "/var/lib/dpkg/available", "");
  const auto before = Snapshot(root, false);
  struct RootGuard {
    std::string path;
    ~RootGuard() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } guard{root};

  ASSERT_EQ(RunLogged({"dpkg", "--root=" + root, "--log=" + artifacts + "/dpkg.log", "-i", GameDeb(), kDataDeb}, {},
                      artifacts + "/dpkg-install.txt", 120.0), 0)
      << "dpkg -i failed; see " << artifacts << "/dpkg-install.txt";
  const std::string data = root + "/usr/share/games/zorva";
  ASSERT_TRUE(fs::is_regular_file(data + "/Info/resources.txt"));
  const auto dataBefore = Snapshot(data);

  ThrowawayUser user;
  ASSERT_TRUE(user.Create()) << "useradd failed";

  // The menu entry's command, looked up on a PATH that holds the
  // package's /usr/games, run as the user with no XDG_DATA_HOME set.
  std::string desktop = ReadFile(root + "/" + kDesktop);
  GameOptions options;
  options.captureAudio = false;
  options.binary = DesktopValue(desktop, "Exec");
  // setpriv changes the user and execs in place, so the harness's process
  // group holds the game itself and a failed test still ends it.
  options.wrapper = {"setpriv", "--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid),
                     "--init-groups", "--", "env", "PATH=" + root + "/usr/games:/usr/bin:/bin"};
  options.env = {{"HOME", user.home}, {"USER", user.name}, {"LOGNAME", user.name}, {"XDG_DATA_HOME", ""},
                 {"XDG_RUNTIME_DIR", ""}};
  XServer x;
  ASSERT_EQ(x.Start(artifacts, 70, 79), "");
  {
    Game game(x, artifacts, options);
    ASSERT_EQ(game.Start(), "");
    std::string window = game.WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no window; see " << artifacts << "/game-output.txt";
    // The desktop ties the window to its menu entry by the window's class.
    std::string wmClass = x.Client({"xprop", "-id", window, "WM_CLASS"}).out;
    EXPECT_NE(wmClass.find("\"" + DesktopValue(desktop, "StartupWMClass") + "\"\n"), std::string::npos)
        << "StartupWMClass=" << DesktopValue(desktop, "StartupWMClass") << " but " << wmClass;

    Image shot;
    ASSERT_TRUE(WaitForMenu(game, &shot)) << "the installed game shows no title menu";
    ExpectTitleMenu(shot);
    ASSERT_TRUE(StartMatch(game, &shot)) << "Play starts no match";
    ExpectMatchScreen(shot);
    ASSERT_TRUE(WaitForRally(game, &shot).has_value()) << "the puck never left the serve spot";
    // The idle player loses; a fresh table takes the score with the
    // default handle.
    ASSERT_TRUE(WaitForShot(game, "handle-entry", &shot, ShowsHandleEntry, 240.0, 0.5)) << "no handle entry";
    ASSERT_TRUE(game.Press("Return"));
    ASSERT_TRUE(WaitForShot(game, "dialog", &shot, ShowsDialog, 4.0)) << "no \"Play Again\" dialog";
    ASSERT_TRUE(game.Press("Escape", 0.1));
    std::optional<int> code = game.WaitExit(5.0);
    ASSERT_TRUE(code.has_value()) << "Escape did not end the game";
    EXPECT_EQ(*code, 0);
  }

  const std::string files = user.home + "/.local/share/zorva";
  std::string log = ReadFile(files + "/bootlog.log");
  EXPECT_NE(log.find("Data directory: " + root + "/usr/share/games/zorva\n"), std::string::npos)
      << "the log in ~/.local/share/zorva does not name the package's data:\n" << log;
  std::string ini = ReadFile(files + "/Info/Data.txt");
  EXPECT_EQ(IniValue(ini, "High_Scores_Names", "1"), "Tavorin") << "no table in ~/.local/share/zorva:\n" << ini;
  for (const std::string& file : {files + "/bootlog.log", files + "/Info/Data.txt"}) {
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_uid, user.uid) << file << " does not belong to the player";
  }
  EXPECT_EQ(Snapshot(data), dataBefore) << "the game wrote into /usr/share/games/zorva";

  ASSERT_EQ(RunLogged({"dpkg", "--root=" + root, "--log=" + artifacts + "/dpkg.log", "-r", "zorva", "zorva-data"}, {},
                      artifacts + "/dpkg-remove.txt", 60.0), 0);
  ASSERT_EQ(RunLogged({"dpkg", "--root=" + root, "--log=" + artifacts + "/dpkg.log", "--purge", "zorva", "zorva-data"}, {},
                      artifacts + "/dpkg-purge.txt", 60.0), 0);
  EXPECT_EQ(Listing(Snapshot(root, false)), Listing(before)) << "removing the package left files behind";
  for (const char* package : {"zorva", "zorva-data"}) {
    EXPECT_EQ(e2e::Run({"dpkg", "--root=" + root, "-s", package}).exitCode, 1) << "dpkg still knows " << package;
  }
}

// debian/tests as Debian's CI runs them: autopkgtest installs both packages
// on this machine (the null testbed) with the tests' dependencies, runs the
// smoke test of the installed game under xvfb-run, and the packages are
// purged again.
TEST(Package, AutopkgtestPassesOnTheInstalledPackage) {
  ASSERT_TRUE(BothBuilt()) << "the packages were not built";
  if (geteuid() != 0) GTEST_SKIP() << "autopkgtest's null testbed installs the packages: it needs root";
  for (const char* package : {"zorva", "zorva-data"}) {
    if (InstalledHere(package)) {
      GTEST_SKIP() << package << " is installed on this machine: autopkgtest would replace it and this test purge it";
    }
  }
  std::string artifacts = ArtifactsDir("Package.AutopkgtestPassesOnTheInstalledPackage");
  struct Purge {
    std::string log;
    ~Purge() {
      RunLogged({"dpkg", "--purge", "zorva", "zorva-data"}, {}, log, 120.0);
      for (const char* package : {"zorva", "zorva-data"}) {
        if (InstalledHere(package)) ADD_FAILURE() << package << " is still installed after the purge; see " << log;
      }
    }
  } purge{artifacts + "/purge.txt"};
  // -B: the packages given here, not ones autopkgtest would build again.
  int code = RunLogged({"autopkgtest", "-B", "--output-dir", artifacts + "/out", GameDeb(), kDataDeb,
                        std::string(ZORVA_SOURCE_DIR) + "/", "--", "null"},
                       {}, artifacts + "/autopkgtest.txt", 600.0);
  EXPECT_EQ(code, 0) << "autopkgtest failed (exit code " << code << "); see " << artifacts
                     << "/autopkgtest.txt and " << artifacts << "/out/smoke-stderr:\n"
                     << ReadFile(artifacts + "/out/smoke-stderr");
  // Exit code 0 with the smoke test in the summary: it ran and passed.
  std::string summary = ReadFile(artifacts + "/out/summary");
  EXPECT_EQ(summary.rfind("smoke ", 0), 0u) << summary;
  EXPECT_NE(summary.find(" PASS"), std::string::npos) << summary;
}

// The source tarball's modes are the same whatever umask the tree was cloned
// under: a clone made under umask 077 has 0600 files and 0700 folders, and
// its source package must still hold 0644 files (0755 for programs) and
// 0755 folders. The clone is of the committed tree.
TEST(Package, SourceTarballModesDoNotFollowTheCloneUmask) {
  std::string artifacts = ArtifactsDir("Package.SourceTarballModesDoNotFollowTheCloneUmask");
  std::string base = MakeTempDir("zorva-deb-umask");
  ASSERT_FALSE(base.empty());
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } cleanup{base};
  const std::string clone = base + "/zorva";
  ASSERT_EQ(RunLogged({"sh", "-c", "umask 077 && git -c safe.directory='*' clone -q \"$0\" \"$1\"",
                       ZORVA_SOURCE_DIR, clone},
                      {}, artifacts + "/clone.txt", 120.0),
            0)
      << "git clone failed; see " << artifacts << "/clone.txt";
  auto mode = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  // The clone really carries the umask, or the check below proves nothing.
  ASSERT_EQ(mode(clone + "/README.md"), 0600);
  ASSERT_EQ(mode(clone + "/debian/rules"), 0700);
  ASSERT_EQ(mode(clone + "/debian"), 0700);

  ASSERT_EQ(RunLogged({clone + "/scripts/package", "--source"}, {}, artifacts + "/package.txt", 300.0), 0)
      << "scripts/package --source failed; see " << artifacts << "/package.txt";
  const std::string tarball = clone + "/build/deb/zorva_" ZORVA_VERSION ".tar.xz";
  CommandResult listing = e2e::Run({"tar", "-tvJf", tarball}, {}, 60.0);
  ASSERT_EQ(listing.exitCode, 0) << "cannot list " << tarball;
  WriteFile(artifacts + "/tar-listing.txt", listing.out);
  std::map<std::string, std::string> modes;  // path in the tarball -> mode
  std::istringstream lines(listing.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string perms, owner, size, date, time, path;
    fields >> perms >> owner >> size >> date >> time >> path;
    modes[path] = perms;
  }
  ASSERT_GT(modes.size(), 100u) << "the tarball holds hardly anything; see " << artifacts << "/tar-listing.txt";
  EXPECT_EQ(modes["zorva-" ZORVA_VERSION "/README.md"], "-rw-r--r--");
  EXPECT_EQ(modes["zorva-" ZORVA_VERSION "/debian/rules"], "-rwxr-xr-x");
  EXPECT_EQ(modes["zorva-" ZORVA_VERSION "/debian/"], "drwxr-xr-x");
  for (const auto& [path, perms] : modes) {
    EXPECT_TRUE(perms == "-rw-r--r--" || perms == "-rwxr-xr-x" || perms == "drwxr-xr-x" || perms[0] == 'l')
        << path << " is " << perms << " in the source tarball";
  }
}

}  // namespace
}  // namespace e2e
