// MessageBoxA on Windows: logged like everywhere, recorded instead of shown
// in headless mode, otherwise the system's own message box from user32.
#include <string>

#include "backend/headless/headless_video.h"
#include "engine_impl.h"
#include "hge_windows.h"

namespace user32 {
extern "C" __declspec(dllimport) int __stdcall MessageBoxA(void* owner, const char* text, const char* caption,
                                                           unsigned type);
}  // namespace user32

int MessageBoxA(HWND owner, const char* text, const char* caption, unsigned type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "";
  zorva::EngineImpl* engine = zorva::EngineImpl::Current();
  if (engine) engine->System_Log("Message box: " + c + ": " + t);
  if (hgeHeadless::IsEnabled() || (engine && engine->IsHeadless())) {
    zorva::RecordMessageBox(c, t, type);
    return 1;
  }
  return user32::MessageBoxA(owner, t.c_str(), c.c_str(), type);
}
