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

class Drivers {
 public:
  using LogFn = std::function<void(const std::string&)>;
  virtual ~Drivers() = default;

  // What the engine holds while no driver is open: a null video driver and
  // a silent sound driver (for the twin: recorded). The null driver's boxes
  // log to log.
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
};

std::unique_ptr<Drivers> ChooseDrivers();

// A driver set linked in by a test or a tool adds itself here; ChooseDrivers
// asks it first, and a null answer leaves the choice to the desktop's set.
// The game links none.
using DriverSource = std::unique_ptr<Drivers> (*)();
void SetDriverSource(DriverSource source);

}  // namespace zorva
