#include "drivers.h"

#include <chrono>
#include <ctime>

namespace zorva {

std::uint64_t Drivers::ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         (static_cast<std::uint64_t>(std::time(nullptr)) << 32);
}

namespace {

DriverSource g_source = nullptr;

class DesktopDrivers final : public Drivers {
 public:
  // With no game window, the platform's box stands alone.
  std::unique_ptr<VideoDriver> IdleVideo(LogFn log) override {
    return MakeNullVideo([log](const std::string& caption, const std::string& text, unsigned type) {
      return ShowStandaloneBox(caption, text, type, log);
    });
  }
  std::unique_ptr<audio::AudioDriver> IdleAudio() override { return audio::MakeSilentAudio(); }
  std::unique_ptr<VideoDriver> Video(LogFn log) override { return MakeSdlVideo(std::move(log)); }

  std::unique_ptr<audio::AudioDriver> OpenAudio(bool* useSound, const LogFn& log) override {
    if (!*useSound) {
      auto audio = audio::MakeSilentAudio();
      audio->Open();
      log("Audio: none (sound switched off)");
      return audio;
    }
    auto audio = audio::MakeOpenALDriver(log);
    if (audio->Open()) {
      log("Audio: OpenAL device open");
      return audio;
    }
    log("Audio: none (no OpenAL device could be opened), playing silently");
    audio = audio::MakeSilentAudio();
    audio->Open();
    // From here on HGE_USESOUND reads false: loaders then know the sound
    // is off and do not report every file as failed.
    *useSound = false;
    return audio;
  }
};

}  // namespace

void SetDriverSource(DriverSource source) { g_source = source; }

std::unique_ptr<Drivers> ChooseDrivers() {
  if (g_source)
    if (std::unique_ptr<Drivers> linked = g_source()) return linked;
  return std::make_unique<DesktopDrivers>();
}

}  // namespace zorva
