// The headless twin's video driver: no window, a scripted clock, a frame
// limit and a frame hook, scripted input delivered in PumpEvents, textures
// without pixels, and a record of every quad and text drawn.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "hge_headless.h"
#include "text_trace.h"
#include "video_driver.h"

namespace zorva {

// What the hgeHeadless controls set and what the twin records: it lives as
// long as the engine, so it is there before System_Initiate opens the twin's
// driver and after System_Shutdown closes it (the last scene's record stays
// readable until the next System_Initiate).
struct HeadlessTwin {
  hgeHeadless::Options options;
  std::function<void(int)> frameHook;
  // Scripted input, delivered in order by the next PumpEvents.
  struct Input {
    enum Kind { Event, KeyDown, KeyUp, KeyState, Focus } kind = Event;
    hgeInputEvent event{};
    int key = 0, chr = 0;
    bool flag = false;  // KeyDown: a repeat; KeyState: held; Focus: gained
  };
  std::deque<Input> input;
  std::vector<hgeHeadless::SoundCall> sounds;
  // The scene in progress and the last completed one.
  std::vector<hgeHeadless::DrawCall> current, last;
  std::vector<hgeHeadless::SceneClear> clears, lastClears;
};

// The twin's message boxes: recorded for hgeHeadless::MessageBoxes instead
// of shown; true (nothing left to show).
bool RecordMessageBox(const std::string& caption, const std::string& text, unsigned type);

// While open, it is the core's text observer: hgeFont's texts are recorded
// beside the quads.
class HeadlessVideo final : public VideoDriver, public TextObserver {
 public:
  explicit HeadlessVideo(HeadlessTwin& twin) : twin_(twin) {}
  ~HeadlessVideo() override { Close(); }

  bool Open(const VideoSettings& settings, std::string* error) override;
  void Close() override;
  std::string Describe() override { return "Video driver: headless (no window), renderer: recorder"; }

  void PumpEvents(InputSink& sink) override;
  double Now() override { return clock_; }
  void WaitForEvents(int) override {}
  // The frame limit, then the frame hook, then one scripted time step.
  bool PaceFrame(const FramePace& pace) override;
  bool WaitWhileSuspended(int passes) override;
  // One scripted time step (each paced frame, and hgeHeadless::StepFrame).
  void StepClock() { clock_ += twin_.options.delta; }
  bool ShowMessageBox(const std::string& caption, const std::string& text, unsigned type) override {
    return RecordMessageBox(caption, text, type);
  }
  void OnText(float x, float y, int align, const std::string& text, DWORD color, float scale) override {
    RecordText(x, y, align, text, color, scale);
  }

  void SetWindowed(bool windowed) override { settings_.windowed = windowed; }
  void SetTitle(const std::string& title) override { settings_.title = title; }

  bool BeginScene() override;
  void Clear(DWORD color) override;
  void RenderQuad(const hgeQuad& quad, const TextureRef& texture) override;
  void EndScene() override;

  // No pixels are kept: a texture is a number, its size the core's.
  DeviceTexture CreateTexture(int, int, const DWORD*) override { return nextTexture_++; }
  void FreeTexture(DeviceTexture) override {}

  void RecordText(float x, float y, int align, const std::string& text, DWORD color, float scale);
  const VideoSettings& Settings() const { return settings_; }

 private:
  int ModifierFlags() const;

  HeadlessTwin& twin_;
  VideoSettings settings_;
  double clock_ = 0;
  // Scripted key and mouse state, for the flags and position of key events.
  bool keys_[256] = {};
  float mouseX_ = 0, mouseY_ = 0;
  DeviceTexture nextTexture_ = 1;
  bool inScene_ = false;
  bool open_ = false;
};

}  // namespace zorva
