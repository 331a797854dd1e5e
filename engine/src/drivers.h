// The one place that chooses the engine's drivers. hgeCreate asks for a set
// once: a set linked in beside the engine that asks to be chosen (the
// headless twin, when a test called hgeHeadless::Enable), else the
// desktop's (SDL video, OpenAL sound). Never chosen by probing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio_driver.h"
#include "video_driver.h"

namespace zorva {

// One sound call of the game as the core answered it, for a sound observer
// (the twin's sound record).
struct SoundCallInfo {
  const char* op;          // the API's name: "Effect_Load", "Channel_Stop", ...
  std::uint32_t handle;    // the effect, stream or channel it named (a load: the handle given)
  int volume = 0;
  int pan = 0;
  float pitch = 0.0f;
  bool loop = false;
  std::uint32_t result = 0;          // the channel a play gave; IsPlaying: the channel when it plays
  const std::string* name = nullptr;  // a load: the game's file name
};

class SoundObserver {
 public:
  virtual void OnSound(const SoundCallInfo& call) = 0;

 protected:
  ~SoundObserver() = default;
};

class Drivers {
 public:
  using LogFn = std::function<void(const std::string&)>;
  virtual ~Drivers() = default;

  // What the engine holds while no driver is open: a null video driver and
  // a silent sound driver. The null driver's boxes log to log.
  virtual std::unique_ptr<VideoDriver> IdleVideo(LogFn log) = 0;
  virtual std::unique_ptr<audio::AudioDriver> IdleAudio() = 0;
  // The window driver System_Initiate opens.
  virtual std::unique_ptr<VideoDriver> Video(LogFn log) = 0;
  // The opened sound driver. *useSound says whether the game wants sound
  // and reads false afterwards when no device could be opened.
  virtual std::unique_ptr<audio::AudioDriver> OpenAudio(bool* useSound, const LogFn& log) = 0;

  // Where game paths resolve and where the engine writes; empty: the
  // engine's own rules.
  virtual std::string DataDir() const { return {}; }
  virtual std::string WriteDir() const { return {}; }
  // A seed for Random_Seed(0).
  virtual std::uint64_t ClockSeed();
  // Told every sound call, for as long as the engine lives; null: none.
  virtual SoundObserver* SoundRecord() { return nullptr; }
};

std::unique_ptr<Drivers> ChooseDrivers();

// A driver set linked in by a test or a tool adds itself here; ChooseDrivers
// asks it first, and a null answer leaves the choice to the desktop's set.
// The game links none.
using DriverSource = std::unique_ptr<Drivers> (*)();
void SetDriverSource(DriverSource source);

}  // namespace zorva
