// The sound record of the headless twin: the core tells it every sound call
// (drivers.h); it notes the call with the game's file name of the effect,
// stream or channel it named.
#include <cstring>

#include "headless_audio.h"

namespace zorva::audio {
namespace {

std::string NameOf(const std::map<std::uint32_t, std::string>& names, std::uint32_t handle) {
  const auto it = names.find(handle);
  return it == names.end() ? std::string() : it->second;
}

}  // namespace

void SoundRecord::OnSound(const SoundCallInfo& call) {
  const std::string op = call.op;
  std::string name;
  if (op == "Effect_Load" || op == "Stream_Load") {
    name = call.name != nullptr ? *call.name : std::string();
    if (call.handle != 0) (op == "Effect_Load" ? effectNames_ : streamNames_)[call.handle] = name;
  } else if (op == "Effect_Free" || op == "Effect_Play" || op == "Effect_PlayEx") {
    name = NameOf(effectNames_, call.handle);
  } else if (op == "Stream_Free" || op == "Stream_Play") {
    name = NameOf(streamNames_, call.handle);
  } else {
    name = NameOf(channelNames_, call.handle);
  }
  const bool play = op == "Effect_Play" || op == "Effect_PlayEx" || op == "Stream_Play";
  if (play && call.result != 0) channelNames_[call.result] = name;
  record_->push_back({op, call.handle, call.volume, call.pan, call.pitch, call.loop, call.result, name});
}

}  // namespace zorva::audio
