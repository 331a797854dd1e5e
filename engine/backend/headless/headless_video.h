// The headless twin's video driver: no window, a scripted clock, a frame
// limit and a frame hook, scripted input delivered in PumpEvents, texture
// sizes only, and a record of every quad and text drawn.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "hge_headless.h"
#include "video_backend.h"

namespace zorva {

// What the hgeHeadless controls set: it lives as long as the engine, so it
// is there before System_Initiate opens the twin's driver and after
// System_Shutdown closes it.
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
};

// The twin's message boxes: recorded for hgeHeadless::MessageBoxes instead
// of shown; true (nothing left to show).
bool RecordMessageBox(const std::string& caption, const std::string& text, unsigned type);

class HeadlessVideo final : public VideoBackend {
 public:
  explicit HeadlessVideo(HeadlessTwin& twin) : twin_(twin) {}

  bool Open(const VideoSettings& settings, std::string* error) override;
  void Close() override;
  std::string Describe() override { return "Video driver: headless (no window), renderer: recorder"; }

  void PumpEvents(InputSink& sink) override;
  double Now() override { return clock_; }
  void WaitForEvents(int) override {}
  // The frame limit, then the frame hook, then one scripted time step.
  bool PaceFrame(const FramePace& pace) override;
  bool WaitWhileSuspended(int passes) override;
  void StepClock() override { clock_ += twin_.options.delta; }
  bool ShowMessageBox(const std::string& caption, const std::string& text, unsigned type) override {
    return RecordMessageBox(caption, text, type);
  }
  void TraceText(float x, float y, int align, const std::string& text, DWORD color, float scale) override {
    RecordText(x, y, align, text, color, scale);
  }

  void SetWindowed(bool windowed) override { settings_.windowed = windowed; }
  void SetTitle(const std::string& title) override { settings_.title = title; }

  bool BeginScene() override;
  void Clear(DWORD color) override;
  void RenderQuad(const hgeQuad& quad) override;
  void EndScene() override;

  HTEXTURE CreateTexture(int width, int height, const DWORD* pixels) override;
  void FreeTexture(HTEXTURE tex) override;
  int TextureWidth(HTEXTURE tex) override;
  int TextureHeight(HTEXTURE tex) override;

  void RecordText(float x, float y, int align, const std::string& text, DWORD color, float scale);
  const std::vector<hgeHeadless::DrawCall>& Last() const { return last_; }
  const std::vector<hgeHeadless::DrawCall>& Current() const { return current_; }
  const std::vector<hgeHeadless::SceneClear>& LastClears() const { return lastClears_; }
  const VideoSettings& Settings() const { return settings_; }

 private:
  int ModifierFlags() const;

  HeadlessTwin& twin_;
  VideoSettings settings_;
  double clock_ = 0;
  // Scripted key and mouse state, for the flags and position of key events.
  bool keys_[256] = {};
  float mouseX_ = 0, mouseY_ = 0;
  struct Size {
    int w = 0, h = 0;
  };
  std::map<HTEXTURE, Size> textures_;
  HTEXTURE nextTexture_ = 1;
  std::vector<hgeHeadless::DrawCall> current_, last_;
  bool inScene_ = false;
  std::vector<hgeHeadless::SceneClear> clears_, lastClears_;
};

// The options given to the last hgeHeadless::Enable.
const hgeHeadless::Options& PendingHeadlessOptions();

}  // namespace zorva
