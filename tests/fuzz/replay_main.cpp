// Stand-in for libFuzzer's driver in builds without it (GCC, release,
// asan): runs the harness once on every file named, or on every file of
// every directory named, so the seeds and every kept crashing input stay a
// regression test of the normal suite.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/read_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
int RunFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = zorva_testing::ReadFileIfAny(path.string());
  if (!bytes) {
    std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
    return 1;
  }
  // A copy of exactly the input's size, as libFuzzer gives it, so that an
  // overread is caught by the sanitizers.
  std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
  LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int failures = 0, runs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(arg);
    }
    for (const auto& file : files) {
      failures += RunFile(file);
      ++runs;
    }
  }
  std::printf("replayed %d inputs\n", runs);
  if (runs == 0) {
    std::fprintf(stderr, "no inputs given\n");
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
