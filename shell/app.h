// The program entry: obtains and configures the engine, starts the game with
// the title menu, and drives the state stack from the engine's callbacks.
#pragma once

#include "hge.h"
#include "hgewinapi.h"

// The entry's own engine reference: taken first in WinMain, given back last.
extern HGE* hge;

// Sets the engine states the game runs with (title, window, callbacks, files).
void ConfigureEngine();
// Initiates the engine, pushes the title menu and runs the frame loop; on a
// failed start shows the failure message and returns at once.
void StartGame();
// Shuts the engine down and gives back the entry's reference.
void ShutdownEngine();

// Per-frame logic: Escape test, at most one input event, update of the top
// screen. True ends the engine's loop.
bool FrameCallback();
// Per-frame drawing: clear to black and draw the top screen. Always false.
bool RenderCallback();
// Takes at most one waiting input event and hands it to the top screen; a
// fresh F1 key-down also toggles between window and full screen.
void PumpInputEvent();
