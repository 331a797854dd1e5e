// The sound record of the headless twin: a decorator around any sound
// driver that notes every call with its arguments, what it gave, and the
// game's file name of the effect, stream or channel it named, then hands the
// call on.
#include <map>

#include "headless_audio.h"

namespace zorva::audio {
namespace {

using hgeHeadless::SoundCall;

class RecordedAudio final : public AudioDriver {
 public:
  RecordedAudio(std::unique_ptr<AudioDriver> inner, std::vector<SoundCall>* record)
      : inner_(std::move(inner)), record_(record) {}

  bool Open() override { return inner_->Open(); }
  void Close() override { inner_->Close(); }

  HEFFECT LoadEffect(const std::string& path, const std::string& name) override {
    return Load("Effect_Load", inner_->LoadEffect(path, name), name, effectNames_);
  }
  void FreeEffect(HEFFECT eff) override {
    Record({"Effect_Free", eff, 0, 0, 0.0f, false, 0, NameOf(effectNames_, eff)});
    inner_->FreeEffect(eff);
  }
  HSTREAM LoadStream(const std::string& path, const std::string& name) override {
    return Load("Stream_Load", inner_->LoadStream(path, name), name, streamNames_);
  }
  void FreeStream(HSTREAM stream) override {
    Record({"Stream_Free", stream, 0, 0, 0.0f, false, 0, NameOf(streamNames_, stream)});
    inner_->FreeStream(stream);
  }

  HCHANNEL PlayEffect(HEFFECT eff, int volume, int pan, float pitch, bool loop) override {
    return Played("Effect_PlayEx", eff, volume, pan, pitch, loop, inner_->PlayEffect(eff, volume, pan, pitch, loop));
  }
  HCHANNEL PlayEffectOnce(HEFFECT eff) override {
    return Played("Effect_Play", eff, 100, 0, 1.0f, false, inner_->PlayEffectOnce(eff));
  }
  HCHANNEL PlayStream(HSTREAM stream, bool loop, int volume) override {
    HCHANNEL c = inner_->PlayStream(stream, loop, volume);
    std::string name = NameOf(streamNames_, stream);
    if (c) channelNames_[c] = name;
    Record({"Stream_Play", stream, volume, 0, 1.0f, loop, c, name});
    return c;
  }

  void SetPanning(HCHANNEL chn, int pan) override {
    Record({"Channel_SetPanning", chn, 0, pan, 0.0f, false, 0, NameOf(channelNames_, chn)});
    inner_->SetPanning(chn, pan);
  }
  void SetVolume(HCHANNEL chn, int volume) override {
    Record({"Channel_SetVolume", chn, volume, 0, 0.0f, false, 0, NameOf(channelNames_, chn)});
    inner_->SetVolume(chn, volume);
  }
  void SetPitch(HCHANNEL chn, float pitch) override {
    Record({"Channel_SetPitch", chn, 0, 0, pitch, false, 0, NameOf(channelNames_, chn)});
    inner_->SetPitch(chn, pitch);
  }
  void Pause(HCHANNEL chn) override {
    Record({"Channel_Pause", chn, 0, 0, 0.0f, false, 0, NameOf(channelNames_, chn)});
    inner_->Pause(chn);
  }
  void Resume(HCHANNEL chn) override {
    Record({"Channel_Resume", chn, 0, 0, 0.0f, false, 0, NameOf(channelNames_, chn)});
    inner_->Resume(chn);
  }
  void Stop(HCHANNEL chn) override {
    Record({"Channel_Stop", chn, 0, 0, 0.0f, false, 0, NameOf(channelNames_, chn)});
    inner_->Stop(chn);
  }
  bool IsPlaying(HCHANNEL chn) override {
    bool playing = inner_->IsPlaying(chn);
    Record({"Channel_IsPlaying", chn, 0, 0, 0.0f, false, playing ? chn : 0, NameOf(channelNames_, chn)});
    return playing;
  }

  void PauseAll() override { inner_->PauseAll(); }
  void ResumeAll() override { inner_->ResumeAll(); }
  void Update(float dt) override { inner_->Update(dt); }

 private:
  using Names = std::map<std::uint32_t, std::string>;

  void Record(SoundCall call) { record_->push_back(std::move(call)); }

  static std::string NameOf(const Names& names, std::uint32_t handle) {
    auto it = names.find(handle);
    return it == names.end() ? std::string() : it->second;
  }

  std::uint32_t Load(const char* op, std::uint32_t h, const std::string& name, Names& names) {
    if (h) names[h] = name;
    Record({op, h, 0, 0, 0.0f, false, 0, name});
    return h;
  }

  HCHANNEL Played(const char* op, HEFFECT eff, int volume, int pan, float pitch, bool loop, HCHANNEL c) {
    std::string name = NameOf(effectNames_, eff);
    if (c) channelNames_[c] = name;
    Record({op, eff, volume, pan, pitch, loop, c, name});
    return c;
  }

  std::unique_ptr<AudioDriver> inner_;
  std::vector<SoundCall>* record_;
  Names effectNames_, streamNames_, channelNames_;
};

}  // namespace

std::unique_ptr<AudioDriver> MakeRecordedAudio(std::unique_ptr<AudioDriver> inner, std::vector<SoundCall>* record) {
  return std::make_unique<RecordedAudio>(std::move(inner), record);
}

}  // namespace zorva::audio
