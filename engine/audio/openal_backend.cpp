// Interim: the OpenAL mixer is being written; until then the real engine
// gets the silent sound system and a log line saying so.
#include "audio_backend.h"

namespace zorva::audio {

std::unique_ptr<AudioBackend> MakeOpenALBackend(LogFn log) {
  if (log) log("audio: the OpenAL mixer is not built yet; sound is off");
  return MakeSilentBackend();
}

}  // namespace zorva::audio
