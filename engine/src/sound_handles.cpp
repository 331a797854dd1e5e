/*
 * Maps the numbers the game holds to the driver's device sounds and voices. Loads fill effects_
 * and streams_; the play calls look a handle up there, start a voice and pass it to Start, which
 * records a channel. Later channel calls go through channels_ to the voice, while voiceOwner_
 * leads back from a voice to its channel, so the two must change together. Nothing here is told
 * when a sound plays out: that comes to light when a later call asks the driver.
 */
#include "sound_handles.h"

#include <algorithm>

namespace zorva::audio {

// The counters for the next handles are left alone, so a handle from before this call matches
// nothing given out later.
void SoundHandles::Forget() {
  effectPaths_.clear();
  effects_.clear();
  streams_.clear();
  channels_.clear();
  voiceOwner_.clear();
}

HEFFECT SoundHandles::LoadEffect(const std::string& path) {
  if (path.empty()) return 0;
  auto shared = effectPaths_.find(path);
  if (shared == effectPaths_.end()) {
    const DeviceSound device = driver_->LoadEffect(path);
    if (device == 0) return 0;
    shared = effectPaths_.emplace(path, Shared{device, 0}).first;
  }
  ++shared->second.refs;
  const HEFFECT handle = nextEffect_++;
  // The handle keeps the map iterator itself. Iterators of a std::map stay valid while other paths
  // come and go, so the entry has to live until its last handle is freed.
  effects_.emplace(handle, shared);
  return handle;
}

void SoundHandles::FreeEffect(HEFFECT effect) {
  const auto it = effects_.find(effect);
  if (it == effects_.end()) return;
  // Copied out because erasing the handle destroys it. Two loads of one path make refs 2: the
  // first free leaves 1 and returns, the second reaches 0 and drops the sound.
  const auto shared = it->second;
  effects_.erase(it);
  if (--shared->second.refs > 0) return;
  const DeviceSound device = shared->second.device;
  effectPaths_.erase(shared);
  // The sound is going: what still plays it glides out as a stop does.
  StopAll(device, false);
  driver_->FreeEffect(device);
}

HSTREAM SoundHandles::LoadStream(const std::string& path) {
  if (path.empty()) return 0;
  // Streams are not shared as effects are: two loads of one path ask the driver twice.
  const DeviceSound device = driver_->LoadStream(path);
  if (device == 0) return 0;
  const HSTREAM handle = nextStream_++;
  streams_.emplace(handle, device);
  return handle;
}

void SoundHandles::FreeStream(HSTREAM stream) {
  const auto it = streams_.find(stream);
  if (it == streams_.end()) return;
  const DeviceSound device = it->second;
  streams_.erase(it);
  StopAll(device, true);
  driver_->FreeStream(device);
}

HCHANNEL SoundHandles::PlayEffect(HEFFECT effect, int volume, int pan, float pitch, bool loop) {
  const auto it = effects_.find(effect);
  if (it == effects_.end()) return 0;
  const DeviceSound device = it->second->second.device;
  return Start(driver_->PlayEffect(device, volume, pan, pitch, loop), device, false);
}

HCHANNEL SoundHandles::PlayStream(HSTREAM stream, bool loop, int volume) {
  const auto it = streams_.find(stream);
  if (it == streams_.end()) return 0;
  return Start(driver_->PlayStream(it->second, loop, volume), it->second, true);
}

HCHANNEL SoundHandles::Start(Voice voice, DeviceSound sound, bool stream) {
  if (voice == 0) return 0;
  // The table is indexed by voice and grows on demand: voice 5 makes it 6 long, with 0 in the new
  // slots for no channel.
  if (voice >= voiceOwner_.size()) voiceOwner_.resize(voice + 1, 0);
  // The voice went to this sound: whatever it played before is over.
  if (const HCHANNEL before = voiceOwner_[voice]) channels_.erase(before);
  const HCHANNEL channel = nextChannel_++;
  channels_.emplace(channel, Channel{voice, sound, stream});
  voiceOwner_[voice] = channel;
  return channel;
}

SoundHandles::Channel* SoundHandles::Live(HCHANNEL channel) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return nullptr;
  if (driver_->Ended(it->second.voice)) {
    End(it);
    return nullptr;
  }
  return &it->second;
}

