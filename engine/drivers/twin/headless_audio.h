// The headless twin's sound drivers.
#pragma once

#include <memory>
#include <vector>

#include "audio_driver.h"
#include "hge_headless.h"

namespace zorva::audio {

// No device, but real handles and each channel's state (a one-shot ends
// when its length has passed in Update time, a loop plays until stopped).
std::unique_ptr<AudioDriver> MakeHeadlessAudio();
// The sound record: every call, its arguments and what it gave, appended to
// *record, then handed to inner.
std::unique_ptr<AudioDriver> MakeRecordedAudio(std::unique_ptr<AudioDriver> inner,
                                               std::vector<hgeHeadless::SoundCall>* record);

}  // namespace zorva::audio
