// The few POSIX calls and names the portable tests use, for the Windows build (which
// force-includes this header into every test program).
#pragma once

#ifdef _WIN32
#define _USE_MATH_DEFINES  // M_PI in <cmath>, as the C library gives it elsewhere
#include <direct.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value);
}
// An empty value removes the variable on Windows.
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
inline char* mkdtemp(char* pattern) {
  return _mktemp_s(pattern, strlen(pattern) + 1) == 0 && _mkdir(pattern) == 0 ? pattern : nullptr;
}
#endif
