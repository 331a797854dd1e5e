// SDL key events to the engine's virtual-key codes and characters.
#pragma once

#include <SDL.h>

namespace zorva {

// The virtual-key code for an SDL key, 0 for keys the engine does not name.
// Letters, digits and punctuation follow the layout (the keycode); keys
// whose keycode is not Latin (other layouts) fall back to the scancode, as
// do the keypad keys.
int VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);

// The character of an SDL_TEXTINPUT text when it is one printable ASCII
// character (32..126), else 0. Other characters are left out because the
// game keeps typed text as bytes that its fonts draw as ASCII.
int CharFromText(const char* utf8);

}  // namespace zorva
