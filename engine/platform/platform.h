// The few operating-system calls the engine makes beyond SDL and the C++
// library, and the calls paths.h marks as the platform's. Each build takes
// its platform's files by their names: Linux platform_posix.cpp,
// platform_linux.cpp and platform_desktop.cpp; Windows platform_windows.cpp
// and platform_desktop.cpp; the web platform_posix.cpp and
// platform_web.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace zorva::platform {

bool IsDirectory(const std::string& path);
// Creates one directory (its parent must exist); true when it was made or
// already existed.
bool MakeDir(const std::string& path);

// What tells one version of a file from another without reading it.
// unknown: the system could not say whether the file is there (any failure
// but "no such file": EOVERFLOW, EACCES, EIO...); exists is then false but
// the file may well hold data.
struct FileStamp {
  bool exists = false, regular = false, unknown = false;
  std::int64_t mtimeNs = 0, size = 0, inode = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// Reads at most limit bytes of a regular file; false when it cannot be
// opened or a read fails part way (out then holds what was read).
bool ReadRegularFile(const std::string& path, std::size_t limit, std::string* out);

// Replaces the file at path by text as a whole: written to a temporary file
// beside it, flushed to the disk, then renamed over it, so a failure at any
// step leaves the old file as it was. Returns "" on success, else the step
// that failed and why ("write: No space left on device").
std::string ReplaceFileContents(const std::string& path, const std::string& text);

// An exclusive lock on a lock file, respected by other processes and by
// other FileLock objects of this one (flock on POSIX, LockFileEx on
// Windows). The lock file is made when missing and never removed: removing
// it while another process waits on it would let two processes both hold a
// lock, each on its own file. The system drops the lock of a process that
// dies.
class FileLock {
 public:
  enum class Result { Locked, Busy, Unavailable };
  FileLock() = default;
  ~FileLock() { Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits up to timeoutMs for the lock on path. Busy: another holder kept
  // it all that time; Unavailable: the lock file cannot be opened (why
  // says so). Only Locked holds anything.
  Result Lock(const std::string& path, int timeoutMs, std::string* why = nullptr);
  void Unlock();
  bool Held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // a file descriptor or a HANDLE
};

// Milliseconds since the system started this process; -1 when unknown.
long MillisecondsSinceExec();

// The local time of t (thread-safe).
std::tm LocalTime(std::time_t t);

// Makes the user's files written so far (the INI file, the log) outlast the
// program where writing them is not enough: nothing to do on the desktop,
// whose files are on a disk; on the web it starts saving the user's folder
// to the browser's storage (platform_desktop.cpp, platform_web.cpp).
void SaveUserFiles();

// A second place each log line goes besides the log file: none on the
// desktop, the browser's console on the web.
void EchoLogLine(const std::string& line);

// What the start-up failure says when SDL finds no display but its virtual
// drivers: where this platform looks for one.
const char* NoDisplayHint();

}  // namespace zorva::platform
