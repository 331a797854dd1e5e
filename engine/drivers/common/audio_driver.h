// What the engine asks of a sound system. The OpenAL mixer, the silent
// driver (no device, or sound off) and the headless twin implement it; the
// twin's sound record is a decorator around any of them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hge.h"

namespace zorva::audio {

using LogFn = std::function<void(const std::string& line)>;

class AudioDriver {
 public:
  virtual ~AudioDriver() = default;

  // Opens the device; false (and a log line saying why) when there is none,
  // after which every call is a cheap no-op returning 0.
  virtual bool Open() = 0;
  virtual void Close() = 0;

  // Loading takes a resolved file path (empty: nothing to load, 0) and the
  // game's name for it, for the record. Effects are decoded once per path
  // and shared; each load returns a handle to free once. Every call takes
  // any handle, 0 and stale ones included, and does nothing with those.
  virtual HEFFECT LoadEffect(const std::string& path, const std::string& name = {}) = 0;
  virtual void FreeEffect(HEFFECT effect) = 0;
  virtual HSTREAM LoadStream(const std::string& path, const std::string& name = {}) = 0;
  virtual void FreeStream(HSTREAM stream) = 0;

  virtual HCHANNEL PlayEffect(HEFFECT effect, int volume, int pan, float pitch, bool loop) = 0;
  // Effect_Play: full volume, centred, at its own pitch, once.
  virtual HCHANNEL PlayEffectOnce(HEFFECT effect) { return PlayEffect(effect, 100, 0, 1.0f, false); }
  virtual HCHANNEL PlayStream(HSTREAM stream, bool loop, int volume) = 0;

  virtual void SetPanning(HCHANNEL channel, int pan) = 0;
  virtual void SetVolume(HCHANNEL channel, int volume) = 0;
  virtual void SetPitch(HCHANNEL channel, float pitch) = 0;
  virtual void Pause(HCHANNEL channel) = 0;
  virtual void Resume(HCHANNEL channel) = 0;
  virtual void Stop(HCHANNEL channel) = 0;
  virtual bool IsPlaying(HCHANNEL channel) = 0;

  // Suspension: pauses every channel / resumes them where they were.
  virtual void PauseAll() = 0;
  virtual void ResumeAll() = 0;

  // Called once per frame from the engine's thread with the frame's time
  // step (cheap).
  virtual void Update(float dt) {}
};

// The real mixer on OpenAL Soft; decoding through libsndfile (drivers/openal/).
std::unique_ptr<AudioDriver> MakeOpenALDriver(LogFn log);
// Does nothing, returns 0 from every call (drivers/null/).
std::unique_ptr<AudioDriver> MakeSilentAudio();

}  // namespace zorva::audio
