// Runs one test of this very test program in a child process: a second,
// independent copy with its own engine and files, as two copies of the game
// are.
#pragma once

#include <string>

#ifdef _WIN32
#include <process.h>
// kernel32's, declared here: <windows.h> would clash with the engine's own
// Windows names in the tests.
extern "C" __declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* module, char* name,
                                                                          unsigned long size);
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace zorva_testing {

class ChildTest {
 public:
  // Starts the program running only `test` (a disabled test may be named).
  // The child inherits the environment as it is now.
  explicit ChildTest(const std::string& test) {
    const std::string filter = "--gtest_filter=" + test;
    const char* disabled = "--gtest_also_run_disabled_tests";
#ifdef _WIN32
    char self[32768];
    const unsigned long n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return;
    const std::string quoted = std::string("\"") + self + "\"";  // the child's command line is joined with spaces
    const char* argv[] = {quoted.c_str(), filter.c_str(), disabled, nullptr};
    handle_ = _spawnv(_P_NOWAIT, self, argv);
    started_ = handle_ != -1;
#else
    const char* self = "/proc/self/exe";
    char* argv[] = {const_cast<char*>(self), const_cast<char*>(filter.c_str()), const_cast<char*>(disabled), nullptr};
    started_ = posix_spawn(&pid_, self, nullptr, nullptr, argv, environ) == 0;
#endif
  }
  ~ChildTest() { Wait(); }
  ChildTest(const ChildTest&) = delete;
  ChildTest& operator=(const ChildTest&) = delete;

  bool Started() const { return started_; }

  // The child's exit code once it has ended; -1 when it did not start or
  // was ended by a signal.
  int Wait() {
    if (!started_) return code_;
    started_ = false;
#ifdef _WIN32
    int status = 0;
    code_ = _cwait(&status, handle_, _WAIT_CHILD) == -1 ? -1 : status;
#else
    int status = 0;
    code_ = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return code_;
  }

 private:
  bool started_ = false;
  int code_ = -1;
#ifdef _WIN32
  intptr_t handle_ = -1;
#else
  pid_t pid_ = -1;
#endif
};

}  // namespace zorva_testing
