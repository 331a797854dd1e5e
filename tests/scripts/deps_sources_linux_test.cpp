// scripts/windows-deps and scripts/web-deps fetch the libraries' sources
// through the machine's own apt sources: their private deb-src list is made
// from the Debian deb entries of a one-line sources.list (and *.list) and of
// deb822 *.sources files, so a machine with its own mirror or proxy uses it.
// windows-deps adds trixie (for OpenAL Soft) from the release's own mirror;
// web-deps needs no other release.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_dir.h"

namespace {

// Builds a small apt directory in a scratch folder, runs the real script on it with --source-list
// and compares the whole printed list with the expected lines. Write lays out the tree, SourceList
// runs the script with two environment variables pointing at the made-up machine, and Src spells
// one expected line. That machine is a Debian bookworm, which is why bullseye entries are left
// out. This keyring stands in each expected line, even where the machine's entry names none.
const std::string kKeyring = "/usr/share/keyrings/debian-archive-keyring.gpg";

std::string Script(const std::string& name) {
  return (std::filesystem::path(ZORVA_TEST_DATA_DIR) / "../../scripts" / name).lexically_normal().string();
}

// The unnamed stream closes at the end of its statement, so the text is written out before the
// script starts.
void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// Runs a script's --source-list on an apt directory: its output and exit
// status.
std::pair<std::string, int> SourceList(const zorva_testing::ScratchDir& dir, const std::string& script) {
  Write(dir / "os-release", "ID=debian\nVERSION_CODENAME=bookworm\n");
  // The assignments in front hold for this one run only. Paths go in single quotes, so spaces in
  // them do no harm, but a quote character would end them early. Dropping stderr leaves only the
  // list to compare.
  std::string command = "ZORVA_APT_ETC='" + (dir / "apt") + "' ZORVA_OS_RELEASE='" + (dir / "os-release") + "' '" +
                        Script(script) + "' --source-list 2>/dev/null";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose gives the wait status, not the plain exit code: exit 0 is 0, but exit 1 arrives as 256
  // on Linux. Compare it with zero only.
  return {out, pclose(pipe)};
}

std::string Src(const std::string& rest) { return "deb-src [signed-by=" + kKeyring + "] " + rest + "\n"; }

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path under apt/, text
  std::string expected;  // web-deps' list; windows-deps adds the trixie line
  // Component main alone, from the mirror of the release itself and not the security one, even
  // where bookworm also has contrib, as in the first case.
  std::string trixie;
};

TEST(DepsSources, DebEntriesOfTheMachineBecomeDebSrcWithTrixieFromTheReleaseMirrorForWindows) {
  // A stanza gives one line for each suite of a URI, so one URI with two suites gives two lines,
  // without the URI's trailing slash. A deb-src entry beside the same deb entry must not double
  // the line, and sources.list comes before the files in sources.list.d.
  const std::vector<Case> cases = {
      {"deb822: every URI and suite of a stanza, its components, the keyring named or not",
       {{"sources.list.d/debian.sources",
         "# the local mirror\n"
         "Types: deb deb-src\n"
         "URIs: http://mirror.invalid/debian/\n"
         "Suites: bookworm bookworm-updates\n"
         "Components: main contrib\n"
         "Signed-By: " + kKeyring + "\n"
         "\n"
         "Types: deb\n"
         "URIs: http://mirror.invalid/debian-security\n"
         "Suites: bookworm-security\n"
         "Components: main\n"}},
       Src("http://mirror.invalid/debian bookworm main contrib") +
           Src("http://mirror.invalid/debian bookworm-updates main contrib") +
           Src("http://mirror.invalid/debian-security bookworm-security main"),
       Src("http://mirror.invalid/debian trixie main")},
      {"one-line: options, comments and deb-src lines; a proxy's address with a port",
       {{"sources.list",
         "# deb http://old.invalid/debian bookworm main\n"
         "deb [arch=amd64 signed-by=" + kKeyring + "] http://proxy.invalid:3142/debian bookworm main # local\n"
         "deb-src http://proxy.invalid:3142/debian bookworm main\n"
         "deb http://proxy.invalid:3142/debian-security bookworm-security main\n"},
        {"sources.list.d/updates.list", "deb http://proxy.invalid:3142/debian bookworm-updates main\n"}},
       Src("http://proxy.invalid:3142/debian bookworm main") +
           Src("http://proxy.invalid:3142/debian-security bookworm-security main") +
           Src("http://proxy.invalid:3142/debian bookworm-updates main"),
       Src("http://proxy.invalid:3142/debian trixie main")},
      {"left out: another vendor's key or inline key, a disabled stanza, another release, deb-src only, "
       "a file apt does not read",
       {{"sources.list.d/debian.sources",
         "Types: deb\nURIs: http://mirror.invalid/debian\nSuites: bookworm\nComponents: main\n"},
        {"sources.list.d/vendor.sources",
         "Types: deb\nURIs: http://vendor.invalid/apt\nSuites: bookworm\nComponents: stable\n"
         "Signed-By: /etc/apt/keyrings/vendor.asc\n\n"
         "Types: deb\nURIs: http://inline.invalid/apt\nSuites: bookworm\nComponents: main\n"
         "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n -----END PGP PUBLIC KEY BLOCK-----\n\n"
         "Enabled: no\nTypes: deb\nURIs: http://disabled.invalid/debian\nSuites: bookworm\nComponents: main\n\n"
         "Types: deb\nURIs: http://mirror.invalid/debian\nSuites: bullseye\nComponents: main\n\n"
         "Types: deb-src\nURIs: http://src.invalid/debian\nSuites: bookworm\nComponents: main\n"},
        {"sources.list.d/old.list.disabled", "deb http://disabled.invalid/debian bookworm-updates main\n"}},
       Src("http://mirror.invalid/debian bookworm main"), Src("http://mirror.invalid/debian trixie main")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, or the files of the case before would add their entries.
    zorva_testing::ScratchDir dir;
    for (const auto& [path, text] : c.files) Write(dir / ("apt/" + path), text);
    // Both scripts read the same directory; their lists differ only by the trixie line at the end.
    for (const auto& [script, expected] :
         {std::pair{"windows-deps", c.expected + c.trixie}, std::pair{"web-deps", c.expected}}) {
      SCOPED_TRACE(script);
      auto [out, status] = SourceList(dir, script);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(out, expected);
    }
  }
}

// The first entry has the wrong release and the second a key that isn't Debian's, so neither
// counts. The script must then fail and print nothing, so no partial list can be taken for a good
// one.
TEST(DepsSources, NoDebianEntryForTheReleaseFails) {
  zorva_testing::ScratchDir dir;
  Write(dir / "apt/sources.list",
        "deb http://mirror.invalid/debian bullseye main\n"
        "deb [signed-by=/etc/apt/keyrings/vendor.gpg] http://vendor.invalid/apt bookworm main\n");
  for (const char* script : {"windows-deps", "web-deps"}) {
    SCOPED_TRACE(script);
    auto [out, status] = SourceList(dir, script);
    EXPECT_NE(status, 0);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
