// The headless twin's sound driver and its sound record.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio_driver.h"
#include "drivers.h"
#include "hge_headless.h"

namespace zorva::audio {

// No device, but each voice's sound keeps time (a one-shot ends when its
// length has passed in Update time, a loop plays until stopped).
std::unique_ptr<AudioDriver> MakeHeadlessAudio();

// The sound record: every sound call the core answered, its arguments,
// what it gave, and the game's file name of the effect, stream or channel
// it named, appended to *record.
class SoundRecord final : public SoundObserver {
 public:
  explicit SoundRecord(std::vector<hgeHeadless::SoundCall>* record) : record_(record) {}
  void OnSound(const SoundCallInfo& call) override;

 private:
  using Names = std::map<std::uint32_t, std::string>;
  std::vector<hgeHeadless::SoundCall>* record_;
  Names effectNames_, streamNames_, channelNames_;
};

}  // namespace zorva::audio
