// A fresh temporary directory for one test, removed with everything in it
// afterwards (permissions a test took away are given back first, so a
// read-only tree goes too).
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace zorva_testing {

// A path that reads as text with forward slashes on every system, as the
// engine writes paths.
class PathText : public std::filesystem::path {
 public:
  PathText(const std::filesystem::path& p) : std::filesystem::path(p) {}
  std::string string() const { return generic_string(); }
  operator std::string() const { return generic_string(); }
};

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "zorva-test") {
    // create_directory makes a new folder or reports that the name is taken.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, ec)) path_ = candidate;
    }
  }
  ~ScratchDir() {
    namespace fs = std::filesystem;
    if (path_.empty()) return;
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored); !ignored && it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  PathText path() const { return path_; }
  // The path of a file or folder inside, as text.
  std::string operator/(const std::string& rel) const { return (path_ / rel).generic_string(); }

 private:
  std::filesystem::path path_;
};

// A symbolic link where the system allows one, else a copy (Windows gives
// the right to link only to some users).
inline void LinkOrCopy(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  if (ec) std::filesystem::copy(target, link, std::filesystem::copy_options::recursive);
}

}  // namespace zorva_testing
