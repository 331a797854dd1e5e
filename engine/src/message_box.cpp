// MessageBoxA: an SDL error box when a display exists, else a line on
// stderr; always logged, and recorded instead of shown in headless mode.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/headless/headless_video.h"
#include "engine_impl.h"
#include "hge_windows.h"

namespace {

bool RealDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

bool Show(const std::string& caption, const std::string& text) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    return RealDriver() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x11 && *x11) && !(wayland && *wayland)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  bool shown = RealDriver() &&
               SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shown;
}

}  // namespace

int MessageBoxA(HWND, const char* text, const char* caption, unsigned type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "";
  zorva::EngineImpl* engine = zorva::EngineImpl::Current();
  if (engine) engine->System_Log("Message box: " + c + ": " + t);
  if (hgeHeadless::IsEnabled() || (engine && engine->IsHeadless())) {
    zorva::RecordMessageBox(c, t, type);
    return 1;
  }
  if (!Show(c, t)) std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  return 1;
}
