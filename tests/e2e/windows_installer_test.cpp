// The Windows installer under Wine, in a fresh prefix, as a player would use
// it from the command line: a silent install, the game started from where it
// went, a silent uninstall that keeps the table, a reinstall that finds it,
// and a running game that stops both without changing a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "e2e_steps.h"
#include "e2e_support.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const char kUninstallKey[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZORVA";

// $ZORVA_E2E_WINDOWS_INSTALLER, else the one the Windows build beside this
// one made.
std::string InstallerPath() {
  const char* path = std::getenv("ZORVA_E2E_WINDOWS_INSTALLER");
  return path ? path : ZORVA_WINDOWS_INSTALLER;
}

// A fresh Wine prefix for one test, with a home of its own (Wine links the
// home's Desktop and other folders into a new prefix). Every Wine program the
// test starts uses it: scripts/emulators/wine-run reads ZORVA_WINEPREFIX.
class FreshPrefix {
 public:
  FreshPrefix() : root_(MakeTempDir("zorva-wine")) {
    if (const char* home = std::getenv("HOME")) oldHome_ = home;
    fs::create_directories(root_ + "/home");
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("ZORVA_WINEPREFIX", Path().c_str(), 1);
    const double start = NowSeconds();
    ready_ = Run({WineRun(), "cmd", "/c", "exit", "0"}, {}, 300.0).exitCode == 0;
    std::printf("fresh Wine prefix made in %.1f s\n", NowSeconds() - start);
  }
  ~FreshPrefix() {
    Run({WineRun(), "wineserver", "-k"}, {}, 20.0);
    unsetenv("ZORVA_WINEPREFIX");
    if (oldHome_.empty()) unsetenv("HOME");
    else setenv("HOME", oldHome_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool Ready() const { return ready_; }
  std::string Path() const { return root_ + "/prefix"; }
  // A variable of the Windows environment, e.g. LOCALAPPDATA.
  std::string Variable(const std::string& name) const {
    std::string out = Run({WineRun(), "cmd", "/c", "echo", "%" + name + "%"}, {}, 60.0).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  // The machine's path for a path on drive C:.
  std::string Unix(const std::string& windows) const {
    if (windows.rfind("C:\\", 0) != 0) return {};
    std::string path = Path() + "/drive_c/" + windows.substr(3);
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  }

 private:
  std::string root_, oldHome_;
  bool ready_ = false;
};

// Runs a Windows program of the prefix to its end; its exit code (-1 when it
// did not end in time) and how long it took.
struct Timed {
  int exitCode;
  double seconds;
};
Timed RunWindows(const std::vector<std::string>& argv, double timeoutSeconds = 120.0) {
  std::vector<std::string> all = {WineRun()};
  all.insert(all.end(), argv.begin(), argv.end());
  const double start = NowSeconds();
  const int code = Run(all, {}, timeoutSeconds).exitCode;
  return {code, NowSeconds() - start};
}
// Waits until every program of the prefix has ended (an uninstaller that
// copied itself away, say).
bool WaitForWine(double timeoutSeconds = 120.0) {
  return Run({WineRun(), "wineserver", "-w"}, {}, timeoutSeconds).exitCode == 0;
}

// The values of a registry key as `reg query` lists them; nothing when the
// key is not there.
std::optional<std::map<std::string, std::string>> RegistryValues(const std::string& key) {
  CommandResult r = Run({WineRun(), "reg", "query", key}, {}, 60.0);
  if (r.exitCode != 0) return std::nullopt;
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "    Name    REG_SZ    value"
    const std::size_t type = line.find("    REG_");
    if (line.rfind("    ", 0) != 0 || type == std::string::npos) continue;
    const std::size_t value = line.find("    ", type + 4);
    values[line.substr(4, type - 4)] = value == std::string::npos ? "" : line.substr(value + 4);
  }
  return values;
}

// What a shell link (.lnk) starts: the target's path from its link info, and
// the working folder and icon from its string data.
struct ShellLink {
  std::string target, workingDir, icon;
};
std::optional<ShellLink> ReadShellLink(const std::string& b) {
  auto u16 = [&](std::size_t at) { return at + 2 <= b.size() ? unsigned(std::uint8_t(b[at])) | unsigned(std::uint8_t(b[at + 1])) << 8 : 0u; };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  auto cString = [&](std::size_t at) {
    std::string s;
    while (at < b.size() && b[at]) s += b[at++];
    return s;
  };
  if (b.size() < 0x4c || u32(0) != 0x4c) return std::nullopt;
  const unsigned flags = u32(0x14);
  enum : unsigned { kIdList = 0x1, kLinkInfo = 0x2, kName = 0x4, kRelativePath = 0x8, kWorkingDir = 0x10,
                    kArguments = 0x20, kIcon = 0x40, kUnicode = 0x80 };
  std::size_t at = 0x4c;
  if (flags & kIdList) at += 2 + u16(at);
  ShellLink link;
  if (flags & kLinkInfo) {
    // Local base path and common path suffix, when the target is on a volume.
    if (u32(at + 8) & 1) link.target = cString(at + u32(at + 16)) + cString(at + u32(at + 24));
    at += u32(at);
  }
  std::string* fields[] = {nullptr, nullptr, &link.workingDir, nullptr, &link.icon};
  const unsigned bits[] = {kName, kRelativePath, kWorkingDir, kArguments, kIcon};
  for (int i = 0; i < 5; ++i) {
    if (!(flags & bits[i])) continue;
    const std::size_t count = u16(at), width = flags & kUnicode ? 2 : 1;
    at += 2;
    if (at + count * width > b.size()) return std::nullopt;
    std::string text;
    for (std::size_t c = 0; c < count; ++c) {
      const unsigned ch = width == 2 ? u16(at + 2 * c) : unsigned(std::uint8_t(b[at + c]));
      text += ch < 128 ? char(ch) : '?';
    }
    // Wine counts the terminating NUL too.
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (fields[i]) *fields[i] = text;
    at += count * width;
  }
  return link;
}

// Every file under dir, by its path relative to dir, with its content.
std::map<std::string, std::string> FilesUnder(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files[fs::relative(it->path(), dir).generic_string()] = ReadFile(it->path());
  }
  return files;
}
std::set<std::string> Names(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, content] : files) names.insert(name);
  return names;
}

