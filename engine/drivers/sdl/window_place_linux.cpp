// The X11 window placed through libX11's own calls (window_place.h).
#include "window_place.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace zorva {

bool PlaceWindow(SDL_Window* window, int x, int y, int width, int height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // libX11 is already loaded by SDL's X11 driver; look the two calls up
  // there rather than linking it for them.
  static void* lib = dlopen("libX11.so.6", RTLD_LAZY);
  if (!lib) return false;
  using MoveResize = int (*)(Display*, ::Window, int, int, unsigned, unsigned);
  using Flush = int (*)(Display*);
  static auto moveResize = reinterpret_cast<MoveResize>(dlsym(lib, "XMoveResizeWindow"));
  static auto flush = reinterpret_cast<Flush>(dlsym(lib, "XFlush"));
  if (!moveResize || !flush || width <= 0 || height <= 0) return false;
  moveResize(info.info.x11.display, info.info.x11.window, x, y, static_cast<unsigned>(width),
             static_cast<unsigned>(height));
  flush(info.info.x11.display);
  return true;
}

}  // namespace zorva
