// The engine's system calls that are Linux's own: it reads /proc and the
// boot-time clock, and locks files with flock (another process is what a
// lock keeps out). The POSIX calls it shares with the web are in
// platform_posix.cpp.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "paths.h"
#include "platform.h"
#include "platform_posix.h"

namespace zorva {

namespace paths {

std::string ExecutableDir() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  return DirName(std::string(buf.data(), static_cast<std::size_t>(n)));
}

std::string UserDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && IsAbsolute(xdg)) return Join(xdg, "zorva");
  const char* home = std::getenv("HOME");
  if (home && *home) return Join(Join(home, ".local/share"), "zorva");
  return {};
}

// Every folder may hold the game's files; the probe decides.
bool MayWriteUnder(const std::string&) { return true; }

}  // namespace paths

namespace platform {

// From /proc/self/stat: the kernel's start of this process (exec, before the
// dynamic loader). The start is known to a clock tick (10 ms), rounded down,
// so this may read up to a tick long.
long MillisecondsSinceExec() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = stat.rfind(')');  // the command name may hold spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // Field 22 (starttime); fields 1 and 2 come before the name's end.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  long ticks = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (field.empty() || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  double start = std::stod(field) / static_cast<double>(ticks);
  double elapsed = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - start;
  return elapsed >= 0 ? static_cast<long>(elapsed * 1000.0) : -1;
}

FileLock::Result FileLock::Lock(const std::string& path, int timeoutMs, std::string* why) {
  Unlock();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (why) *why = std::string("open ") + path + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      if (why) *why = std::string("flock ") + path + ": " + std::strerror(errno);
      close(fd);
      return Result::Unavailable;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return Result::Busy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  handle_ = fd;
  return Result::Locked;
}

void FileLock::Unlock() {
  if (handle_ == kNone) return;
  int fd = static_cast<int>(handle_);
  flock(fd, LOCK_UN);
  close(fd);
  handle_ = kNone;
}

const char* NoDisplayHint() { return "no DISPLAY or WAYLAND_DISPLAY; set SDL_VIDEODRIVER to use it on purpose"; }

}  // namespace platform

}  // namespace zorva
