// The few Windows entry-point and message-box names the game uses.
#pragma once

using HWND = void*;
using HINSTANCE = void*;
using LPSTR = char*;

enum : unsigned {
  MB_OK = 0x0000,
  MB_ICONERROR = 0x0010,
  MB_SYSTEMMODAL = 0x1000,
};

// Always logged. On Windows, user32's own box. Elsewhere a message box when a
// display exists (the desktop's own, else one drawn in the game's window or,
// without one, in a window of its own), else caption and text on stderr.
// Returns 1 (OK).
int MessageBoxA(HWND owner, const char* text, const char* caption, unsigned type);

// The program's entry: on Windows the real one, called by the C runtime.
#ifdef _WIN32
#define WINAPI __stdcall
extern "C"
#else
#define WINAPI
#endif
int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow);
