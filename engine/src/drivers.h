// The one place that chooses the engine's drivers. hgeCreate asks for a set
// once: the desktop's (SDL video, OpenAL sound) or, when hgeHeadless::Enable
// asked for it, the headless twin's (scripted video, recorded sound). Never
// chosen by probing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_backend.h"
#include "video_backend.h"

namespace zorva {

struct HeadlessTwin;

class Drivers {
 public:
  using LogFn = std::function<void(const std::string&)>;
  virtual ~Drivers() = default;

  // What the engine holds while no driver is open: a null video driver and
  // a silent sound driver (for the twin: recorded).
  virtual std::unique_ptr<VideoBackend> IdleVideo() = 0;
  virtual std::unique_ptr<audio::AudioBackend> IdleAudio() = 0;
  // The window driver System_Initiate opens.
  virtual std::unique_ptr<VideoBackend> Video(LogFn log) = 0;
  // The opened sound driver. *useSound says whether the game wants sound
  // and reads false afterwards when no device could be opened.
  virtual std::unique_ptr<audio::AudioBackend> OpenAudio(bool* useSound, const LogFn& log) = 0;

  // Where game paths resolve and where the engine writes; empty: the
  // engine's own rules.
  virtual std::string DataDir() const { return {}; }
  virtual std::string WriteDir() const { return {}; }
  // A seed for Random_Seed(0).
  virtual std::uint64_t ClockSeed();

  // The twin's controls, or null for the desktop's drivers.
  virtual HeadlessTwin* Twin() { return nullptr; }
};

std::unique_ptr<Drivers> ChooseDrivers();

}  // namespace zorva