// The game's icon (every size the build drew) and version information are
// in the program's resources, and its manifest asks for no elevation.
void ExpectIconVersionAndNoElevation(const std::string& exe, const std::string& what) {
  const std::string bytes = ReadFile(exe);
  ASSERT_FALSE(bytes.empty()) << "cannot read " << exe;
  const std::string icons = fs::path(InstallerPath()).parent_path().string() + "/icons";
  for (int size : {16, 32, 48, 256}) {
    const std::string png = ReadFile(icons + "/zorva-" + std::to_string(size) + ".png");
    ASSERT_FALSE(png.empty()) << "no icon picture of " << size << " in " << icons;
    EXPECT_NE(bytes.find(png), std::string::npos) << what << " lacks the game's " << size << " px icon";
  }
  auto utf16 = [](const std::string& s) {
    std::string out;
    for (char c : s) out += {c, '\0'};
    return out;
  };
  for (const char* text : {"ProductName", "ZORVA", "ProductVersion", ZORVA_VERSION, "CompanyName", "The ZORVA developers"}) {
    EXPECT_NE(bytes.find(utf16(text)), std::string::npos) << what << "'s version information lacks " << text;
  }
  EXPECT_NE(bytes.find("level=\"asInvoker\""), std::string::npos) << what << " may ask for elevation";
  EXPECT_EQ(bytes.find("requireAdministrator"), std::string::npos) << what << " asks for elevation";
}

// From the title menu: "Play", then nothing until the computer has won and
// the handle entry shows; the handle typed over the default and confirmed.
void StoreHandle(Game& game, const std::string& handle) {
  Image shot;
  ASSERT_TRUE(StartMatch(game, &shot)) << "no match screen";
  ASSERT_TRUE(WaitForShot(game, "rally", &shot, ShowsHandleEntry, 240.0, 0.5)) << "no handle entry within 240 s";
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(game.Press("BackSpace", 0.04));  // "Tavorin"
  ASSERT_TRUE(game.Type(handle));
  ASSERT_TRUE(game.Press("Return"));
  ASSERT_TRUE(WaitForShot(game, "dialog", &shot, ShowsDialog, 4.0)) << "no \"Play Again\" dialog";
}