void SoundHandles::End(std::unordered_map<HCHANNEL, Channel>::iterator it) {
  // The voice number is read through the iterator, so this comes before the erase that makes the
  // iterator invalid.
  voiceOwner_[it->second.voice] = 0;
  channels_.erase(it);
}

void SoundHandles::StopAll(DeviceSound sound, bool stream) {
  for (auto it = channels_.begin(); it != channels_.end();) {
    // The kind is compared as well as the number, so an effect and a stream with equal device
    // numbers stay apart.
    if (it->second.sound != sound || it->second.stream != stream) {
      ++it;
      continue;
    }
    driver_->Stop(it->second.voice);
    voiceOwner_[it->second.voice] = 0;
    it = channels_.erase(it);
  }
}

void SoundHandles::SetPanning(HCHANNEL channel, int pan) {
  OnVoice(channel, [&](Channel& c) { return driver_->SetPanning(c.voice, pan); });
}

void SoundHandles::SetVolume(HCHANNEL channel, int volume) {
  OnVoice(channel, [&](Channel& c) { return driver_->SetVolume(c.voice, volume); });
}

void SoundHandles::SetPitch(HCHANNEL channel, float pitch) {
  OnVoice(channel, [&](Channel& c) { return driver_->SetPitch(c.voice, pitch); });
}

// While suspended the voice is already held: only the owner's wish changes.
void SoundHandles::Pause(HCHANNEL channel) {
  OnVoice(channel, [&](Channel& c) {
    if (c.userPaused) return true;
    if (c.suspended ? driver_->Ended(c.voice) : !driver_->Pause(c.voice)) return false;
    c.userPaused = true;
    return true;
  });
}

void SoundHandles::Resume(HCHANNEL channel) {
  OnVoice(channel, [&](Channel& c) {
    if (!c.userPaused) return true;
    // Under suspension the voice stays held; clearing userPaused is enough, as ResumeAll then
    // resumes it.
    if (c.suspended ? driver_->Ended(c.voice) : !driver_->Resume(c.voice)) return false;
    c.userPaused = false;
    return true;
  });
}

void SoundHandles::Stop(HCHANNEL channel) {
  const auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  if (!driver_->Ended(it->second.voice)) driver_->Stop(it->second.voice);
  End(it);
}

bool SoundHandles::IsPlaying(HCHANNEL channel) {
  // Asking can change the table: Live drops the channel once the driver reports its voice ended.
  const Channel* c = Live(channel);
  return c != nullptr && !c->userPaused;
}

void SoundHandles::PauseAll() {
  for (auto it = channels_.begin(); it != channels_.end();) {
    Channel& c = it->second;
    if (driver_->Ended(c.voice)) {
      voiceOwner_[c.voice] = 0;
      it = channels_.erase(it);
      continue;
    }
    // A second call finds the flag set and leaves the voice alone. The owner's pause has its own
    // flag, so ResumeAll can tell which voices to start again.
    if (!c.suspended) {
      c.suspended = true;
      if (!c.userPaused) driver_->Pause(c.voice);
    }
    ++it;
  }
}

void SoundHandles::ResumeAll() {
  for (auto& [id, c] : channels_) {
    if (!c.suspended) continue;
    c.suspended = false;
    if (!c.userPaused) driver_->Resume(c.voice);
  }
}

DeviceSound SoundHandles::EffectDevice(HEFFECT effect) const {
  const auto it = effects_.find(effect);
  return it == effects_.end() ? 0 : it->second->second.device;
}

}  // namespace zorva::audio
