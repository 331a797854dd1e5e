// The driver the engine holds while no window is open, so that every call
// of the game before System_Initiate or after System_Shutdown has a driver
// to reach: nothing is drawn and nothing is loaded.
#include "video_driver.h"

namespace zorva {
namespace {

class NullVideo final : public VideoDriver {
 public:
  explicit NullVideo(MessageBoxFn showBox) : showBox_(std::move(showBox)) {}

  bool Open(const VideoSettings&, std::string* error) override {
    if (error) *error = "no video driver";
    return false;
  }
  void Close() override {}
  std::string Describe() override { return "Video driver: none"; }
  void PumpEvents(InputSink&) override {}
  double Now() override { return 0.0; }
  void WaitForEvents(int) override {}
  bool PaceFrame(const FramePace&) override { return false; }
  bool WaitWhileSuspended(int) override { return false; }
  bool ShowMessageBox(const std::string& caption, const std::string& text, unsigned type) override {
    return showBox_(caption, text, type);
  }
  void SetWindowed(bool) override {}
  void SetTitle(const std::string&) override {}
  bool BeginScene() override { return false; }
  void Clear(DWORD) override {}
  void RenderQuad(const hgeQuad&, const TextureRef&) override {}
  void EndScene() override {}
  DeviceTexture CreateTexture(int, int, const DWORD*) override { return 0; }
  void FreeTexture(DeviceTexture) override {}

 private:
  MessageBoxFn showBox_;
};

}  // namespace

std::unique_ptr<VideoDriver> MakeNullVideo(MessageBoxFn showBox) {
  return std::make_unique<NullVideo>(std::move(showBox));
}

}  // namespace zorva
