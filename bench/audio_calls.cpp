// Cost of the per-frame sound calls on the OpenAL mixer (default device)
// next to the headless twin, while a stream is being fed in the background.
// Compare the two in one run; the OpenAL rows are skipped without a device.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "headless_audio.h"
#include "sound_handles.h"

namespace {

// A one-second mono tone written once into the temp directory.
const std::string& TonePath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "zorva_bench_tone.wav").string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    std::vector<float> pcm(44100);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.3f * std::sin(0.0627f * float(i));
    if (f != nullptr) {
      sf_writef_float(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
      sf_close(f);
    }
    return p;
  }();
  return path;
}

std::unique_ptr<zorva::audio::AudioDriver> Make(bool openal) {
  return openal ? zorva::audio::MakeOpenALDriver(nullptr) : zorva::audio::MakeHeadlessAudio();
}

// The game's calls go through the core's handles to the driver.
struct Sound {
  explicit Sound(bool openal) : driver(Make(openal)), handles(driver.get()) {}
  std::unique_ptr<zorva::audio::AudioDriver> driver;
  zorva::audio::SoundHandles handles;
  zorva::audio::SoundHandles* operator->() { return &handles; }
};

// One effect started and stopped again, with music playing.
void BM_PlayAndStopEffect(benchmark::State& state) {
  Sound audio(state.range(0) != 0);
  if (!audio.driver->Open()) {
    state.SkipWithError("no sound device");
    return;
  }
  const HEFFECT effect = audio->LoadEffect(TonePath());
  const HCHANNEL music = audio->PlayStream(audio->LoadStream(TonePath()), true, 0);
  for (auto _ : state) {
    const HCHANNEL c = audio->PlayEffect(effect, 0, 30, 1.0f, false);
    audio->Stop(c);
  }
  audio->Stop(music);
  audio.driver->Close();
}
BENCHMARK(BM_PlayAndStopEffect)->ArgName("openal")->Arg(0)->Arg(1);

// What an artifact does every frame: re-pan and re-level its loop, and the
// match asks whether its music still plays.
void BM_FrameOfChannelCalls(benchmark::State& state) {
  Sound audio(state.range(0) != 0);
  if (!audio.driver->Open()) {
    state.SkipWithError("no sound device");
    return;
  }
  const HCHANNEL ambient = audio->PlayEffect(audio->LoadEffect(TonePath()), 0, 0, 1.0f, true);
  const HCHANNEL music = audio->PlayStream(audio->LoadStream(TonePath()), true, 0);
  int i = 0;
  for (auto _ : state) {
    audio->SetPanning(ambient, i % 100);
    audio->SetVolume(ambient, 0);
    benchmark::DoNotOptimize(audio->IsPlaying(music));
    ++i;
  }
  audio.driver->Close();
}
BENCHMARK(BM_FrameOfChannelCalls)->ArgName("openal")->Arg(0)->Arg(1);

}  // namespace
