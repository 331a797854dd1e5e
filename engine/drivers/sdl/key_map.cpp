/*
 * Turns what SDL reports about a key press into the engine's numbers: a virtual key from the
 * keycode and scancode, and a Latin-1 character from the typed text. The key lookup tries the
 * keypad's scancodes first, then the keycode, and last the key's position on the keyboard. Text
 * goes through its own decoder, which shares nothing with the key lookup. No state is kept, and
 * both paths answer 0 when nothing matches.
 */
#include "key_map.h"

#include <cstddef>

#include "hge.h"

namespace zorva {

namespace {

// Names a key by its position, as on a US layout. The ranges work by offset, so SDL's codes and
// the engine's must run in the same order without gaps: SDL_SCANCODE_C is two past A and gives
// HGEK_A + 2.
int FromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return HGEK_A + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return HGEK_1 + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return HGEK_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return HGEK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    // SDL numbers zero after nine, in the digit row and on the keypad alike, so neither zero fits
    // the ranges above, which start at 1.
    case SDL_SCANCODE_0: return HGEK_0;
    case SDL_SCANCODE_KP_0: return HGEK_NUMPAD0;
    case SDL_SCANCODE_KP_MULTIPLY: return HGEK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return HGEK_ADD;
    case SDL_SCANCODE_KP_MINUS: return HGEK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return HGEK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return HGEK_DIVIDE;
    case SDL_SCANCODE_KP_ENTER: return HGEK_ENTER;
    case SDL_SCANCODE_SEMICOLON: return HGEK_SEMICOLON;
    case SDL_SCANCODE_EQUALS: return HGEK_EQUALS;
    case SDL_SCANCODE_COMMA: return HGEK_COMMA;
    case SDL_SCANCODE_MINUS: return HGEK_MINUS;
    case SDL_SCANCODE_PERIOD: return HGEK_PERIOD;
    case SDL_SCANCODE_SLASH: return HGEK_SLASH;
    case SDL_SCANCODE_GRAVE: return HGEK_GRAVE;
    case SDL_SCANCODE_LEFTBRACKET: return HGEK_LBRACKET;
    case SDL_SCANCODE_BACKSLASH: return HGEK_BACKSLASH;
    case SDL_SCANCODE_RIGHTBRACKET: return HGEK_RBRACKET;
    case SDL_SCANCODE_APOSTROPHE: return HGEK_APOSTROPHE;
    default: return 0;
  }
}

}  // namespace

int VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode) {
  // The keypad is told apart by its scancodes (its keycodes vary with Num Lock).
  if (scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD) return FromScancode(scancode);
  if (key >= SDLK_a && key <= SDLK_z) return HGEK_A + (key - SDLK_a);
  // Keycodes follow ASCII, where 0 comes before 1, so here zero fits the range.
  if (key >= SDLK_0 && key <= SDLK_9) return HGEK_0 + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return HGEK_F1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return HGEK_BACKSPACE;
    case SDLK_TAB: return HGEK_TAB;
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return HGEK_ENTER;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return HGEK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return HGEK_CTRL;
    case SDLK_LALT: case SDLK_RALT: return HGEK_ALT;
    case SDLK_PAUSE: return HGEK_PAUSE;
    case SDLK_CAPSLOCK: return HGEK_CAPSLOCK;
    case SDLK_ESCAPE: return HGEK_ESCAPE;
    case SDLK_SPACE: return HGEK_SPACE;
    case SDLK_PAGEUP: return HGEK_PGUP;
    case SDLK_PAGEDOWN: return HGEK_PGDN;
    case SDLK_END: return HGEK_END;
    case SDLK_HOME: return HGEK_HOME;
    case SDLK_LEFT: return HGEK_LEFT;
    case SDLK_UP: return HGEK_UP;
    case SDLK_RIGHT: return HGEK_RIGHT;
    case SDLK_DOWN: return HGEK_DOWN;
    case SDLK_INSERT: return HGEK_INSERT;
    case SDLK_DELETE: return HGEK_DELETE;
    case SDLK_LGUI: return HGEK_LWIN;
    case SDLK_RGUI: return HGEK_RWIN;
    case SDLK_APPLICATION: return HGEK_APPS;
    case SDLK_NUMLOCKCLEAR: return HGEK_NUMLOCK;
    case SDLK_SCROLLLOCK: return HGEK_SCROLLLOCK;
    case SDLK_SEMICOLON: return HGEK_SEMICOLON;
    case SDLK_EQUALS: return HGEK_EQUALS;
    case SDLK_COMMA: return HGEK_COMMA;
    case SDLK_MINUS: return HGEK_MINUS;
    case SDLK_PERIOD: return HGEK_PERIOD;
    case SDLK_SLASH: return HGEK_SLASH;
    case SDLK_BACKQUOTE: return HGEK_GRAVE;
    case SDLK_LEFTBRACKET: return HGEK_LBRACKET;
    case SDLK_BACKSLASH: return HGEK_BACKSLASH;
    case SDLK_RIGHTBRACKET: return HGEK_RBRACKET;
    case SDLK_QUOTE: return HGEK_APOSTROPHE;
    // Not yet a failure: a French layout reports the first digit key as an ampersand, which has no
    // case here, and its scancode then gives HGEK_1.
    default: break;
  }
  // A key of another layout (é, ö, Cyrillic letters...): name it by where
  // it sits on the keyboard.
  return FromScancode(scancode);
}

int CharFromText(const char* utf8) {
  if (!utf8 || !utf8[0]) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  unsigned code = 0;
  std::size_t length = 0;
  if (s[0] < 0x80) {
    code = s[0];
    length = 1;
  } else if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
    // For é the bytes C3 A9 give (3 << 6) | 0x29 = 233. The test of s[1] above fails on a
    // terminating zero, so a lead byte cut off from its second byte returns 0.
    code = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    length = 2;
    if (code < 0x80) return 0;  // an overlong form, never valid UTF-8
  } else {
    return 0;  // longer forms encode code points above 0x7FF, beyond Latin-1
  }
  // length is the offset just past the first character; anything but the terminator there rejects
  // the whole text instead of dropping the rest.
  if (s[length] != 0) return 0;  // more than one character
  // Code points up to 255 are the Latin-1 bytes of the same value; the C1
  // controls between them are not typed text.
  return (code >= 32 && code <= 126) || (code >= 160 && code <= 255) ? int(code) : 0;
}

}  // namespace zorva
