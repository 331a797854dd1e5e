// The headless twin's sound driver: no device and no mixing, but each
// voice's sound keeps time, so the game's "is the music still playing"
// logic behaves as it would with sound. Time only moves through Update(dt).
// Its device objects are the sounds' lengths; the handles over them are
// the core's, as for the real mixer.
#include <memory>
#include <vector>

#include "headless_audio.h"
#include "mixer_rules.h"
#include "sound_file.h"

namespace zorva::audio {
namespace {

class HeadlessAudio final : public AudioDriver {
 public:
  bool Open() override { return true; }
  void Close() override {
    voices_.clear();
    sounds_.clear();
  }

  // Effects hold audio; an empty file is no effect.
  DeviceSound LoadEffect(const std::string& path) override { return Load(path, false); }
  void FreeEffect(DeviceSound effect) override { Free(effect); }
  DeviceSound LoadStream(const std::string& path) override { return Load(path, true); }
  void FreeStream(DeviceSound stream) override { Free(stream); }

  Voice PlayEffect(DeviceSound effect, int, int, float pitch, bool loop) override {
    return Start(effect, ClampPitch(pitch), loop);
  }
  Voice PlayStream(DeviceSound stream, bool loop, int) override { return Start(stream, 1.0f, loop); }

  bool SetPanning(Voice voice, int) override { return !Ended(voice); }
  bool SetVolume(Voice voice, int) override { return !Ended(voice); }
  bool SetPitch(Voice voice, float pitch) override {
    Sounding* v = Sounds(voice);
    if (v != nullptr) v->pitch = ClampPitch(pitch);
    return v != nullptr;
  }
  bool Pause(Voice voice) override {
    Sounding* v = Sounds(voice);
    if (v != nullptr) v->paused = true;
    return v != nullptr;
  }
  bool Resume(Voice voice) override {
    Sounding* v = Sounds(voice);
    if (v != nullptr) v->paused = false;
    return v != nullptr;
  }
  void Stop(Voice voice) override {
    if (Sounding* v = Find(voice)) v->busy = false;
  }
  bool Ended(Voice voice) override {
    const Sounding* v = Find(voice);
    return v == nullptr || (!v->loop && v->played >= v->length);
  }

  void Update(float dt) override {
    if (dt <= 0.0f) return;
    for (Sounding& v : voices_)
      if (v.busy && !v.paused && !v.loop) v.played += double(dt) * v.pitch;
  }

 private:
  struct Sound {
    double seconds = 0.0;  // at pitch 1
  };
  struct Sounding {
    bool busy = false;
    double length = 0.0;  // seconds at pitch 1
    double played = 0.0;  // seconds of the sound already played
    float pitch = 1.0f;
    bool loop = false;
    bool paused = false;
  };

  DeviceSound Load(const std::string& path, bool stream) {
    SoundInfo info;
    if (!ProbeSoundFile(path, &info) || (!stream && info.frames <= 0)) return 0;
    sounds_.push_back(std::make_unique<Sound>(Sound{info.Seconds()}));
    return reinterpret_cast<DeviceSound>(sounds_.back().get());
  }
  void Free(DeviceSound sound) {
    std::erase_if(sounds_, [&](const auto& s) { return reinterpret_cast<DeviceSound>(s.get()) == sound; });
  }

  // A voice whose sound is over, or a new one: as many voices as sounds at
  // once.
  Voice Start(DeviceSound sound, float pitch, bool loop) {
    std::size_t i = 0;
    while (i < voices_.size() && voices_[i].busy && !Ended(static_cast<Voice>(i + 1))) ++i;
    if (i == voices_.size()) voices_.emplace_back();
    voices_[i] = Sounding{true, reinterpret_cast<const Sound*>(sound)->seconds, 0.0, pitch, loop, false};
    return static_cast<Voice>(i + 1);
  }
  Sounding* Find(Voice voice) {
    if (voice == 0 || voice > voices_.size() || !voices_[voice - 1].busy) return nullptr;
    return &voices_[voice - 1];
  }
  // The voice while its sound goes on.
  Sounding* Sounds(Voice voice) { return Ended(voice) ? nullptr : Find(voice); }

  std::vector<Sounding> voices_;
  std::vector<std::unique_ptr<Sound>> sounds_;
};

}  // namespace

std::unique_ptr<AudioDriver> MakeHeadlessAudio() { return std::make_unique<HeadlessAudio>(); }

}  // namespace zorva::audio
