// The sound system used when sound is off or no device opened: every call
// does nothing and makes no device object, so the core hands out no handles.
#include "audio_driver.h"

namespace zorva::audio {
namespace {

class SilentAudio final : public AudioDriver {
 public:
  bool Open() override { return false; }
  void Close() override {}
  DeviceSound LoadEffect(const std::string&) override { return 0; }
  void FreeEffect(DeviceSound) override {}
  DeviceSound LoadStream(const std::string&) override { return 0; }
  void FreeStream(DeviceSound) override {}
  Voice PlayEffect(DeviceSound, int, int, float, bool) override { return 0; }
  Voice PlayStream(DeviceSound, bool, int) override { return 0; }
  bool SetPanning(Voice, int) override { return false; }
  bool SetVolume(Voice, int) override { return false; }
  bool SetPitch(Voice, float) override { return false; }
  bool Pause(Voice) override { return false; }
  bool Resume(Voice) override { return false; }
  void Stop(Voice) override {}
  bool Ended(Voice) override { return true; }
};

}  // namespace

std::unique_ptr<AudioDriver> MakeSilentAudio() { return std::make_unique<SilentAudio>(); }

}  // namespace zorva::audio
