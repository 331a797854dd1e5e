// What the engine asks of a window system. The SDL driver, the headless twin
// and the null driver (held before System_Initiate and after
// System_Shutdown) implement it; drivers.cpp chooses them through the
// factories at the end. Drivers keep their device textures only; the core
// owns the game's texture handles, their sizes and what a freed one does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hge.h"

namespace zorva {

using LogFn = std::function<void(const std::string& line)>;

struct VideoSettings {
  std::string title = "HGE";
  int width = 800;
  int height = 600;
  int bpp = 32;  // HGE_SCREENBPP: passed on, read by no driver
  bool windowed = true;
  bool hideMouse = true;
  bool textureFilter = true;
  bool zbuffer = false;  // HGE_ZBUFFER: passed on, read by no driver
  int fps = HGEFPS_UNLIMITED;
  bool showSplash = false;
};

// What the engine's loop tells the driver's pacing.
struct FramePace {
  int framesRun = 0;   // frames run since System_Start was called
  int frameCount = 0;  // frames run since the engine started (the next frame's number)
  int fpsCap = HGEFPS_UNLIMITED;
};

// A texture as the driver made it (an SDL_Texture), as a number; 0: none.
using DeviceTexture = std::uintptr_t;
// What the core keeps of a texture: the driver's object and its size.
struct TextureRef {
  DeviceTexture device = 0;
  int width = 0, height = 0;
};

// Receives what the window system reports.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void OnEvent(const hgeInputEvent& event) = 0;  // queued for Input_GetEvent
  virtual void OnKeyState(int key, bool held) = 0;
  virtual void OnMouseMove(float x, float y) = 0;
  virtual void OnFocus(bool gained) = 0;
  virtual void OnQuit() = 0;  // close button, SIGINT, SIGTERM
};

class VideoDriver {
 public:
  virtual ~VideoDriver() = default;

  // Creates the window; false with an error text when there is no display.
  virtual bool Open(const VideoSettings& settings, std::string* error) = 0;
  virtual void Close() = 0;
  // Short facts for the log (driver, renderer).
  virtual std::string Describe() = 0;

  // Delivers what happened since the last call to the sink.
  virtual void PumpEvents(InputSink& sink) = 0;
  // Monotonic clock in seconds.
  virtual double Now() = 0;
  // Waits while the window lacks the focus (suspension); returns at once
  // otherwise.
  virtual void WaitForEvents(int milliseconds) = 0;

  // Called at the top of every pass of the engine's loop, before the
  // events are pumped, and after each frame of the splash (with a cap of
  // 100 frames a second): keeps the loop at the driver's pace. False ends
  // the loop.
  virtual bool PaceFrame(const FramePace& pace) = 0;
  // One pass of the loop while suspended, the passes-th in a row; false
  // when nothing can end the suspension (the loop then ends).
  virtual bool WaitWhileSuspended(int passes) = 0;
  // Whether the start-up splash is shown on this driver.
  virtual bool ShowsSplash() const { return false; }
  // Shows a message box (MessageBoxA, already logged) and returns once it
  // is closed; false when it could not be shown.
  virtual bool ShowMessageBox(const std::string& caption, const std::string& text, unsigned type) = 0;

  virtual void SetWindowed(bool windowed) = 0;
  virtual void SetTitle(const std::string& title) = 0;

  virtual bool BeginScene() = 0;
  virtual void Clear(DWORD color) = 0;
  // quad.tex is the game's handle; texture is what the core found behind
  // it (device 0: untextured). The core draws nothing of a freed texture.
  virtual void RenderQuad(const hgeQuad& quad, const TextureRef& texture) = 0;
  virtual void EndScene() = 0;

  // Makes a device texture of width x height pixels, 0xAARRGGBB row by row;
  // 0 when it cannot. The core owns the game's handles over them.
  virtual DeviceTexture CreateTexture(int width, int height, const DWORD* pixels) = 0;
  virtual void FreeTexture(DeviceTexture texture) = 0;
};

// No window: nothing drawn, no textures, no events, a clock at 0. The
// engine holds it whenever no other driver is open; its message boxes go to
// showBox.
using MessageBoxFn = std::function<bool(const std::string& caption, const std::string& text, unsigned type)>;
std::unique_ptr<VideoDriver> MakeNullVideo(MessageBoxFn showBox);  // drivers/null/

// The SDL driver (drivers/sdl/): a window, and the platform's message box
// when there is no game window. Why a box fell back or failed goes to log.
std::unique_ptr<VideoDriver> MakeSdlVideo(LogFn log);
bool ShowStandaloneBox(const std::string& caption, const std::string& text, unsigned type, const LogFn& log);

}  // namespace zorva
