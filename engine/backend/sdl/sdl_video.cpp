/*
 * Supplies a video backend that refuses to open: Open fails with a message, and the remaining
 * calls do nothing or return false, zero or a fixed name.
 */
#include "sdl_video.h"

namespace zorva {

namespace {
// Placeholder until the SDL window lands: reports that there is no display.
class NoVideo final : public VideoBackend {
 public:
  // The caller must pass a real string for error, since it is written without a null check.
  bool Open(const VideoSettings&, std::string* error) override {
    *error = "SDL video backend not built yet";
    return false;
  }
  void Close() override {}
  std::string Describe() override { return "none"; }
  void PumpEvents(InputSink&) override {}
  double Now() override { return 0; }
  void WaitForEvents(int) override {}
  void SetWindowed(bool) override {}
  void SetTitle(const std::string&) override {}
  bool BeginScene() override { return false; }
  void Clear(DWORD) override {}
  void RenderQuad(const hgeQuad&) override {}
  void EndScene() override {}
  HTEXTURE CreateTexture(int, int, const DWORD*) override { return 0; }
  void FreeTexture(HTEXTURE) override {}
  int TextureWidth(HTEXTURE) override { return 0; }
  int TextureHeight(HTEXTURE) override { return 0; }
};
}  // namespace

// Still returns an object, so the caller learns of the failure from Open, not from a null pointer;
// the log callback is ignored.
std::unique_ptr<VideoBackend> MakeSdlVideo(std::function<void(const std::string&)>) {
  return std::make_unique<NoVideo>();
}

}  // namespace zorva
