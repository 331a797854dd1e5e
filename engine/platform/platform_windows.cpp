// The engine's system calls on Windows. Paths are UTF-8 throughout, as SDL
// takes them; the program's manifest makes UTF-8 the process code page, so
// the C runtime's narrow file calls read them the same way.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <string>

#include "paths.h"
#include "platform.h"

namespace zorva {

namespace {

// The first conversion only measures and the second fills the buffer. The length is passed
// explicitly, so n counts no terminator. Empty input returns early because the API rejects a
// length of zero.
std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// Measures, then fills, like Wide. It takes a length because its callers pass buffers together
// with a character count.
std::string Narrow(const wchar_t* s, std::size_t length) {
  if (length == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

// Windows paths in the engine's form: forward slashes, as the game's own.
std::string EnginePath(const wchar_t* s, std::size_t length) {
  std::string out = Narrow(s, length);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// "step: the system's reason" for the last error.
std::string Failure(const char* step, DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast of
  // the pointer's address. That buffer must go back through LocalFree.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // System messages usually end in a full stop and a line break. The loop below strips them, so
  // "Access is denied.\r\n" becomes "Access is denied" and reads well after the step's name.
  std::string reason = n ? Narrow(text, n) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return std::string(step) + ": " + reason;
}

// Joins the two 32-bit halves: high 1 and low 5 give 4294967301. The result counts units of 100
// ns.
std::int64_t FileTimeValue(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

}  // namespace

namespace paths {

bool IsAbsolute(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  // A drive without a slash, such as "C:info", is relative to that drive's current directory and
  // so is not absolute. The cast keeps bytes above 127 from reaching isalpha as negative values.
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '/' || path[2] == '\\');
}

std::string ExecutableDir() {
  std::wstring buf(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  // A path that does not fit is cut and n equals the buffer size, so that case counts as unknown
  // too.
  if (n == 0 || n >= buf.size()) return ".";
  // EnginePath has to run first, because DirName looks for forward slashes only.
  return DirName(EnginePath(buf.data(), n));
}

// The roaming application data folder's "ZORVA".
std::string UserDataDir() {
  wchar_t* folder = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) && folder) {
    out = Join(EnginePath(folder, std::wcslen(folder)), "ZORVA");
  }
  // Runs on failure as well: the folder pointer must be released whatever the call returned, and
  // null is accepted.
  CoTaskMemFree(folder);
  return out;
}

// Creates a probe file for real: read-only folders, such as one under
// Program Files without elevation, refuse it.
bool DirectoryWritable(const std::string& dir) {
  if (!MakeDirs(dir)) return false;
  std::string probe = Join(dir, ".zorva-write-probe-" + std::to_string(GetCurrentProcessId()));
  // CREATE_NEW refuses a name already in use, and DELETE_ON_CLOSE makes the CloseHandle below
  // remove the probe.
  HANDLE h = CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace paths

namespace platform {

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled out
  // before the bit is tested.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeDir(const std::string& path) {
  // The error is also ERROR_ALREADY_EXISTS when a plain file has the name; MakeDirs settles that
  // with IsDirectory.
  return CreateDirectoryW(Wide(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  if (path.empty()) return s;
  // An access of 0 asks for attributes only, so files that cannot be opened for reading can often
  // still be stamped. BACKUP_SEMANTICS is what lets CreateFileW open a directory.
  HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    s.unknown = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return s;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    // The file opened but could not be described, so exists stays false and unknown tells the
    // caller not to take it for missing.
    s.unknown = true;
  } else {
    s.exists = true;
    s.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && GetFileType(h) == FILE_TYPE_DISK;
    s.mtimeNs = FileTimeValue(info.ftLastWriteTime) * 100;
    s.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    s.inode = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
  }
  CloseHandle(h);
  return s;
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string* out) {
  out->clear();
  // Sharing delete access lets another process rename or replace the file while it is being read
  // here. A directory fails to open, since BACKUP_SEMANTICS is not given.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Turns away consoles, pipes and other devices, whose reads could block.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return false;
  }
  char buf[16384];
  DWORD n = 0;
  bool failed = false;
  while (out->size() < limit) {
    DWORD want = static_cast<DWORD>(std::min(sizeof buf, limit - out->size()));
    if (!ReadFile(h, buf, want, &n, nullptr)) {
      failed = true;
      break;
    }
    // A successful read of zero bytes is the end of the file, not a failure.
    if (n == 0) break;
    out->append(buf, n);
  }
  CloseHandle(h);
  return !failed;
}

std::string ReplaceFileContents(const std::string& path, const std::string& text) {
  static unsigned counter = 0;
  std::wstring target = Wide(path);
  // The process id keeps two processes apart and the counter separates successive calls in this
  // one, as CREATE_NEW fails on a name already taken.
  std::wstring temp = Wide(path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure("create temporary file", GetLastError());
  auto abandon = [&](const char* step) {
    // Taken before the clean-up calls, which may replace the last error.
    DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    DeleteFileW(temp.c_str());
    return Failure(step, error);
  };
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    // Each write is capped at 1 MiB, which keeps the size within a DWORD: 2.5 MiB goes out as 1, 1
    // and 0.5.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
    if (!WriteFile(h, text.data() + done, want, &n, nullptr)) return abandon("write");
    if (n == 0) {
      SetLastError(ERROR_DISK_FULL);
      return abandon("write");
    }
    done += n;
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (!FlushFileBuffers(h)) return abandon("flush");
  BOOL closed = CloseHandle(h);
  // Keeps abandon from closing the handle again if the close or the rename fails.
  h = INVALID_HANDLE_VALUE;
  if (!closed) return abandon("close");
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return abandon("rename");
  }
  return {};
}

// Any lock this object already holds is dropped first, even if the new one is then not obtained.
// The lock is tried before the deadline is looked at, so a timeout of 0 still makes one attempt.
FileLock::Result FileLock::Lock(const std::string& path, int timeoutMs, std::string* why) {
  Unlock();
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (why) *why = Failure(("open " + path).c_str(), GetLastError());
    return Result::Unavailable;
  }
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    OVERLAPPED at{};  // the first byte; a lock may lie past the end of the file
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    DWORD error = GetLastError();
    // These two errors mean that another holder has the byte, which is worth waiting for; any
    // other error ends the wait as Unavailable.
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      if (why) *why = Failure(("lock " + path).c_str(), error);
      CloseHandle(h);
      return Result::Unavailable;
    }
    if (GetTickCount64() >= deadline) {
      CloseHandle(h);
      return Result::Busy;
    }
    Sleep(5);
  }
  // The handle stays open for as long as the lock is held, because closing it would give the lock
  // up.
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return Result::Locked;
}

void FileLock::Unlock() {
  if (handle_ == kNone) return;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  // The range has to match the one Lock took: one byte at offset 0.
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
  handle_ = kNone;
}

long MillisecondsSinceExec() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  GetSystemTimePreciseAsFileTime(&now);
  std::int64_t elapsed = FileTimeValue(now) - FileTimeValue(created);
  // 10000 units of 100 ns make a millisecond, so 25000 gives 2. A system clock set back past the
  // process start makes the difference negative, reported as unknown.
  return elapsed >= 0 ? static_cast<long>(elapsed / 10000) : -1;
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  // This localtime_s takes the result first and the time second, the reverse of POSIX localtime_r.
  localtime_s(&tm, &t);
  return tm;
}

const char* NoDisplayHint() { return "set SDL_VIDEODRIVER to use it on purpose"; }

}  // namespace platform

}  // namespace zorva
