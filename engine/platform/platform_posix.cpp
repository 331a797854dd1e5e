// The engine's system calls that every POSIX system (Linux, and the web's
// Emscripten) makes alike: files, directories, local time. What differs
// (the file lock among them) is in platform_linux.cpp and platform_web.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "paths.h"
#include "platform.h"
#include "platform_posix.h"

namespace zorva {

namespace paths {

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// MayWriteUnder is asked first, so a folder it refuses is never created by MakeDirs.
bool DirectoryWritable(const std::string& dir) {
  if (!MayWriteUnder(dir) || !MakeDirs(dir)) return false;
  if (access(dir.c_str(), W_OK | X_OK) != 0) return false;
  std::string probe = Join(dir, ".zorva-write-probe-" + std::to_string(getpid()));
  // O_EXCL makes open fail on a name that already exists, so the unlink below removes only a file
  // this call made.
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

}  // namespace paths

namespace platform {

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// EEXIST also comes back when a plain file has that name, which is why MakeDirs asks IsDirectory
// afterwards.
bool MakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (path.empty()) return s;
  if (stat(path.c_str(), &st) != 0) {
    // ENOTDIR means a parent in the path is not a directory, so the file is as surely absent as
    // with ENOENT.
    s.unknown = errno != ENOENT && errno != ENOTDIR;
    return s;
  }
  s.exists = true;
  s.regular = S_ISREG(st.st_mode);
  s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.size = static_cast<std::int64_t>(st.st_size);
  s.inode = static_cast<std::int64_t>(st.st_ino);
  return s;
}

// A file longer than limit is cut there and still returns true. With a limit of 20000, full reads
// take 16384 bytes and then 3616.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string* out) {
  out->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Checked on the open descriptor, so the type tested is that of the very file the loop reads.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  char buf[16384];
  bool failed = false;
  while (out->size() < limit) {
    ssize_t n = read(fd, buf, std::min(sizeof buf, limit - out->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    out->append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return !failed;
}

std::string ReplaceFileContents(const std::string& path, const std::string& text) {
  // The temporary file shares the target's directory, because rename cannot cross file systems.
  std::string tmpl = path + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return std::string("create temporary file: ") + std::strerror(errno);
  auto abandon = [&](const char* what) {
    // Saved first, since close and unlink may overwrite errno.
    int err = errno;
    if (fd >= 0) close(fd);
    unlink(name.data());
    return std::string(what) + ": " + std::strerror(err);
  };
  // mkstemp creates the file with mode 0600; without this the replaced file would be readable by
  // its owner alone.
  fchmod(fd, 0644);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for abandon to report.
      if (n == 0) errno = ENOSPC;
      return abandon("write");
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) return abandon("fsync");
  int closed = close(fd);
  // Marks the descriptor as gone, so that abandon does not close it a second time.
  fd = -1;
  if (closed != 0) return abandon("close");
  if (rename(name.data(), path.c_str()) != 0) return abandon("rename");
  // Syncing the directory makes the rename itself last through a crash. Its result is ignored
  // because the new contents are already in place.
  int dfd = open(paths::DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return {};
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace platform

}  // namespace zorva
