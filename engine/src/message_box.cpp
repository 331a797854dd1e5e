// MessageBoxA on Linux: the desktop's box through SDL where it opens, else a
// box drawn in the game's window (or, without one, in a window of its own),
// else, with no display at all, a line on stderr. Always logged, and
// recorded instead of shown in headless mode.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/headless/headless_video.h"
#include "backend/sdl/drawn_box.h"
#include "backend/sdl/sdl_video.h"
#include "engine_impl.h"
#include "hge_windows.h"

namespace {

bool RealDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// The game's texts are single bytes in Latin-1, as its fonts draw them;
// SDL takes UTF-8.
std::string Utf8FromLatin1(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void LogFallback(zorva::EngineImpl* engine, const char* where) {
  if (engine) engine->System_Log(std::string("The desktop's message box did not open (") + SDL_GetError() + "); " + where);
}

bool Show(zorva::EngineImpl* engine, const std::string& caption, const std::string& text) {
  const std::string c = Utf8FromLatin1(caption), t = Utf8FromLatin1(text);
  auto* game = engine ? dynamic_cast<zorva::SdlVideo*>(&engine->Video()) : nullptr;
  if (game && game->Window()) {
    // A window on a driver chosen on purpose for tests is seen by nobody.
    if (!RealDriver()) return false;
    game->Batcher().Flush();
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), game->Window()) == 0) {
      // The keyboard goes back to the game, which waits, suspended, for it;
      // without a window manager nothing else would give it back.
      SDL_RaiseWindow(game->Window());
      SDL_SetWindowInputFocus(game->Window());
      return true;
    }
    LogFallback(engine, "drawn in the game's window");
    return zorva::RunDrawnBox(game->Window(), game->Renderer(), c, t);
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
      LogFallback(engine, "drawn in a window of its own");
      shown = zorva::RunDrawnBoxWindow(c, t);
    }
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shown;
}

}  // namespace

int MessageBoxA(HWND, const char* text, const char* caption, unsigned type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "";
  if (zorva::LogOrRecordMessageBox(c, t, type)) return 1;
  zorva::EngineImpl* engine = zorva::EngineImpl::Current();
  if (!Show(engine, c, t)) std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  // The box held the program up: that time is no frame's time step.
  if (engine) engine->RestartFrameClock();
  return 1;
}
