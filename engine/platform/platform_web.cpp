// The engine's system calls in a web page (Emscripten), beside the POSIX
// ones of platform_posix.cpp. The program's folder is the data package's
// folder, /zorva, which the page's loader fills before the program starts.
// The user's files live in /zorva-user, a folder the page keeps in the
// browser's storage (IndexedDB): the page loads it before the first frame,
// and SaveUserFiles writes it back. Everything else in the page's file
// system is lost at a reload, so only that folder counts as writable.
//
// The page's peers are the site's other tabs and windows, each with its own
// copy of the folder in memory; a file lock is therefore the site's lock in
// the browser (Web Locks), and taking it reads the stored file afresh, so a
// read, a decision and a write under it see every other tab's last save.
#include <emscripten.h>

#include "page_web.h"
#include "paths.h"
#include "platform.h"
#include "platform_posix.h"

namespace zorva {

namespace {

constexpr const char* kProgramDir = "/zorva";
constexpr const char* kUserDir = "/zorva-user";

bool InUserDir(const std::string& dir) {
  const std::string root = kUserDir;
  return dir == root || dir.rfind(root + "/", 0) == 0;
}

}  // namespace

namespace paths {

std::string ExecutableDir() { return kProgramDir; }

std::string UserDataDir() { return kUserDir; }

bool MayWriteUnder(const std::string& dir) { return InUserDir(LexicallyNormal(dir)); }

}  // namespace paths

namespace platform {

// From the page's navigation start (performance.now()).
long MillisecondsSinceExec() { return static_cast<long>(emscripten_get_now()); }

const char* NoDisplayHint() { return "the page has no canvas for SDL to draw in"; }

void SaveUserFiles() { page::SaveUserFiles(); }

void EchoLogLine(const std::string& line) { page::ConsoleLog(line); }

// No lock file is made: the lock is the browser's, named by the path; the
// handle is the page's number for the held lock.
FileLock::Result FileLock::Lock(const std::string& path, int timeoutMs, std::string* why) {
  Unlock();
  const int held = page::LockUserFile(path, timeoutMs);
  if (held > 0) {
    handle_ = held;
    return Result::Locked;
  }
  if (held == 0) return Result::Busy;
  if (why) *why = "the browser gives this page no Web Locks";
  return Result::Unavailable;
}

void FileLock::Unlock() {
  if (handle_ == kNone) return;
  page::UnlockUserFile(static_cast<int>(handle_));
  handle_ = kNone;
}

}  // namespace platform

}  // namespace zorva
