// The headless engine: the tests' twin of the SDL engine. Same interface,
// but a scripted clock and scripted input, no window, no audio device, and a
// record of every draw and sound call. Chosen only by calling Enable (or
// Create) before the first hgeCreate; the library that holds it, zorva_twin,
// is linked by tests and benchmarks only, never by the game.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "hge.h"

namespace hgeHeadless {

struct Options {
  float delta = 0.01f;          // seconds every frame reports
  int frameLimit = 0;           // System_Start returns after this many frames; 0: no limit
  std::string dataDir;          // where game paths resolve; empty: as the SDL engine (the data-folder rule)
  std::string writeDir;         // where the INI file and the log go; empty: as the SDL engine
  bool initiateFails = false;   // System_Initiate returns false (no display)
  // Non-zero: Random_Seed(0) takes its seeds from this number (the n-th
  // call gets a seed made from it and n) instead of the clock, so a run is
  // repeatable.
  std::uint32_t clockSeed = 0;
};

// One drawn quad or one drawn text.
struct DrawCall {
  enum Kind { Quad, Text } kind = Quad;
  HTEXTURE tex = 0;
  float x = 0, y = 0, w = 0, h = 0;      // screen box of the quad (from its vertices)
  float tx = 0, ty = 0, tw = 0, th = 0;  // texture region in texture pixels
  DWORD color = 0;                       // colour of the first vertex
  int blend = 0;
  std::string text;                      // Text: the text as drawn
  int align = 0;                         // Text: HGETEXT_*
  float scale = 1.0f;                    // Text: font scale
};

// A clear of the screen inside a scene: its colour, and how many draws of
// that scene came before it.
struct SceneClear {
  DWORD color = 0;
  std::size_t drawsBefore = 0;
};

// One sound call with its arguments and the channel it gave.
struct SoundCall {
  std::string op;          // "Effect_Play", "Effect_PlayEx", "Stream_Play", "Channel_SetPitch", ...
  std::uint32_t handle = 0;  // effect, stream or channel the call named
  int volume = 0;
  int pan = 0;
  float pitch = 0.0f;
  bool loop = false;
  HCHANNEL result = 0;     // the channel a play call gave
  std::string name;        // file name of the effect or stream played, when known
};

struct MessageBox {
  std::string caption;
  std::string text;
  unsigned type = 0;
};

// Makes the next hgeCreate build a headless engine with these options. An
// existing engine is not affected.
void Enable(const Options& options = {});
bool IsEnabled();
// Back to the real engine for the next hgeCreate.
void Disable();
// The one way tests start the twin: Enable with these options, then
// hgeCreate; the engine it made (or the live one, if any). Disable still
// ends it.
HGE* Create(const Options& options = {});

// Controls of the live headless engine (valid while one exists).
void SetDelta(float seconds);
void SetFrameLimit(int frames);
// Queues an event as the window would; Input_GetEvent returns it later.
void QueueEvent(const hgeInputEvent& event);
void KeyDown(int key, int chr = 0, bool repeat = false);  // queue a key-down and hold the key
void KeyUp(int key);                                      // queue a key-up and release the key
void SetKeyState(int key, bool held);
// Called before each frame of System_Start with the frame's number (0-based).
void OnFrame(std::function<void(int frame)> hook);
// Simulates the window losing (true) or regaining (false) the focus.
void SetFocusLost(bool lost);
// Runs one frame (frame function, then render function) outside
// System_Start; returns what the frame function returned.
bool StepFrame();
int FrameCount();

// The draw calls of the last completed scene (Gfx_BeginScene..Gfx_EndScene),
// and of the scene in progress.
const std::vector<DrawCall>& LastFrameDraws();
const std::vector<DrawCall>& CurrentDraws();
// The clears of the last completed scene; one made outside a scene is not
// there.
const std::vector<SceneClear>& LastFrameClears();
// Every sound call since the last ClearSounds.
const std::vector<SoundCall>& Sounds();
void ClearSounds();
// Message boxes shown, oldest first.
const std::vector<MessageBox>& MessageBoxes();
void ClearMessageBoxes();
// The log's lines so far.
std::vector<std::string> LogLines();

}  // namespace hgeHeadless
