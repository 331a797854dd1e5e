// The generator as the build runs it: the same program writes the same
// bytes every time, the build's Info/ holds exactly what it writes, and it
// fails loudly when it cannot do its work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "asset_test_support.h"

namespace {

int RunGenerator(const std::string& args) {
  std::string command = "'" + assettest::GeneratorPath() + "' " + args + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

std::vector<std::string> FilesUnder(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AssetGenerator, TwoRunsWriteTheSameBytesAsTheBuild) {
  assettest::TempDir first, second;
  std::string font = "--font '" + assettest::KosmosFont() + "' ";
  // The two runs go side by side: each writes only its own folder.
  std::future<int> one = std::async(std::launch::async, RunGenerator, font + "'" + first.path().string() + "'");
  std::future<int> two = std::async(std::launch::async, RunGenerator, font + "'" + second.path().string() + "'");
  ASSERT_EQ(one.get(), 0);
  ASSERT_EQ(two.get(), 0);
  std::vector<std::string> files = FilesUnder(first.path());
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files, FilesUnder(second.path()));
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const std::string bytes = zorva_testing::ReadFile(first / f);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == zorva_testing::ReadFile(second / f)) << "differs between two runs";
    EXPECT_TRUE(bytes == zorva_testing::ReadFile(assettest::InfoDir() + "/" + f)) << "differs from the build's Info/";
  }
}

TEST(AssetGenerator, FailsOnAMissingFontOrBadArguments) {
  assettest::TempDir out;
  EXPECT_NE(RunGenerator("--font '" + (out / "none.otf") + "' '" + out.path().string() + "'"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "wrote files before failing";
  EXPECT_NE(RunGenerator(""), 0);
  EXPECT_NE(RunGenerator("--only everything '" + out.path().string() + "'"), 0);
  // Without pictures no font is needed.
  EXPECT_EQ(RunGenerator("--only effects '" + out.path().string() + "'"), 0);
  EXPECT_TRUE(std::filesystem::exists(out / "sfx/begin.ogg"));
}

}  // namespace
