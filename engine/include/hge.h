// The engine interface the game is written against: one reference-counted
// object obtained with hgeCreate(HGE_VERSION), offering the window and frame
// loop, timer, input, drawing, sound, random numbers and the INI store.
#pragma once

#include <cstdint>
#include <string>

#define HGE_VERSION 0x170

using DWORD = std::uint32_t;
using HTEXTURE = std::uint32_t;  // 0: no texture
using HEFFECT = std::uint32_t;   // 0: no effect
using HSTREAM = std::uint32_t;   // 0: no stream
using HCHANNEL = std::uint32_t;  // 0: no channel; never reused within a run
using HTARGET = std::uint32_t;   // only 0 (the screen) is supported

// Packs and unpacks 0xAARRGGBB colours.
constexpr DWORD ARGB(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (DWORD(a & 0xFF) << 24) | (DWORD(r & 0xFF) << 16) | (DWORD(g & 0xFF) << 8) | DWORD(b & 0xFF);
}
constexpr unsigned GETA(DWORD c) { return (c >> 24) & 0xFF; }
constexpr unsigned GETR(DWORD c) { return (c >> 16) & 0xFF; }
constexpr unsigned GETG(DWORD c) { return (c >> 8) & 0xFF; }
constexpr unsigned GETB(DWORD c) { return c & 0xFF; }

// Blending of a quad with what lies below it.
enum : int {
  BLEND_COLORMUL = 0,    // vertex colour multiplies the texture
  BLEND_COLORADD = 1,    // vertex colour is added to the texture
  BLEND_ALPHABLEND = 0,  // ordinary alpha blending
  BLEND_ALPHAADD = 2,    // additive blending (glows, particles)
  BLEND_ZWRITE = 4,
  BLEND_NOZWRITE = 0,
  BLEND_DEFAULT = BLEND_COLORMUL | BLEND_ALPHABLEND | BLEND_NOZWRITE,
};

// System states, by the form they are set in. HGE_ZBUFFER, HGE_SCREENBPP
// and HGE_ICON are kept and read back, but no driver acts on them: the
// drivers draw in 2-D order with no depth buffer, in the display's own
// colour depth, and the program's icon is the platform's packaging's (the
// .exe's resource, the desktop file's icon, the page's).
enum hgeBoolState : int {
  HGE_WINDOWED = 12,
  HGE_ZBUFFER = 13,
  HGE_USESOUND = 18,
  HGE_DONTSUSPEND = 24,
  HGE_HIDEMOUSE = 25,
  HGE_SHOWSPLASH = 27,
  HGE_TEXTUREFILTER = 28,
};
enum hgeFuncState : int {
  HGE_FRAMEFUNC = 1,
  HGE_RENDERFUNC = 2,
};
enum hgeIntState : int {
  HGE_SCREENWIDTH = 9,
  HGE_SCREENHEIGHT = 10,
  HGE_SCREENBPP = 11,
  HGE_FPS = 23,
};
enum hgeStringState : int {
  HGE_ICON = 7,
  HGE_TITLE = 8,
  HGE_INIFILE = 15,
  HGE_LOGFILE = 16,
};

enum : int { HGEFPS_UNLIMITED = 0 };

using hgeCallback = bool (*)();

// Input event types and flags.
enum : int {
  INPUT_KEYDOWN = 1,
  INPUT_KEYUP = 2,
  INPUT_MBUTTONDOWN = 3,
  INPUT_MBUTTONUP = 4,
  INPUT_MOUSEMOVE = 5,
  INPUT_MOUSEWHEEL = 6,
};
enum : int {
  HGEINP_SHIFT = 0x01,
  HGEINP_CTRL = 0x02,
  HGEINP_ALT = 0x04,
  HGEINP_CAPSLOCK = 0x08,
  HGEINP_SCROLLLOCK = 0x10,
  HGEINP_NUMLOCK = 0x20,
  HGEINP_REPEAT = 0x40,
};

