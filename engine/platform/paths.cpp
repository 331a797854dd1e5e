#include "paths.h"

#include <vector>

#include "platform.h"

namespace zorva::paths {

std::string FromGamePath(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string Join(const std::string& a, const std::string& b) {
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

std::string LexicallyNormal(const std::string& path) {
  // A leading "//" (a Windows share) is kept; one or more than two slashes
  // read as the root.
  std::size_t slashes = 0;
  while (slashes < path.size() && path[slashes] == '/') ++slashes;
  const std::string root = slashes == 0 ? "" : slashes == 2 ? "//" : "/";
  std::vector<std::string> parts;
  for (std::size_t at = slashes; at < path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || root.empty()) {
      parts.push_back(part);  // ".." above the root is the root
    }
  }
  std::string out = root;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

// A data directory is one whose Info/ holds the resource script: a bare
// Info/ made for the INI file beside an installed binary does not count.
std::string DataDirFor(const std::string& exeDir) {
  auto holdsData = [](const std::string& dir) { return platform::StampOf(Join(dir, "Info/resources.txt")).regular; };
  if (holdsData(exeDir)) return exeDir;
  // An installed prefix (bin/ beside share/zorva) or Debian's games layout
  // (/usr/games beside /usr/share/games/zorva).
  for (const char* installed : {"../share/zorva", "../share/games/zorva"}) {
    std::string dir = Join(exeDir, installed);
    if (holdsData(dir)) return LexicallyNormal(dir);
  }
  return exeDir;
}

WriteDirs WriteDirsFor(const std::string& exeDir, const std::string& dataDir, const std::string& userDir) {
  if (dataDir == exeDir) return {exeDir, userDir};
  return {userDir, {}};
}

bool MakeDirs(const std::string& dir) {
  if (dir.empty() || platform::IsDirectory(dir)) return !dir.empty();
  const std::string parent = DirName(dir);
  if (parent != dir && !MakeDirs(parent)) return false;
  return platform::MakeDir(dir) && platform::IsDirectory(dir);
}

std::string WritePath(const std::string& name, const std::string& preferredDir,
                      const std::string& fallbackDir) {
  std::string rel = FromGamePath(name);
  if (IsAbsolute(rel)) {
    MakeDirs(DirName(rel));
    return rel;
  }
  if (preferredDir.empty()) return fallbackDir.empty() ? std::string() : WritePath(name, fallbackDir, {});
  std::string preferred = Join(preferredDir, rel);
  if (DirectoryWritable(DirName(preferred)) || fallbackDir.empty()) return preferred;
  std::string fallback = Join(fallbackDir, rel);
  MakeDirs(DirName(fallback));
  return fallback;
}

}  // namespace zorva::paths