// The installed game, started from its Windows path under the test's X
// server; its log and table are beside it.
GameOptions Installed(const std::string& windowsExe, const std::string& unixDir) {
  GameOptions options;
  options.windowsGame = WindowsGameFromEnvironment();
  options.binary = windowsExe;
  options.filesDir = unixDir;
  return options;
}

// A silent run's command line with a folder: NSIS takes /D= and _?= up to
// the end of the line as they stand, spaces and all, unquoted. The words go
// as separate arguments so that Wine quotes none of them.
std::vector<std::string> Silent(const std::string& exe, const std::string& option, const std::string& dir) {
  std::vector<std::string> argv = {exe, "/S"};
  std::istringstream words(option + dir);
  for (std::string word; words >> word;) argv.push_back(word);
  return argv;
}
std::vector<std::string> SilentInstall(const std::string& dir) { return Silent(InstallerPath(), "/D=", dir); }

class WindowsInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    if (WindowsGameFromEnvironment().empty()) GTEST_SKIP() << "ZORVA_E2E_WINDOWS_GAME names no Windows build";
    ASSERT_TRUE(fs::is_regular_file(InstallerPath())) << "no installer at " << InstallerPath();
    ASSERT_TRUE(fs::is_regular_file(WindowsGameFromEnvironment() + "/zorva.exe"))
        << "no unpacked zip at " << WindowsGameFromEnvironment();
    if (std::string m = MissingToolsMessage(); !m.empty()) FAIL() << m;
    zip_ = FilesUnder(WindowsGameFromEnvironment());
  }
  // The unpacked zip: what an install must hold, besides its uninstaller.
  std::map<std::string, std::string> zip_;
};

TEST_F(WindowsInstaller, InstallerCarriesTheIconAndVersionAndAsksNoElevation) {
  ExpectIconVersionAndNoElevation(InstallerPath(), "the installer");
}

