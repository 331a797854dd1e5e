// The sound system used when sound is off or no device opened: every call
// does nothing and hands out no handles.
#include "audio_driver.h"

namespace zorva::audio {
namespace {

class SilentAudio final : public AudioDriver {
 public:
  bool Open() override { return false; }
  void Close() override {}
  HEFFECT LoadEffect(const std::string&, const std::string&) override { return 0; }
  void FreeEffect(HEFFECT) override {}
  HSTREAM LoadStream(const std::string&, const std::string&) override { return 0; }
  void FreeStream(HSTREAM) override {}
  HCHANNEL PlayEffect(HEFFECT, int, int, float, bool) override { return 0; }
  HCHANNEL PlayStream(HSTREAM, bool, int) override { return 0; }
  void SetPanning(HCHANNEL, int) override {}
  void SetVolume(HCHANNEL, int) override {}
  void SetPitch(HCHANNEL, float) override {}
  void Pause(HCHANNEL) override {}
  void Resume(HCHANNEL) override {}
  void Stop(HCHANNEL) override {}
  bool IsPlaying(HCHANNEL) override { return false; }
  void PauseAll() override {}
  void ResumeAll() override {}
};

}  // namespace

std::unique_ptr<AudioDriver> MakeSilentAudio() { return std::make_unique<SilentAudio>(); }

}  // namespace zorva::audio
