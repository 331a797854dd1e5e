// The hgeHeadless:: controls: they reach the live engine's twin drivers when
// it runs on them, and do nothing (or give empty records) otherwise.
#include "hge_headless.h"

#include "engine_impl.h"
#include "headless_video.h"

namespace zorva {
namespace {
bool g_enabled = false;
hgeHeadless::Options g_options;
std::vector<hgeHeadless::MessageBox> g_boxes;
const std::vector<hgeHeadless::DrawCall> kNoDraws;
const std::vector<hgeHeadless::SceneClear> kNoClears;
const std::vector<hgeHeadless::SoundCall> kNoSounds;

EngineImpl* Live() {
  EngineImpl* e = EngineImpl::Current();
  return e && e->DriverSet().Twin() ? e : nullptr;
}

HeadlessTwin* Twin() {
  EngineImpl* e = Live();
  return e ? e->DriverSet().Twin() : nullptr;
}

// Scripted input is queued on the twin and delivered through its video
// driver's PumpEvents, as a window's would be. The driver is pumped at once,
// so a key scripted between frames reads as held before the next frame runs;
// before System_Initiate it waits in the queue for the driver to open.
void Queue(HeadlessTwin::Input input) {
  EngineImpl* e = Live();
  if (!e) return;
  e->DriverSet().Twin()->input.push_back(input);
  e->Video().PumpEvents(*e);
}

// The twin's video driver: the open one, else the one closed last.
HeadlessVideo* Video() {
  EngineImpl* e = Live();
  if (!e) return nullptr;
  if (auto* open = dynamic_cast<HeadlessVideo*>(&e->Video())) return open;
  return dynamic_cast<HeadlessVideo*>(e->ClosedVideo());
}
}  // namespace

const hgeHeadless::Options& PendingHeadlessOptions() { return g_options; }

bool RecordMessageBox(const std::string& caption, const std::string& text, unsigned type) {
  g_boxes.push_back({caption, text, type});
  return true;
}

}  // namespace zorva

namespace hgeHeadless {

using zorva::HeadlessTwin;
using zorva::Live;
using zorva::Queue;
using zorva::Twin;

void Enable(const Options& options) {
  zorva::g_enabled = true;
  zorva::g_options = options;
}

bool IsEnabled() { return zorva::g_enabled; }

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

bool StepFrame() {
  auto* e = Live();
  return e ? e->StepFrame() : false;
}

int FrameCount() {
  auto* e = Live();
  return e ? e->FrameCount() : 0;
}

const std::vector<DrawCall>& LastFrameDraws() {
  auto* video = zorva::Video();
  return video ? video->Last() : zorva::kNoDraws;
}

const std::vector<DrawCall>& CurrentDraws() {
  auto* video = zorva::Video();
  return video ? video->Current() : zorva::kNoDraws;
}

const std::vector<SceneClear>& LastFrameClears() {
  auto* video = zorva::Video();
  return video ? video->LastClears() : zorva::kNoClears;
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
