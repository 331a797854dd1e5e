// The SDL video driver: a real window with an SDL renderer at a fixed
// logical size (letterboxed when the window is resized or full screen),
// keyboard, mouse and game controller input mapped to the engine's events,
// and every quad drawn through the quad batcher.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "pad_keys.h"
#include "quad_batcher.h"
#include "video_driver.h"

namespace zorva {

class SdlVideo final : public VideoDriver {
 public:
  explicit SdlVideo(LogFn log);
  ~SdlVideo() override;

  bool Open(const VideoSettings& settings, std::string* error) override;
  void Close() override;
  std::string Describe() override;

  void PumpEvents(InputSink& sink) override;
  // The clock, the frame pacing and the wait while suspended are the
  // platform's (sdl_pacing_desktop.cpp, sdl_pacing_web.cpp). A page leaves
  // the time it spent hidden out of its clock. On the desktop the
  // frame-rate cap (HGE_FPS above 0) sleeps until the frame's share of a
  // second since the last frame began has passed; in a page every frame
  // waits for the browser's next animation frame.
  double Now() override;
  bool PaceFrame(const FramePace& pace) override;
  bool WaitWhileSuspended(int passes) override;
  void WaitForEvents(int milliseconds) override;
  bool ShowsSplash() const override { return true; }
  // The platform's box over the game's window, after what is batched for
  // the frame has been drawn.
  bool ShowMessageBox(const std::string& caption, const std::string& text, unsigned type) override;

  void SetWindowed(bool windowed) override;
  void SetTitle(const std::string& title) override;

  bool BeginScene() override;
  void Clear(DWORD color) override;
  void RenderQuad(const hgeQuad& quad, const TextureRef& texture) override;
  void EndScene() override;

  // A device texture is its SDL_Texture; those left when the window closes
  // go with its renderer.
  DeviceTexture CreateTexture(int width, int height, const DWORD* pixels) override;
  void FreeTexture(DeviceTexture texture) override;

  // For tests and benchmarks.
  SDL_Renderer* Renderer() { return renderer_; }
  SDL_Window* Window() { return window_; }
  QuadBatcher& Batcher() { return batcher_; }
  const std::string& DriverName() const { return driver_; }
  const std::string& RendererName() const { return rendererName_; }

  // True when SDL_VIDEODRIVER names this driver (chosen on purpose).
  static bool DriverRequested(const std::string& driver);
  // SDL's drivers with no display a player could see (offscreen, dummy).
  static bool IsVirtualDriver(const std::string& driver);

 private:
  // SDL's performance counter in seconds.
  double CounterSeconds() const;
  void Submit(DeviceTexture texture, int blend, const std::vector<SDL_Vertex>& vertices,
              const std::vector<int>& indices);
  void EmitPendingKey(InputSink& sink, int chr);
  void EmitPadKey(InputSink& sink, int key, bool down, bool repeat);
  void LogicalMouse(float* x, float* y);
  void OpenPad(int deviceIndex);
  void ClosePad(SDL_JoystickID id, InputSink& sink);
  void CoverDisplay();

  LogFn log_;
  VideoSettings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool ownsVideo_ = false;
  std::string driver_, rendererName_;
  QuadBatcher batcher_;
  // Game controllers by instance id, and the keys they give.
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  PadKeys padKeys_;
  bool ownsPads_ = false;
  bool presented_ = false;  // the first frame's present is logged
  bool pendingKey_ = false;
  hgeInputEvent pending_{};
  double ticksPerSecond_ = 1;
  double frameStart_ = 0;  // when the last frame began (PaceFrame)
  SDL_Rect windowedRect_{0, 0, 800, 600};  // where the window goes back to from full screen
};

}  // namespace zorva
