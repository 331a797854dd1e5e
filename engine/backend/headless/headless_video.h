// The headless video backend: no window, a scripted clock, texture sizes
// only, and a record of every quad and text drawn.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "hge_headless.h"
#include "video_backend.h"

namespace zorva {

class HeadlessVideo final : public VideoBackend {
 public:
  bool Open(const VideoSettings& settings, std::string* error) override;
  void Close() override;
  std::string Describe() override { return "Video driver: headless (no window), renderer: recorder"; }

  void PumpEvents(InputSink&) override {}
  double Now() override { return clock_; }
  void WaitForEvents(int) override {}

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

  void Advance(double seconds) { clock_ += seconds; }
  void RecordText(float x, float y, int align, const std::string& text, DWORD color, float scale);
  const std::vector<hgeHeadless::DrawCall>& Last() const { return last_; }
  const std::vector<hgeHeadless::DrawCall>& Current() const { return current_; }
  const std::vector<hgeHeadless::SceneClear>& LastClears() const { return lastClears_; }
  const VideoSettings& Settings() const { return settings_; }

 private:
  VideoSettings settings_;
  double clock_ = 0;
  struct Size {
    int w = 0, h = 0;
  };
  std::map<HTEXTURE, Size> textures_;
  HTEXTURE nextTexture_ = 1;
  std::vector<hgeHeadless::DrawCall> current_, last_;
  bool inScene_ = false;
  std::vector<hgeHeadless::SceneClear> clears_, lastClears_;
};

std::unique_ptr<VideoBackend> MakeHeadlessVideo();

// The options given to the last hgeHeadless::Enable.
const hgeHeadless::Options& PendingHeadlessOptions();
// Every message box is logged; in headless mode it is recorded here instead
// of shown, and the answer is true (nothing left to show).
bool LogOrRecordMessageBox(const std::string& caption, const std::string& text, unsigned type);

}  // namespace zorva