TEST_F(WindowsInstaller, SilentInstallPlayUninstallAndReinstallKeepTheTable) {
  FreshPrefix prefix;
  ASSERT_TRUE(prefix.Ready()) << "no Wine prefix";
  const std::string localAppData = prefix.Variable("LOCALAPPDATA"), appData = prefix.Variable("APPDATA");
  const std::string installDir = localAppData + "\\Programs\\ZORVA";
  const std::string unixDir = prefix.Unix(installDir);
  const std::string startMenuLink = prefix.Unix(appData + "\\Microsoft\\Windows\\Start Menu\\Programs\\ZORVA.lnk");
  const std::string desktopLink = prefix.Unix(prefix.Variable("USERPROFILE") + "\\Desktop\\ZORVA.lnk");
  ASSERT_FALSE(unixDir.empty()) << "LOCALAPPDATA is not on drive C: " << localAppData;
  ASSERT_FALSE(startMenuLink.empty()) << "APPDATA is not on drive C: " << appData;

  // The silent install: the zip's files and the uninstaller, nothing else.
  Timed install = RunWindows({InstallerPath(), "/S"});
  ASSERT_EQ(install.exitCode, 0);
  std::printf("silent install: %.1f s\n", install.seconds);
  std::map<std::string, std::string> installed = FilesUnder(unixDir);
  std::set<std::string> expected = Names(zip_);
  expected.insert("Uninstall.exe");
  ASSERT_EQ(Names(installed), expected) << "in " << unixDir;
  for (const auto& [name, content] : zip_) EXPECT_TRUE(installed[name] == content) << name << " differs from the zip's";
  ExpectIconVersionAndNoElevation(unixDir + "/Uninstall.exe", "the uninstaller");

  // The Start-menu shortcut starts zorva.exe in its folder, with its icon;
  // no desktop shortcut unless asked for.
  std::optional<ShellLink> link = ReadShellLink(ReadFile(startMenuLink));
  ASSERT_TRUE(link.has_value()) << "no readable shortcut " << startMenuLink;
  EXPECT_EQ(link->target, installDir + "\\zorva.exe");
  EXPECT_EQ(link->workingDir, installDir);
  EXPECT_EQ(link->icon, installDir + "\\zorva.exe");
  EXPECT_FALSE(fs::exists(desktopLink)) << "a desktop shortcut nobody asked for";

  // The entry in the list of installed programs.
  std::optional<std::map<std::string, std::string>> key = RegistryValues(kUninstallKey);
  ASSERT_TRUE(key.has_value()) << "no " << kUninstallKey;
  std::size_t bytes = 0;
  for (const auto& [name, content] : zip_) bytes += content.size();
  char size[32];
  std::snprintf(size, sizeof size, "0x%zx", (bytes + 1023) / 1024);
  const std::map<std::string, std::string> want = {
      {"DisplayName", "ZORVA"},
      {"DisplayVersion", ZORVA_VERSION},
      {"Publisher", "The ZORVA developers"},
      {"DisplayIcon", installDir + "\\zorva.exe,0"},
      {"InstallLocation", installDir},
      {"EstimatedSize", size},
      {"UninstallString", "\"" + installDir + "\\Uninstall.exe\""},
      {"QuietUninstallString", "\"" + installDir + "\\Uninstall.exe\" /S"},
      {"NoModify", "0x1"},
      {"NoRepair", "0x1"},
  };
  EXPECT_EQ(*key, want);

  // The installed game shows the title menu and keeps a table beside itself.
  const std::string handle = "INSTALLED";
  {
    Session s("WindowsInstaller.SilentInstallPlayUninstallAndReinstallKeepTheTable/installed",
              Installed(installDir + "\\zorva.exe", unixDir));
    ASSERT_TRUE(s.Ready()) << s.Error();
    Image shot;
    ASSERT_TRUE(WaitForMenu(s.game(), &shot)) << "the installed game shows no title menu";
    ExpectTitleMenu(shot);
    StoreHandle(s.game(), handle);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s.game().Press("Escape", 0.1));
    EXPECT_EQ(s.game().WaitExit(10.0), std::optional<int>(0));
  }
  const std::string table = ReadFile(unixDir + "/Info/Data.txt");
  ASSERT_EQ(IniValue(table, "High_Scores_Names", "1"), handle) << table;

  // The silent uninstall as the list of installed programs has it. The
  // uninstaller copies itself away and returns at once; its copy is waited
  // for with the prefix's server.
  ASSERT_EQ(key->at("QuietUninstallString").rfind("\"", 0), 0u);
  const std::string uninstaller = key->at("QuietUninstallString").substr(1, key->at("QuietUninstallString").find('"', 1) - 1);
  // A desktop shortcut, as the installer makes when the player asks for one
  // (its components cannot be picked on a silent run's command line).
  fs::copy_file(startMenuLink, desktopLink);
  const double uninstallStart = NowSeconds();
  Timed uninstall = RunWindows({uninstaller, "/S"});
  ASSERT_EQ(uninstall.exitCode, 0);
  ASSERT_TRUE(WaitForWine()) << "the uninstaller's copy did not end";
  std::printf("silent uninstall: returned after %.1f s, done after %.1f s\n", uninstall.seconds,
              NowSeconds() - uninstallStart);
  // The table (with the lock file the game keeps beside it) and the game's
  // log stay; every file of the install, the shortcut and the key are gone.
  EXPECT_EQ(Names(FilesUnder(unixDir)),
            (std::set<std::string>{"Info/Data.txt", "Info/Data.txt.lock", "bootlog.log"}));
  EXPECT_EQ(ReadFile(unixDir + "/Info/Data.txt"), table);
  EXPECT_FALSE(fs::exists(startMenuLink)) << "the Start-menu shortcut is left";
  EXPECT_FALSE(fs::exists(desktopLink)) << "the desktop shortcut is left";
  EXPECT_FALSE(RegistryValues(kUninstallKey).has_value()) << kUninstallKey << " is left";

  // A reinstall finds the table: the high-scores list shows the handle.
  install = RunWindows({InstallerPath(), "/S"});
  ASSERT_EQ(install.exitCode, 0);
  std::printf("silent reinstall: %.1f s\n", install.seconds);
  EXPECT_EQ(ReadFile(unixDir + "/Info/Data.txt"), table);
  fs::remove(unixDir + "/bootlog.log");  // so that the harness waits for this run's first frame
  {
    Session s("WindowsInstaller.SilentInstallPlayUninstallAndReinstallKeepTheTable/reinstalled",
              Installed(installDir + "\\zorva.exe", unixDir));
    ASSERT_TRUE(s.Ready()) << s.Error();
    Image shot;
    ASSERT_TRUE(WaitForMenu(s.game(), &shot)) << "the reinstalled game shows no title menu";
    ASSERT_TRUE(OpenHighScores(s.game(), &shot)) << "no high-scores screen";
    std::vector<TextLine> names = RedLines(shot, {0, 250, 400, 600});
    ASSERT_EQ(names.size(), 3u) << "three rows of names";
    const double shown = double(names[0].right - names[0].left + 1) / (names[1].right - names[1].left + 1);
    const double expectedRatio = double(InkWidth(handle)) / InkWidth("ERROR");
    EXPECT_NEAR(shown, expectedRatio, 0.06 * expectedRatio) << "row 1 does not show " << handle;
    ASSERT_TRUE(s.game().Press("Escape", 0.1));
    EXPECT_EQ(s.game().WaitExit(10.0), std::optional<int>(0));
  }
}

