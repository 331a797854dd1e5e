// What the engine asks of a window system. The SDL backend and the headless
// twin implement it.
#pragma once

#include <functional>
#include <string>

#include "hge.h"

namespace zorva {

struct VideoSettings {
  std::string title = "HGE";
  int width = 800;
  int height = 600;
  int bpp = 32;
  bool windowed = true;
  bool hideMouse = true;
  bool textureFilter = true;
  bool zbuffer = false;
  int fps = HGEFPS_UNLIMITED;
  bool showSplash = false;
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

class VideoBackend {
 public:
  virtual ~VideoBackend() = default;

  // Creates the window; false with an error text when there is no display.
  virtual bool Open(const VideoSettings& settings, std::string* error) = 0;
  virtual void Close() = 0;
  // Short facts for the log (driver, renderer).
  virtual std::string Describe() = 0;

  virtual void PumpEvents(InputSink& sink) = 0;
  // Monotonic clock in seconds.
  virtual double Now() = 0;
  // Waits while the window lacks the focus (suspension); returns at once
  // otherwise.
  virtual void WaitForEvents(int milliseconds) = 0;

  virtual void SetWindowed(bool windowed) = 0;
  virtual void SetTitle(const std::string& title) = 0;

  virtual bool BeginScene() = 0;
  virtual void Clear(DWORD color) = 0;
  virtual void RenderQuad(const hgeQuad& quad) = 0;
  virtual void EndScene() = 0;

  // Pixels are 0xAARRGGBB, row by row.
  virtual HTEXTURE CreateTexture(int width, int height, const DWORD* pixels) = 0;
  virtual void FreeTexture(HTEXTURE tex) = 0;
  virtual int TextureWidth(HTEXTURE tex) = 0;
  virtual int TextureHeight(HTEXTURE tex) = 0;
};

}  // namespace zorva
