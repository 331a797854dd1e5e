/*
 * Works out where the program reads its data and where it may write, on a POSIX file system. Game
 * names get forward slashes, then are joined to a directory. Data is looked for from the
 * executable's own directory outwards, while writing tries a preferred directory with a real probe
 * file and turns to a fallback. Choosing a write path also creates the directories it needs.
 */
#include "paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zorva::paths {

std::string FromGamePath(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string Join(const std::string& a, const std::string& b) {
  // An absolute b replaces a entirely: "/x" joined with "/y" gives "/y".
  if (a.empty() || IsAbsolute(b)) return b;
  if (b.empty()) return a;
  std::string out = a;
  if (out.back() != '/') out += '/';
  std::size_t start = 0;
  while (start < b.size() && b[start] == '/') ++start;
  return out + b.substr(start);
}

std::string DirName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ExecutableDir() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  // readlink adds no terminating zero, so the string is built from the returned length.
  return DirName(std::string(buf.data(), static_cast<std::size_t>(n)));
}

namespace {
bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

// A data directory is one whose Info/ holds the resource script: a bare
// Info/ made for the INI file beside an installed binary does not count.
std::string DataDirFor(const std::string& exeDir) {
  auto holdsData = [](const std::string& dir) {
    struct stat st {};
    return stat(Join(dir, "Info/resources.txt").c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  if (holdsData(exeDir)) return exeDir;
  // An installed prefix (bin/ beside share/zorva) or Debian's games layout
  // (/usr/games beside /usr/share/games/zorva).
  for (const char* installed : {"../share/zorva", "../share/games/zorva"}) {
    std::string dir = Join(exeDir, installed);
    if (holdsData(dir)) return dir;
  }
  // With no data found the executable's directory is still returned, so a result does not prove
  // the data exists.
  return exeDir;
}

std::string UserDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored and HOME is tried next.
  if (xdg && IsAbsolute(xdg)) return Join(xdg, "zorva");
  const char* home = std::getenv("HOME");
  if (home && *home) return Join(Join(home, ".local/share"), "zorva");
  return {};
}

bool MakeDirs(const std::string& dir) {
  if (dir.empty() || IsDir(dir)) return !dir.empty();
  std::string parent = DirName(dir);
  // DirName of "/" is "/" and of "." is ".", so comparing parent with dir ends the recursion.
  if (parent != dir && !IsDir(parent) && !MakeDirs(parent)) return false;
  // EEXIST may mean another process made it first, or that a plain file has the name; IsDir
  // decides.
  if (mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) return IsDir(dir);
  return false;
}

bool DirectoryWritable(const std::string& dir) {
  if (!MakeDirs(dir)) return false;
  if (access(dir.c_str(), W_OK | X_OK) != 0) return false;
  std::string probe = Join(dir, ".zorva-write-probe-" + std::to_string(getpid()));
  // O_EXCL refuses a file already there, so the unlink below removes only what this call created.
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

std::string WritePath(const std::string& name, const std::string& preferredDir,
                      const std::string& fallbackDir) {
  std::string rel = FromGamePath(name);
  if (IsAbsolute(rel)) {
    MakeDirs(DirName(rel));
    return rel;
  }
  std::string preferred = Join(preferredDir, rel);
  if (DirectoryWritable(DirName(preferred)) || fallbackDir.empty()) return preferred;
  std::string fallback = Join(fallbackDir, rel);
  MakeDirs(DirName(fallback));
  return fallback;
}

}  // namespace zorva::paths
