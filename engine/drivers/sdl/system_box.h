// The platform's own message box, for the SDL driver: system_box_linux.cpp
// (the desktop's box through SDL, else one drawn with SDL) and
// system_box_windows.cpp (user32's box); the build picks one.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

namespace zorva {

// Shows the box over window (null: no game window, the box stands alone)
// and returns once it is closed; false when it could not be shown. Why a
// box fell back or failed goes to log.
bool ShowSystemBox(SDL_Window* window, SDL_Renderer* renderer, const std::string& caption, const std::string& text,
                   unsigned type, const std::function<void(const std::string&)>& log);

}  // namespace zorva
