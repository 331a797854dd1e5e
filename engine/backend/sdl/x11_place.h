// Moves and sizes an SDL window's X11 window directly. Desktop full screen
// on X11 is a request to the window manager; with none (a bare X server such
// as Xvfb) nobody answers it and SDL draws for a size the window never gets.
// Placing the window ourselves as well makes the switch real either way: a
// window manager that is present simply handles the request like any other.
#pragma once

#include <SDL.h>

namespace zorva {

// False when the window is not an X11 one or libX11 is not at hand.
bool PlaceX11Window(SDL_Window* window, int x, int y, int width, int height);

}  // namespace zorva
