#include "drivers.h"

#include <chrono>
#include <ctime>

#include "backend/headless/headless_video.h"
#include "backend/sdl/sdl_video.h"
#include "backend/sdl/system_box.h"

namespace zorva {

std::uint64_t Drivers::ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         (static_cast<std::uint64_t>(std::time(nullptr)) << 32);
}

namespace {

class DesktopDrivers final : public Drivers {
 public:
  // With no game window, the platform's box stands alone.
  std::unique_ptr<VideoBackend> IdleVideo() override {
    return MakeNullVideo([](const std::string& caption, const std::string& text, unsigned type) {
      return ShowSystemBox(nullptr, nullptr, caption, text, type);
    });
  }
  std::unique_ptr<audio::AudioBackend> IdleAudio() override { return audio::MakeSilentBackend(); }
  std::unique_ptr<VideoBackend> Video(LogFn log) override { return MakeSdlVideo(std::move(log)); }

  std::unique_ptr<audio::AudioBackend> OpenAudio(bool* useSound, const LogFn& log) override {
    if (!*useSound) {
      auto audio = audio::MakeSilentBackend();
      audio->Open();
      log("Audio: none (sound switched off)");
      return audio;
    }
    auto audio = audio::MakeOpenALBackend(log);
    if (audio->Open()) {
      log("Audio: OpenAL device open");
      return audio;
    }
    log("Audio: none (no OpenAL device could be opened), playing silently");
    audio = audio::MakeSilentBackend();
    audio->Open();
    // From here on HGE_USESOUND reads false: loaders then know the sound
    // is off and do not report every file as failed.
    *useSound = false;
    return audio;
  }
};

class HeadlessDrivers final : public Drivers {
 public:
  explicit HeadlessDrivers(const hgeHeadless::Options& options) { twin_.options = options; }

  std::unique_ptr<VideoBackend> IdleVideo() override { return MakeNullVideo(RecordMessageBox); }
  std::unique_ptr<audio::AudioBackend> IdleAudio() override {
    return audio::MakeRecordedAudio(audio::MakeSilentBackend(), &twin_.sounds);
  }
  std::unique_ptr<VideoBackend> Video(LogFn) override { return std::make_unique<HeadlessVideo>(twin_); }

  std::unique_ptr<audio::AudioBackend> OpenAudio(bool*, const LogFn& log) override {
    auto audio = audio::MakeRecordedAudio(audio::MakeHeadlessAudio(), &twin_.sounds);
    audio->Open();
    log("Audio: headless channels (recorded)");
    return audio;
  }

  std::string DataDir() const override { return twin_.options.dataDir; }
  std::string WriteDir() const override { return twin_.options.writeDir; }

  // A repeatable run: the n-th Random_Seed(0) gets a seed made from the
  // option and n.
  std::uint64_t ClockSeed() override {
    if (twin_.options.clockSeed == 0) return Drivers::ClockSeed();
    return (static_cast<std::uint64_t>(twin_.options.clockSeed) << 32) | ++clockSeeds_;
  }

  HeadlessTwin* Twin() override { return &twin_; }

 private:
  HeadlessTwin twin_;
  std::uint32_t clockSeeds_ = 0;
};

}  // namespace

std::unique_ptr<Drivers> ChooseDrivers() {
  if (hgeHeadless::IsEnabled()) return std::make_unique<HeadlessDrivers>(PendingHeadlessOptions());
  return std::make_unique<DesktopDrivers>();
}

}  // namespace zorva
