// SDL key events to the engine's virtual-key codes and characters.
#pragma once

#include <SDL.h>

namespace zorva {

// The virtual-key code for an SDL key, 0 for keys the engine does not name.
// Letters, digits and punctuation follow the layout (the keycode); keys
// whose keycode is not Latin (other layouts) fall back to the scancode, as
// do the keypad keys.
int VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);

// The character of an SDL_TEXTINPUT text (UTF-8) when it is one character
// with a printable single-byte Latin-1 form (32..126, 160..255): that byte's
// value; else 0. The game keeps typed text as Latin-1 bytes, which its fonts
// draw, so characters beyond Latin-1 cannot be typed.
int CharFromText(const char* utf8);

}  // namespace zorva
