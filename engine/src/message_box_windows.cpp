// MessageBoxA on Windows: logged like everywhere, recorded instead of shown
// in headless mode, otherwise the system's own message box from user32.
#include <cstdio>
#include <string>

#include "backend/headless/headless_video.h"
#include "engine_impl.h"
#include "hge_windows.h"

namespace user32 {
extern "C" __declspec(dllimport) int __stdcall MessageBoxW(void* owner, const wchar_t* text,
                                                           const wchar_t* caption, unsigned type);
}  // namespace user32

namespace {

// The game's texts are Latin-1, whose bytes are the first 256 UTF-16 code
// units; the process's ANSI code page (UTF-8, from the manifest) would read
// bytes above 127 otherwise.
std::wstring WideFromLatin1(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (unsigned char c : text) wide.push_back(static_cast<wchar_t>(c));
  return wide;
}

}  // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, unsigned type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "";
  if (zorva::LogOrRecordMessageBox(c, t, type)) return 1;
  zorva::EngineImpl* engine = zorva::EngineImpl::Current();
  if (user32::MessageBoxW(owner, WideFromLatin1(t).c_str(), WideFromLatin1(c).c_str(), type) == 0) {
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  }
  // The box held the program up: that time is no frame's time step.
  if (engine) engine->RestartFrameClock();
  return 1;
}
