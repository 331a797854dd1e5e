// The headless twin's sound driver: no device and no mixing, but real handles and
// real channel lifetimes, so the game's "is the music still playing" logic
// behaves as it would with sound. Time only moves through Update(dt).
#include <map>
#include <unordered_map>

#include "headless_audio.h"
#include "mixer_rules.h"
#include "sound_file.h"

namespace zorva::audio {
namespace {

class HeadlessAudio final : public AudioDriver {
 public:
  bool Open() override { return true; }
  void Close() override {
    channels_.clear();
    effects_.clear();
    effectPaths_.clear();
    streams_.clear();
  }

  HEFFECT LoadEffect(const std::string& path, const std::string&) override {
    if (path.empty()) return 0;
    auto shared = effectPaths_.find(path);
    if (shared == effectPaths_.end()) {
      SoundInfo info;
      if (!ProbeSoundFile(path, &info) || info.frames <= 0) return 0;
      shared = effectPaths_.emplace(path, Shared{info.Seconds(), 0}).first;
    }
    ++shared->second.refs;
    const HEFFECT handle = nextEffect_++;
    effects_[handle] = path;
    return handle;
  }

  void FreeEffect(HEFFECT effect) override {
    const auto it = effects_.find(effect);
    if (it == effects_.end()) return;
    const std::string path = it->second;
    effects_.erase(it);
    auto shared = effectPaths_.find(path);
    if (--shared->second.refs > 0) return;
    // The sound is gone: whatever still plays it falls silent.
    std::erase_if(channels_, [&](const auto& c) { return !c.second.stream && c.second.source == path; });
    effectPaths_.erase(shared);
  }

  HSTREAM LoadStream(const std::string& path, const std::string&) override {
    if (path.empty()) return 0;
    SoundInfo info;
    if (!ProbeSoundFile(path, &info)) return 0;
    const HSTREAM handle = nextStream_++;
    streams_[handle] = info.Seconds();
    return handle;
  }

  void FreeStream(HSTREAM stream) override {
    if (streams_.erase(stream) == 0) return;
    std::erase_if(channels_, [&](const auto& c) { return c.second.stream && c.second.streamHandle == stream; });
  }

  HCHANNEL PlayEffect(HEFFECT effect, int volume, int pan, float pitch, bool loop) override {
    const auto it = effects_.find(effect);
    if (it == effects_.end()) return 0;
    Channel c;
    c.source = it->second;
    c.length = effectPaths_.at(it->second).seconds;
    c.pitch = ClampPitch(pitch);
    c.loop = loop;
    return Start(c);
  }

  HCHANNEL PlayStream(HSTREAM stream, bool loop, int volume) override {
    const auto it = streams_.find(stream);
    if (it == streams_.end()) return 0;
    Channel c;
    c.stream = true;
    c.streamHandle = stream;
    c.length = it->second;
    c.loop = loop;
    return Start(c);
  }

  void SetPanning(HCHANNEL, int) override {}
  void SetVolume(HCHANNEL, int) override {}
  void SetPitch(HCHANNEL channel, float pitch) override {
    if (Channel* c = Find(channel)) c->pitch = ClampPitch(pitch);
  }
  void Pause(HCHANNEL channel) override {
    if (Channel* c = Find(channel)) c->paused = true;
  }
  void Resume(HCHANNEL channel) override {
    if (Channel* c = Find(channel)) c->paused = false;
  }
  void Stop(HCHANNEL channel) override { channels_.erase(channel); }

  // A paused channel is not playing; a suspended one still is (it only
  // waits for the program to come back).
  bool IsPlaying(HCHANNEL channel) override {
    const Channel* c = Find(channel);
    return c != nullptr && !c->paused;
  }

  void PauseAll() override {
    for (auto& [id, c] : channels_) c.suspended = true;
  }
  void ResumeAll() override {
    for (auto& [id, c] : channels_) c.suspended = false;
  }

  void Update(float dt) override {
    if (dt <= 0.0f) return;
    for (auto it = channels_.begin(); it != channels_.end();) {
      Channel& c = it->second;
      if (!c.paused && !c.suspended && !c.loop) {
        c.played += double(dt) * c.pitch;
        if (c.played >= c.length) {
          it = channels_.erase(it);
          continue;
        }
      }
      ++it;
    }
  }

 private:
  struct Shared {
    double seconds;
    int refs;
  };
  struct Channel {
    bool stream = false;
    std::string source;       // effect path
    HSTREAM streamHandle = 0;
    double length = 0.0;      // seconds at pitch 1
    double played = 0.0;      // seconds of the sound already played
    float pitch = 1.0f;
    bool loop = false;
    bool paused = false;
    bool suspended = false;
  };

  HCHANNEL Start(const Channel& c) {
    const HCHANNEL id = nextChannel_++;
    channels_[id] = c;
    return id;
  }
  Channel* Find(HCHANNEL channel) {
    const auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : &it->second;
  }

  std::map<HCHANNEL, Channel> channels_;
  std::unordered_map<HEFFECT, std::string> effects_;
  std::map<std::string, Shared> effectPaths_;
  std::unordered_map<HSTREAM, double> streams_;
  HEFFECT nextEffect_ = 1;
  HSTREAM nextStream_ = 1;
  HCHANNEL nextChannel_ = 1;
};

}  // namespace

std::unique_ptr<AudioDriver> MakeHeadlessAudio() { return std::make_unique<HeadlessAudio>(); }

}  // namespace zorva::audio
