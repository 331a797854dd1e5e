// Moves and sizes the game's window directly after a full-screen switch,
// where the platform needs it. Desktop full screen on X11 is a request to
// the window manager; with none (a bare X server such as Xvfb) nobody
// answers it and SDL draws for a size the window never gets. Placing the
// window ourselves as well makes the switch real either way: a window
// manager that is present simply handles the request like any other.
// window_place_linux.cpp does it for X11; on Windows and in a page SDL's
// switch is enough and nothing is done.
#pragma once

#include <SDL.h>

namespace zorva {

// False when nothing was placed (not an X11 window, no libX11 at hand, or
// a platform that needs no placing).
bool PlaceWindow(SDL_Window* window, int x, int y, int width, int height);

}  // namespace zorva
