// What the engine asks of a sound system: device objects only. The core
// (sound_handles.h) owns the game's handles and their rules: numbering,
// sharing an effect by path, reference counts, stale handles, what a channel
// means once its sound is over. A driver makes and plays what the core hands
// it, addressed by the numbers it gave: the OpenAL mixer, the silent driver
// (no device, or sound off) and the headless twin implement it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zorva::audio {

using LogFn = std::function<void(const std::string& line)>;

// A decoded effect or an opened stream, as the driver names it (an OpenAL
// buffer, a file's record); 0: none.
using DeviceSound = std::uintptr_t;
// One of the driver's voices, 1 and up; 0: none.
using Voice = std::uint32_t;

class AudioDriver {
 public:
  virtual ~AudioDriver() = default;

  // Opens the device; false (and a log line saying why) when there is none,
  // after which every call is a cheap no-op returning 0.
  virtual bool Open() = 0;
  // Lets every device object go.
  virtual void Close() = 0;

  // A resolved file path; 0 (logged) when it cannot be read. The core loads
  // each path once however often the game asks.
  virtual DeviceSound LoadEffect(const std::string& path) = 0;
  // The core has stopped every voice it knows on the effect; those still
  // gliding out keep it until they have stopped.
  virtual void FreeEffect(DeviceSound effect) = 0;
  virtual DeviceSound LoadStream(const std::string& path) = 0;
  virtual void FreeStream(DeviceSound stream) = 0;

  // Starts a sound on a voice; 0 when every voice plays a loop. The voice
  // may be one whose earlier sound has ended, was stopped, or (the oldest
  // one-shot) gave way: that sound is over.
  virtual Voice PlayEffect(DeviceSound effect, int volume, int pan, float pitch, bool loop) = 0;
  virtual Voice PlayStream(DeviceSound stream, bool loop, int volume) = 0;

  // Each returns false, doing nothing, once the voice's sound is over (see
  // Ended), so a call costs the core one look at the device.
  virtual bool SetPanning(Voice voice, int pan) = 0;
  virtual bool SetVolume(Voice voice, int volume) = 0;
  virtual bool SetPitch(Voice voice, float pitch) = 0;
  // Holds the voice where it is / goes on from there.
  virtual bool Pause(Voice voice) = 0;
  virtual bool Resume(Voice voice) = 0;
  // Turns the voice down to silence and frees it for the next sound.
  virtual void Stop(Voice voice) = 0;
  // Whether the voice's sound has played out by itself (a loop never does),
  // or the device went away.
  virtual bool Ended(Voice voice) = 0;

  // Called once per frame from the engine's thread with the frame's time
  // step (cheap).
  virtual void Update(float dt) {}
};

// The real mixer on OpenAL Soft; decoding through libsndfile (drivers/openal/).
std::unique_ptr<AudioDriver> MakeOpenALDriver(LogFn log);
// Does nothing, returns 0 from every call (drivers/null/).
std::unique_ptr<AudioDriver> MakeSilentAudio();

}  // namespace zorva::audio