// Key codes: the Windows virtual-key numbers.
enum : int {
  HGEK_LBUTTON = 0x01,
  HGEK_RBUTTON = 0x02,
  HGEK_MBUTTON = 0x04,
  HGEK_BACKSPACE = 0x08,
  HGEK_TAB = 0x09,
  HGEK_ENTER = 0x0D,
  HGEK_SHIFT = 0x10,
  HGEK_CTRL = 0x11,
  HGEK_ALT = 0x12,
  HGEK_PAUSE = 0x13,
  HGEK_CAPSLOCK = 0x14,
  HGEK_ESCAPE = 0x1B,
  HGEK_SPACE = 0x20,
  HGEK_PGUP = 0x21,
  HGEK_PGDN = 0x22,
  HGEK_END = 0x23,
  HGEK_HOME = 0x24,
  HGEK_LEFT = 0x25,
  HGEK_UP = 0x26,
  HGEK_RIGHT = 0x27,
  HGEK_DOWN = 0x28,
  HGEK_INSERT = 0x2D,
  HGEK_DELETE = 0x2E,
  HGEK_0 = 0x30, HGEK_1, HGEK_2, HGEK_3, HGEK_4, HGEK_5, HGEK_6, HGEK_7, HGEK_8, HGEK_9,
  HGEK_A = 0x41, HGEK_B, HGEK_C, HGEK_D, HGEK_E, HGEK_F, HGEK_G, HGEK_H, HGEK_I, HGEK_J,
  HGEK_K, HGEK_L, HGEK_M, HGEK_N, HGEK_O, HGEK_P, HGEK_Q, HGEK_R, HGEK_S, HGEK_T,
  HGEK_U, HGEK_V, HGEK_W, HGEK_X, HGEK_Y, HGEK_Z,
  HGEK_LWIN = 0x5B,
  HGEK_RWIN = 0x5C,
  HGEK_APPS = 0x5D,
  HGEK_NUMPAD0 = 0x60, HGEK_NUMPAD1, HGEK_NUMPAD2, HGEK_NUMPAD3, HGEK_NUMPAD4,
  HGEK_NUMPAD5, HGEK_NUMPAD6, HGEK_NUMPAD7, HGEK_NUMPAD8, HGEK_NUMPAD9,
  HGEK_MULTIPLY = 0x6A,
  HGEK_ADD = 0x6B,
  HGEK_SUBTRACT = 0x6D,
  HGEK_DECIMAL = 0x6E,
  HGEK_DIVIDE = 0x6F,
  HGEK_F1 = 0x70, HGEK_F2, HGEK_F3, HGEK_F4, HGEK_F5, HGEK_F6,
  HGEK_F7, HGEK_F8, HGEK_F9, HGEK_F10, HGEK_F11, HGEK_F12,
  HGEK_NUMLOCK = 0x90,
  HGEK_SCROLLLOCK = 0x91,
  HGEK_SEMICOLON = 0xBA,
  HGEK_EQUALS = 0xBB,
  HGEK_COMMA = 0xBC,
  HGEK_MINUS = 0xBD,
  HGEK_PERIOD = 0xBE,
  HGEK_SLASH = 0xBF,
  HGEK_GRAVE = 0xC0,
  HGEK_LBRACKET = 0xDB,
  HGEK_BACKSLASH = 0xDC,
  HGEK_RBRACKET = 0xDD,
  HGEK_APOSTROPHE = 0xDE,
};

// One input event: seven 32-bit fields.
struct hgeInputEvent {
  std::int32_t type = 0;   // INPUT_KEYDOWN, INPUT_KEYUP, ...
  std::int32_t key = 0;    // virtual-key code
  std::int32_t flags = 0;  // HGEINP_* bits
  std::int32_t chr = 0;    // the character the key typed, 0 if none
  std::int32_t wheel = 0;  // wheel notches
  float x = 0.0f;          // mouse position in screen pixels
  float y = 0.0f;
};

// A textured, coloured quad in screen pixels; vertices run clockwise from
// the top left.
struct hgeVertex {
  float x = 0.0f, y = 0.0f;  // screen position
  float z = 0.5f;            // depth, 0..1
  DWORD col = 0xFFFFFFFF;    // 0xAARRGGBB
  float tx = 0.0f, ty = 0.0f;  // texture coordinates, 0..1
};
struct hgeQuad {
  hgeVertex v[4];
  HTEXTURE tex = 0;
  int blend = BLEND_DEFAULT;
};

class HGE {
 public:
  // Gives back one reference; the engine is freed with the last one.
  virtual void Release() = 0;

  // System.
  virtual bool System_Initiate() = 0;
  virtual void System_Shutdown() = 0;
  virtual bool System_Start() = 0;
  virtual std::string System_GetErrorMessage() = 0;
  // Appends one line to the log file (and nothing else: the text is not a
  // format).
  virtual void System_Log(const std::string& line) = 0;

