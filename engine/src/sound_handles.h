// The game's sound handles and their rules, over whichever sound driver the
// engine holds; the driver keeps only its device objects (buffers, files,
// voices), named by the numbers it gave.
//
// - Handles are numbered from 1 and never reused within the engine's life;
//   0 and any handle not (or no longer) given out do nothing and give 0.
// - An effect is loaded from the driver once per path and shared by every
//   load of that path; each load gives its own handle to free once, and the
//   sound goes when the last is freed: whatever still plays it glides out.
// - A freed stream stops what plays it, gliding out as a stop does.
// - Every start gives a fresh channel. A channel is over once its sound
//   played out, was stopped, or its voice went to a newer sound; calls on
//   it then do nothing and it never plays again. A paused channel is not
//   playing; a suspended one is (it waits for the program to come back).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio_driver.h"
#include "hge.h"

namespace zorva::audio {

class SoundHandles {
 public:
  explicit SoundHandles(AudioDriver* driver = nullptr) : driver_(driver) {}

  // The driver in use. Handles given out before stay valid only if the
  // driver stays the same: a new one starts with none (Forget first).
  void SetDriver(AudioDriver* driver) { driver_ = driver; }
  // Drops every handle without telling the driver (which is being closed
  // and lets its device objects go itself).
  void Forget();

  HEFFECT LoadEffect(const std::string& path);
  void FreeEffect(HEFFECT effect);
  HSTREAM LoadStream(const std::string& path);
  void FreeStream(HSTREAM stream);

  HCHANNEL PlayEffect(HEFFECT effect, int volume, int pan, float pitch, bool loop);
  HCHANNEL PlayStream(HSTREAM stream, bool loop, int volume);

  void SetPanning(HCHANNEL channel, int pan);
  void SetVolume(HCHANNEL channel, int volume);
  void SetPitch(HCHANNEL channel, float pitch);
  void Pause(HCHANNEL channel);
  void Resume(HCHANNEL channel);
  void Stop(HCHANNEL channel);
  bool IsPlaying(HCHANNEL channel);

  // Suspension: every channel still playing is held / goes on where it
  // was; one its owner paused stays paused.
  void PauseAll();
  void ResumeAll();

  void Update(float dt) { driver_->Update(dt); }

  // For tests: the driver's object behind a live effect handle (0: none).
  DeviceSound EffectDevice(HEFFECT effect) const;

 private:
  struct Shared {
    DeviceSound device = 0;
    int refs = 0;
  };
  struct Channel {
    Voice voice = 0;
    DeviceSound sound = 0;  // the effect's or the stream's device object
    bool stream = false;
    bool userPaused = false;
    bool suspended = false;
  };

  HCHANNEL Start(Voice voice, DeviceSound sound, bool stream);
  // The channel while its sound goes on, else null (and it is forgotten).
  Channel* Live(HCHANNEL channel);
  // Runs a driver call on the channel's voice; a voice whose sound is over
  // (the call says so) ends the channel.
  template <typename Call>
  void OnVoice(HCHANNEL channel, Call call) {
    const auto it = channels_.find(channel);
    if (it != channels_.end() && !call(it->second)) End(it);
  }
  void End(std::unordered_map<HCHANNEL, Channel>::iterator it);
  // Stops every channel playing `sound` (a stream's, or an effect's).
  void StopAll(DeviceSound sound, bool stream);

  AudioDriver* driver_;
  std::map<std::string, Shared> effectPaths_;
  std::unordered_map<HEFFECT, std::map<std::string, Shared>::iterator> effects_;
  std::unordered_map<HSTREAM, DeviceSound> streams_;
  std::unordered_map<HCHANNEL, Channel> channels_;
  std::vector<HCHANNEL> voiceOwner_;  // by voice: the channel it plays, or 0
  std::uint32_t nextEffect_ = 1, nextStream_ = 1, nextChannel_ = 1;
};

}  // namespace zorva::audio
