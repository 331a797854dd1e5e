// The generator built in other ways on this machine writes the same bytes
// as the build's own: another compiler (clang evaluates a call's arguments
// left to right, GCC on x86 right to left), x87 arithmetic (what i386
// compilers use by default) and fused multiply-add (what GCC does by default
// where the CPU has it: s390x, arm64). Each build configures this tree with
// the asked-for compiler and flags, builds only the generator and Info/, and
// compares every file with the build's Info/.
//
// ZORVA_GENERATOR_TREE names another source tree to build instead of this one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "asset_test_support.h"

namespace {

struct Variant {
  const char* name;
  const char* cc;
  const char* cxx;
  const char* flags;      // CMAKE_C_FLAGS and CMAKE_CXX_FLAGS
  const char* cpuNeeds;   // a flag of /proc/cpuinfo the program needs, or ""
  bool x86;               // the flags are x86 compilers' only
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.cxx << " " << v.flags; }

const Variant kVariants[] = {
    {"Clang", "clang", "clang++", "", "", false},
    {"GccX87", "gcc", "g++", "-mfpmath=387", "", true},
    {"GccFusedMultiplyAdd", "gcc", "g++", "-mfma -ffp-contract=fast", "fma", true},
};

std::string SourceTree() {
  if (const char* other = std::getenv("ZORVA_GENERATOR_TREE")) return other;
  return (std::filesystem::path(ZORVA_TEST_DATA_DIR) / "../..").lexically_normal().string();
}

bool OnPath(const std::string& program) {
  return std::system(("command -v '" + program + "' >/dev/null 2>&1").c_str()) == 0;
}

bool CpuHas(const std::string& flag) {
  std::ifstream in("/proc/cpuinfo");
  std::string word;
  while (in >> word)
    if (word == flag) return true;
  return false;
}

std::vector<std::string> FilesUnder(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) {
      std::string name = std::filesystem::relative(e.path(), dir).string();
      if (name != "Data.txt" && name != "Data.txt.lock") out.push_back(name);  // a table left by a run of the game
    }
  std::sort(out.begin(), out.end());
  return out;
}

class GeneratorBuild : public ::testing::TestWithParam<Variant> {};

TEST_P(GeneratorBuild, WritesTheBuildsBytes) {
  const Variant& v = GetParam();
#if !defined(__x86_64__) && !defined(__i386__)
  if (v.x86) GTEST_SKIP() << "not an x86 build";
#endif
  if (!OnPath(v.cxx)) GTEST_SKIP() << v.cxx << " is not installed";
  if (*v.cpuNeeds && !CpuHas(v.cpuNeeds)) GTEST_SKIP() << "the CPU has no " << v.cpuNeeds;
  zorva_testing::ScratchDir build("zorva-genbuild");
  ASSERT_FALSE(build.path().empty());
  const std::string log = build / "log.txt";
  const std::string configure =
      "cmake -S '" + SourceTree() + "' -B '" + (build / "b") + "' -G Ninja -DCMAKE_BUILD_TYPE=Release" +
      " -DCMAKE_C_COMPILER=" + v.cc + " -DCMAKE_CXX_COMPILER=" + v.cxx + " '-DCMAKE_C_FLAGS=" + v.flags +
      "' '-DCMAKE_CXX_FLAGS=" + v.flags + "' -DZORVA_BUILD_TESTS=OFF -DZORVA_BUILD_BENCH=OFF >'" + log + "' 2>&1";
  ASSERT_EQ(std::system(configure.c_str()), 0) << zorva_testing::ReadFile(log);
  const std::string make = "cmake --build '" + (build / "b") + "' --parallel 3 --target zorva_assets >'" + log + "' 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << zorva_testing::ReadFile(log);

  const std::string made = build / "b/Info", ours = assettest::InfoDir();
  const std::vector<std::string> files = FilesUnder(ours);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(FilesUnder(made), files);
  for (const std::string& f : files)
    EXPECT_TRUE(zorva_testing::ReadFile(made + "/" + f) == zorva_testing::ReadFile(ours + "/" + f))
        << f << " differs from the build's Info/";
}

INSTANTIATE_TEST_SUITE_P(OtherCompilersAndArithmetic, GeneratorBuild, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& p) { return std::string(p.param.name); });

}  // namespace
