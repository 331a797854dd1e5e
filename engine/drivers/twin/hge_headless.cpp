// The hgeHeadless:: controls and the twin's driver set. Enable adds the
// set to the engine's driver choice; the controls reach the live engine's
// twin when it runs on it, and do nothing (or give empty records) otherwise.
#include "hge_headless.h"

#include "drivers.h"
#include "engine_impl.h"
#include "headless_audio.h"
#include "headless_video.h"

namespace zorva {
namespace {
bool g_enabled = false;
hgeHeadless::Options g_options;
std::vector<hgeHeadless::MessageBox> g_boxes;
const std::vector<hgeHeadless::SoundCall> kNoSounds;
}  // namespace

bool RecordMessageBox(const std::string& caption, const std::string& text, unsigned type) {
  g_boxes.push_back({caption, text, type});
  return true;
}

namespace {

class HeadlessDrivers final : public Drivers {
 public:
  explicit HeadlessDrivers(const hgeHeadless::Options& options) : record_(&twin_.sounds) {
    twin_.options = options;
  }

  std::unique_ptr<VideoDriver> IdleVideo(LogFn) override { return MakeNullVideo(RecordMessageBox); }
  std::unique_ptr<audio::AudioDriver> IdleAudio() override { return audio::MakeSilentAudio(); }
  std::unique_ptr<VideoDriver> Video(LogFn) override { return std::make_unique<HeadlessVideo>(twin_); }

  std::unique_ptr<audio::AudioDriver> OpenAudio(bool*, const LogFn& log) override {
    auto audio = audio::MakeHeadlessAudio();
    audio->Open();
    log("Audio: headless channels (recorded)");
    return audio;
  }
  SoundObserver* SoundRecord() override { return &record_; }

  std::string DataDir() const override { return twin_.options.dataDir; }
  std::string WriteDir() const override { return twin_.options.writeDir; }

  // A repeatable run: the n-th Random_Seed(0) gets a seed made from the
  // option and n.
  std::uint64_t ClockSeed() override {
    if (twin_.options.clockSeed == 0) return Drivers::ClockSeed();
    return (static_cast<std::uint64_t>(twin_.options.clockSeed) << 32) | ++clockSeeds_;
  }

  HeadlessTwin& Twin() { return twin_; }

 private:
  HeadlessTwin twin_;
  audio::SoundRecord record_;
  std::uint32_t clockSeeds_ = 0;
};

std::unique_ptr<Drivers> TwinWhenEnabled() {
  if (!g_enabled) return nullptr;
  return std::make_unique<HeadlessDrivers>(g_options);
}

EngineImpl* Live() {
  EngineImpl* e = EngineImpl::Current();
  return e && dynamic_cast<HeadlessDrivers*>(&e->DriverSet()) ? e : nullptr;
}

HeadlessTwin* Twin() {
  EngineImpl* e = Live();
  return e ? &static_cast<HeadlessDrivers&>(e->DriverSet()).Twin() : nullptr;
}

// Scripted input is queued on the twin and delivered through its video
// driver's PumpEvents, as a window's would be. The driver is pumped at once,
// so a key scripted between frames reads as held before the next frame runs;
// before System_Initiate it waits in the queue for the driver to open.
void Queue(HeadlessTwin::Input input) {
  EngineImpl* e = Live();
  if (!e) return;
  Twin()->input.push_back(input);
  e->Video().PumpEvents(*e);
}

const std::vector<hgeHeadless::DrawCall>& NoDraws() {
  static const std::vector<hgeHeadless::DrawCall> none;
  return none;
}
const std::vector<hgeHeadless::SceneClear>& NoClears() {
  static const std::vector<hgeHeadless::SceneClear> none;
  return none;
}
}  // namespace
}  // namespace zorva

namespace hgeHeadless {

using zorva::HeadlessTwin;
using zorva::Live;
using zorva::Queue;
using zorva::Twin;

void Enable(const Options& options) {
  zorva::g_enabled = true;
  zorva::g_options = options;
  zorva::SetDriverSource(zorva::TwinWhenEnabled);
}

bool IsEnabled() { return zorva::g_enabled; }

HGE* Create(const Options& options) {
  Enable(options);
  return hgeCreate(HGE_VERSION);
}

void Disable() { zorva::g_enabled = false; }

void SetDelta(float seconds) {
  if (HeadlessTwin* twin = Twin()) twin->options.delta = seconds;
}

void SetFrameLimit(int frames) {
  if (HeadlessTwin* twin = Twin()) twin->options.frameLimit = frames;
}

void QueueEvent(const hgeInputEvent& event) { Queue({HeadlessTwin::Input::Event, event}); }

void KeyDown(int key, int chr, bool repeat) { Queue({HeadlessTwin::Input::KeyDown, {}, key, chr, repeat}); }

void KeyUp(int key) { Queue({HeadlessTwin::Input::KeyUp, {}, key}); }

void SetKeyState(int key, bool held) { Queue({HeadlessTwin::Input::KeyState, {}, key, 0, held}); }

void OnFrame(std::function<void(int frame)> hook) {
  if (HeadlessTwin* twin = Twin()) twin->frameHook = std::move(hook);
}

void SetFocusLost(bool lost) { Queue({HeadlessTwin::Input::Focus, {}, 0, 0, !lost}); }

// A frame outside System_Start: the scripted clock moves one step, the
// scripted input is delivered, then the frame runs.
bool StepFrame() {
  auto* e = Live();
  if (!e || !e->Initiated()) return false;
  if (auto* video = dynamic_cast<zorva::HeadlessVideo*>(&e->Video())) video->StepClock();
  e->Video().PumpEvents(*e);
  return e->RunFrame();
}

int FrameCount() {
  auto* e = Live();
  return e ? e->FrameCount() : 0;
}

const std::vector<DrawCall>& LastFrameDraws() {
  HeadlessTwin* twin = Twin();
  return twin ? twin->last : zorva::NoDraws();
}

const std::vector<DrawCall>& CurrentDraws() {
  HeadlessTwin* twin = Twin();
  return twin ? twin->current : zorva::NoDraws();
}

const std::vector<SceneClear>& LastFrameClears() {
  HeadlessTwin* twin = Twin();
  return twin ? twin->lastClears : zorva::NoClears();
}

const std::vector<SoundCall>& Sounds() {
  HeadlessTwin* twin = Twin();
  return twin ? twin->sounds : zorva::kNoSounds;
}

void ClearSounds() {
  if (HeadlessTwin* twin = Twin()) twin->sounds.clear();
}

const std::vector<MessageBox>& MessageBoxes() { return zorva::g_boxes; }

void ClearMessageBoxes() { zorva::g_boxes.clear(); }

std::vector<std::string> LogLines() {
  auto* e = Live();
  return e ? e->LogLines() : std::vector<std::string>{};
}

}  // namespace hgeHeadless
