// SDL keys to virtual-key codes, and text to characters.
#include "sdl/key_map.h"

#include <gtest/gtest.h>

#include "hge.h"

namespace {

using zorva::CharFromText;
using zorva::VirtualKeyFromSdl;

TEST(KeyMap, SdlKeysGiveVirtualKeys) {
  struct Case {
    SDL_Keycode key;
    SDL_Scancode sc;
    int vk;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 65}, {SDLK_z, SDL_SCANCODE_Z, 90}, {SDLK_m, SDL_SCANCODE_M, 77},
      // A French layout: the key at Q's place types 'a' and is the A key.
      {SDLK_a, SDL_SCANCODE_Q, 65},
      {SDLK_0, SDL_SCANCODE_0, 48}, {SDLK_9, SDL_SCANCODE_9, 57},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, 37}, {SDLK_UP, SDL_SCANCODE_UP, 38}, {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, 40}, {SDLK_F1, SDL_SCANCODE_F1, 112}, {SDLK_F12, SDL_SCANCODE_F12, 123},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 13}, {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, 32}, {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27}, {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 19}, {SDLK_HOME, SDL_SCANCODE_HOME, 36},
      {SDLK_END, SDL_SCANCODE_END, 35}, {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33}, {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, 45}, {SDLK_DELETE, SDL_SCANCODE_DELETE, 46}, {SDLK_TAB, SDL_SCANCODE_TAB, 9},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16}, {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17}, {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
      {SDLK_LALT, SDL_SCANCODE_LALT, 18}, {SDLK_RALT, SDL_SCANCODE_RALT, 18},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60}, {SDLK_KP_7, SDL_SCANCODE_KP_7, 0x67},
      // Keypad keys by position, whatever Num Lock makes of their keycode.
      {SDLK_HOME, SDL_SCANCODE_KP_7, 0x67}, {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0x6D}, {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0x6A},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0x6F}, {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0x6E},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0xBA}, {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0xBB},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, 0xBC}, {SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD},
      {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0xBE}, {SDLK_SLASH, SDL_SCANCODE_SLASH, 0xBF},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0xC0}, {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0xDB},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0xDD},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0xDE},
      // Non-Latin keycodes (a Cyrillic layout) fall back to the key's place.
      {0x0444, SDL_SCANCODE_A, 65}, {0x00E9, SDL_SCANCODE_2, 50},
      // Keys the engine does not name.
      {SDLK_MUTE, SDL_SCANCODE_MUTE, 0}, {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyFromSdl(c.key, c.sc), c.vk) << SDL_GetKeyName(c.key) << " / " << SDL_GetScancodeName(c.sc);
  }
}

TEST(KeyMap, OneTypedLatinOneCharacterIsItsByte) {
  struct Case {
    const char* text;  // UTF-8, as SDL types it
    int chr;
  } cases[] = {
      {"a", 'a'}, {"A", 'A'}, {" ", ' '}, {"~", '~'}, {"!", '!'}, {"0", '0'},
      {"\xc3\xa9", 0xE9},  // é
      {"\xc3\xb6", 0xF6},  // ö
      {"\xc3\xb1", 0xF1},  // ñ
      {"\xc3\x9f", 0xDF},  // ß
      {"\xc2\xa0", 0xA0},  // no-break space, the first of the upper half
      {"\xc3\xbf", 0xFF},  // ÿ, the last
      {"\xe2\x82\xac", 0},   // € has no Latin-1 byte
      {"\xe6\x97\xa5", 0},   // a CJK character
      {"\xf0\x9f\x98\x80", 0},  // an emoji
      {"\xc2\x85", 0},        // a C1 control
      {"\x7f", 0}, {"\t", 0}, {"", 0}, {"ab", 0}, {"\xc3\xa9" "e", 0},  // not one printable character
      {"\xc3", 0}, {"\xa9", 0}, {"\xc1\xa1", 0},  // cut, stray and overlong forms
  };
  for (const Case& c : cases) EXPECT_EQ(CharFromText(c.text), c.chr) << c.text;
  EXPECT_EQ(CharFromText(nullptr), 0);
}

}  // namespace
