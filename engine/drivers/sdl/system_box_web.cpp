// The message box in the page: the box drawn in the game's canvas, with
// the data package's own font. A page has no desktop box to try first (the
// browser's alert() would block the page and never shows the game's look).
// Without a game window (before System_Initiate or after System_Shutdown)
// the box gets a window of its own, which in a page is the same canvas.
#include "drawn_box.h"
#include "system_box.h"

namespace zorva {

bool ShowSystemBox(SDL_Window* window, SDL_Renderer* renderer, const std::string& caption, const std::string& text,
                   unsigned, const std::function<void(const std::string&)>& log) {
  const std::string c = Utf8FromLatin1(caption), t = Utf8FromLatin1(text);
  std::string why;
  bool shown = false;
  if (window) {
    shown = RunDrawnBox(window, renderer, c, t, &why);
  } else {
    const bool started = !SDL_WasInit(SDL_INIT_VIDEO);
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    shown = RunDrawnBoxWindow(c, t, &why);
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (!shown) log("The drawn message box did not open: " + why);
  return shown;
}

}  // namespace zorva
