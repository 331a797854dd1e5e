// A whole file read into memory, for the tests and test programs.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zorva_testing {

// The bytes of a file; nothing when it cannot be opened.
inline std::optional<std::string> ReadFileIfAny(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The bytes of a file, or "" when it cannot be read.
inline std::string ReadFile(const std::string& path) { return ReadFileIfAny(path).value_or(""); }

}  // namespace zorva_testing