  virtual void System_SetState(hgeBoolState state, bool value) = 0;
  virtual void System_SetState(hgeFuncState state, hgeCallback value) = 0;
  virtual void System_SetState(hgeIntState state, int value) = 0;
  virtual void System_SetState(hgeStringState state, const char* value) = 0;
  virtual bool System_GetState(hgeBoolState state) = 0;
  virtual hgeCallback System_GetState(hgeFuncState state) = 0;
  virtual int System_GetState(hgeIntState state) = 0;
  virtual std::string System_GetState(hgeStringState state) = 0;

  // INI store (the file named by HGE_INIFILE). A set outside the frame
  // function is written at once; the sets made during one frame function
  // are written together, as one write, when it returns.
  virtual void Ini_SetInt(const char* section, const char* name, int value) = 0;
  virtual int Ini_GetInt(const char* section, const char* name, int def) = 0;
  virtual void Ini_SetString(const char* section, const char* name, const char* value) = 0;
  virtual std::string Ini_GetString(const char* section, const char* name, const char* def) = 0;

  // Random numbers. Random_Seed(0) seeds from the clock.
  virtual void Random_Seed(int seed = 0) = 0;
  virtual int Random_Int(int min, int max) = 0;          // min..max, both included
  virtual float Random_Float(float min, float max) = 0;  // min..max

  // Timer.
  virtual float Timer_GetTime() = 0;   // seconds since System_Initiate
  virtual float Timer_GetDelta() = 0;  // seconds the last frame took
  virtual int Timer_GetFPS() = 0;

  // Sound. Volume 0..100, pan -100..100, pitch 1.0 normal.
  virtual HEFFECT Effect_Load(const char* filename) = 0;
  virtual void Effect_Free(HEFFECT eff) = 0;
  virtual HCHANNEL Effect_Play(HEFFECT eff) = 0;
  virtual HCHANNEL Effect_PlayEx(HEFFECT eff, int volume = 100, int pan = 0, float pitch = 1.0f,
                                 bool loop = false) = 0;
  virtual HSTREAM Stream_Load(const char* filename) = 0;
  virtual void Stream_Free(HSTREAM stream) = 0;
  virtual HCHANNEL Stream_Play(HSTREAM stream, bool loop, int volume = 100) = 0;
  virtual void Channel_SetPanning(HCHANNEL chn, int pan) = 0;
  virtual void Channel_SetVolume(HCHANNEL chn, int volume) = 0;
  virtual void Channel_SetPitch(HCHANNEL chn, float pitch) = 0;
  virtual void Channel_Pause(HCHANNEL chn) = 0;
  virtual void Channel_Resume(HCHANNEL chn) = 0;
  virtual void Channel_Stop(HCHANNEL chn) = 0;
  virtual bool Channel_IsPlaying(HCHANNEL chn) = 0;

  // Input.
  virtual void Input_GetMousePos(float* x, float* y) = 0;
  virtual bool Input_GetKeyState(int key) = 0;
  // Takes the oldest queued event; false when none is waiting.
  virtual bool Input_GetEvent(hgeInputEvent* event) = 0;
  // The event most recently taken with Input_GetEvent since the current
  // frame began, if any. Controls (hgeGUI) read their keys and mouse input
  // from it, so they see exactly the one event the game took this frame.
  virtual bool Input_GetFrameEvent(hgeInputEvent* event) = 0;

  // Graphics.
  virtual bool Gfx_BeginScene(HTARGET target = 0) = 0;
  virtual void Gfx_EndScene() = 0;
  virtual void Gfx_Clear(DWORD color) = 0;
  virtual void Gfx_RenderQuad(const hgeQuad* quad) = 0;

  // Textures. Pixels are 0xAARRGGBB, row by row from the top.
  virtual HTEXTURE Texture_Create(int width, int height, const DWORD* pixels) = 0;
  virtual HTEXTURE Texture_Load(const char* filename) = 0;
  virtual void Texture_Free(HTEXTURE tex) = 0;
  virtual int Texture_GetWidth(HTEXTURE tex) = 0;
  virtual int Texture_GetHeight(HTEXTURE tex) = 0;

  // Files. Turns a game path ("Info\\resources.txt") into the path of the
  // data file to read: backslashes become slashes, relative paths resolve
  // against the data directory.
  virtual std::string Resource_MakePath(const char* filename) = 0;

 protected:
  virtual ~HGE() = default;
};

// Returns the engine (the same object to every caller, with one more
// reference), or null for any version but HGE_VERSION.
HGE* hgeCreate(int version);
