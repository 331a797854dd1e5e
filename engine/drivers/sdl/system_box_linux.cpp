// The message box on Linux: the desktop's box through SDL where it opens,
// else a box drawn in the game's window (or, without one, in a window of
// its own); false with no display at all, or when the drawn box's font
// cannot be read.
#include <cstdlib>

#include "drawn_box.h"
#include "sdl_video.h"
#include "system_box.h"

namespace zorva {
namespace {

// A window on a driver chosen on purpose for tests is seen by nobody.
bool RealDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && !SdlVideo::IsVirtualDriver(driver);
}

using LogFn = std::function<void(const std::string&)>;

void LogFallback(const LogFn& log, const char* where) {
  log(std::string("The desktop's message box did not open (") + SDL_GetError() + "); " + where);
}

bool Drawn(const LogFn& log, bool shown, const std::string& why) {
  if (!shown) log("The drawn message box did not open: " + why);
  return shown;
}

}  // namespace

bool ShowSystemBox(SDL_Window* window, SDL_Renderer* renderer, const std::string& caption, const std::string& text,
                   unsigned, const LogFn& log) {
  const std::string c = Utf8FromLatin1(caption), t = Utf8FromLatin1(text);
  if (window) {
    if (!RealDriver()) return false;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), window) == 0) {
      // The keyboard goes back to the game, which waits, suspended, for it;
      // without a window manager nothing else would give it back.
      SDL_RaiseWindow(window);
      SDL_SetWindowInputFocus(window);
      return true;
    }
    LogFallback(log, "drawn in the game's window");
    std::string why;
    return Drawn(log, RunDrawnBox(window, renderer, c, t, &why), why);
  }
  // No game window (not yet, or no longer): a display of the box's own.
  const bool started = !SDL_WasInit(SDL_INIT_VIDEO);
  if (started) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  }
  bool shown = false;
  if (RealDriver()) {
    shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), nullptr) == 0;
    if (!shown) {
      LogFallback(log, "drawn in a window of its own");
      std::string why;
      shown = Drawn(log, RunDrawnBoxWindow(c, t, &why), why);
    }
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shown;
}

}  // namespace zorva
