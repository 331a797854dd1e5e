// On Windows SDL's full-screen switch sizes the window itself: nothing to
// place (window_place.h).
#include "window_place.h"

namespace zorva {

bool PlaceWindow(SDL_Window*, int, int, int, int) { return false; }

}  // namespace zorva
