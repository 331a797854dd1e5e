// The web page's data packer (packaging/web/pack-data.py around
// Emscripten's file packager): the same files give the same package and
// loader whatever order they were made in and wherever the build is; the
// loader names the package by a relative URL, never the build's folder; the
// files left out and a native run's table stay out. Skipped where Debian's
// emscripten package (the file packager) is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const kFilePackager = "/usr/share/emscripten/tools/file_packager";

std::string Root() { return (fs::path(ZORVA_TEST_DATA_DIR) / "../..").lexically_normal().string(); }

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int Run(const std::string& command, std::string* out) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  return pclose(pipe);
}

void MakeFiles(const fs::path& top, const std::vector<std::string>& order) {
  for (const std::string& rel : order) {
    fs::create_directories((top / rel).parent_path());
    std::ofstream(top / rel) << "bytes of " << rel << "\n";
  }
}

// Packs Info/ and box/ under `top` into top/out, as the web build does.
void Pack(const fs::path& top, const std::string& extra = "") {
  std::string out;
  const std::string command = "/usr/bin/python3 '" + Root() + "/packaging/web/pack-data.py' " + kFilePackager + " '" +
                              (top / "out").string() + "' " + extra + " '" + (top / "Info").string() +
                              "=/zorva/Info' '" + (top / "box").string() + "=/zorva/box'";
  ASSERT_EQ(Run(command, &out), 0) << command << "\n" << out;
}

// The page's paths the loader lists, in its order.
std::vector<std::string> Listed(const std::string& loader) {
  std::vector<std::string> names;
  const std::string key = "\"filename\": \"";
  for (std::size_t at = loader.find(key); at != std::string::npos; at = loader.find(key, at)) {
    at += key.size();
    names.push_back(loader.substr(at, loader.find('"', at) - at));
  }
  return names;
}

TEST(WebDataPackage, SameFilesGiveTheSameBytesAndTheLoaderNamesNoBuildPath) {
  if (!fs::exists(kFilePackager)) GTEST_SKIP() << kFilePackager << " is not installed (Debian's emscripten)";
  zorva_testing::ScratchDir dir;
  const std::vector<std::string> files = {"Info/resources.txt", "Info/sfx/b.ogg", "Info/sfx/a.ogg",
                                          "Info/fonts/kosmos.otf", "Info/fonts/GPL-3.txt", "box/DejaVuSans.ttf"};
  // Two builds in folders of different names and lengths, the files made in
  // opposite orders, the second with a table a native run left, which the
  // build leaves out (ZORVA_INFO_RUN_FILES).
  const fs::path one = dir / "one", two = dir / "a-longer-build-folder";
  MakeFiles(one, files);
  MakeFiles(two, {files.rbegin(), files.rend()});
  MakeFiles(two, {"Info/Data.txt", "Info/Data.txt.lock"});
  Pack(one, "--leave-out 'fonts/*.txt'");
  Pack(two, "--leave-out 'fonts/*.txt' --leave-out Data.txt --leave-out Data.txt.lock");

  const std::string loader = Slurp(one / "out/zorva.data.js");
  EXPECT_EQ(Slurp(one / "out/zorva.data"), Slurp(two / "out/zorva.data")) << "the packages differ";
  EXPECT_EQ(loader, Slurp(two / "out/zorva.data.js")) << "the loaders differ";
  EXPECT_EQ(Listed(loader), (std::vector<std::string>{"/zorva/Info/fonts/kosmos.otf", "/zorva/Info/resources.txt",
                                                      "/zorva/Info/sfx/a.ogg", "/zorva/Info/sfx/b.ogg",
                                                      "/zorva/box/DejaVuSans.ttf"}));
  EXPECT_NE(loader.find("'zorva.data'"), std::string::npos) << "the loader fetches no relative zorva.data";
  EXPECT_EQ(loader.find(dir.path().string()), std::string::npos) << "the loader names the build's folder";
}

TEST(WebDataPackage, TheTestSitesPackageLacksTheTitleFontOnly) {
  if (!fs::exists(kFilePackager)) GTEST_SKIP() << kFilePackager << " is not installed (Debian's emscripten)";
  zorva_testing::ScratchDir dir;
  MakeFiles(dir.path(), {"Info/resources.txt", "Info/fonts/kosmos.otf", "Info/fonts/eurostile.ttf",
                         "box/DejaVuSans.ttf"});
  Pack(dir.path(), "--leave-out fonts/kosmos.otf");
  EXPECT_EQ(Listed(Slurp(dir / "out/zorva.data.js")),
            (std::vector<std::string>{"/zorva/Info/fonts/eurostile.ttf", "/zorva/Info/resources.txt",
                                      "/zorva/box/DejaVuSans.ttf"}));
}

}  // namespace