TEST_F(WindowsInstaller, RunningGameStopsInstallAndUninstallWithoutAChange) {
  FreshPrefix prefix;
  ASSERT_TRUE(prefix.Ready()) << "no Wine prefix";
  const std::string installDir = "C:\\Games\\ZORVA Test";
  const std::string unixDir = prefix.Unix(installDir);
  ASSERT_EQ(RunWindows(SilentInstall(installDir)).exitCode, 0);
  ASSERT_TRUE(fs::is_regular_file(unixDir + "/zorva.exe")) << "/D= was not followed";
  std::optional<std::map<std::string, std::string>> key = RegistryValues(kUninstallKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ((*key)["InstallLocation"], installDir);
  // _?= runs the uninstaller in place, so its exit code is the one it ends with.
  const std::vector<std::string> uninstall = Silent(installDir + "\\Uninstall.exe", "_?=", installDir);

  {
    Session s("WindowsInstaller.RunningGameStopsInstallAndUninstallWithoutAChange",
              Installed(installDir + "\\zorva.exe", unixDir));
    ASSERT_TRUE(s.Ready()) << s.Error();
    Image shot;
    ASSERT_TRUE(WaitForMenu(s.game(), &shot)) << "the installed game shows no title menu";
    const std::map<std::string, std::string> before = FilesUnder(unixDir);
    // A failing exit code for either, and not one file changed.
    Timed install = RunWindows(SilentInstall(installDir));
    EXPECT_NE(install.exitCode, 0) << "the installer went on over the running game";
    EXPECT_TRUE(FilesUnder(unixDir) == before) << "the installer changed files of the running game";
    Timed removal = RunWindows(uninstall);
    EXPECT_NE(removal.exitCode, 0) << "the uninstaller went on under the running game";
    EXPECT_TRUE(FilesUnder(unixDir) == before) << "the uninstaller changed files of the running game";
    EXPECT_TRUE(RegistryValues(kUninstallKey).has_value()) << "the uninstaller removed the key";
    std::printf("with the game running: install exit code %d, uninstall exit code %d\n", install.exitCode,
                removal.exitCode);
    EXPECT_TRUE(s.game().Running());
    ASSERT_TRUE(s.game().Press("Escape", 0.1));
    EXPECT_EQ(s.game().WaitExit(10.0), std::optional<int>(0));
  }
  ASSERT_TRUE(WaitForWine());

  // Closed, the game is replaced by an install over it (here: an older,
  // different zorva.exe) and then removed.
  WriteFile(unixDir + "/zorva.exe", "an older build");
  ASSERT_EQ(RunWindows(SilentInstall(installDir)).exitCode, 0);
  EXPECT_TRUE(ReadFile(unixDir + "/zorva.exe") == zip_["zorva.exe"]) << "the install did not replace zorva.exe";
  ASSERT_EQ(RunWindows(uninstall).exitCode, 0);
  // In place, the uninstaller cannot remove itself.
  for (const std::string& name : Names(FilesUnder(unixDir))) {
    EXPECT_TRUE(name == "Uninstall.exe" || name == "bootlog.log" || name == "Info/Data.txt" ||
                name == "Info/Data.txt.lock")
        << name << " is left";
  }
  EXPECT_FALSE(RegistryValues(kUninstallKey).has_value()) << kUninstallKey << " is left";
}

}  // namespace
}  // namespace e2e
