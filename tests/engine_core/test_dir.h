// Test helpers: a fresh temporary directory per test, removed afterwards,
// an environment variable set for one scope, and the shared whole-file
// reader.
#pragma once

#include "support/read_file.h"
#include "support/scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using zorva_testing::ReadFile;

using TestDir = zorva_testing::ScratchDir;

// Sets (or, with null, unsets) an environment variable until the end of the
// scope, then puts back what was there.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    Set(name, value);
  }
  ~EnvVar() { Set(name_, had_ ? old_.c_str() : nullptr); }

 private:
  static void Set(const char* name, const char* value) {
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  const char* name_;
  bool had_;
  std::string old_;
};
