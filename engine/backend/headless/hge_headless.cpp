// The hgeHeadless:: controls: they reach the live engine when it is the
// headless one, and do nothing (or give empty records) otherwise.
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
  return e && e->IsHeadless() ? e : nullptr;
}
}  // namespace

const hgeHeadless::Options& PendingHeadlessOptions() { return g_options; }

bool LogOrRecordMessageBox(const std::string& caption, const std::string& text, unsigned type) {
  EngineImpl* engine = EngineImpl::Current();
  if (engine) engine->System_Log("Message box: " + caption + ": " + text);
  if (!g_enabled && !(engine && engine->IsHeadless())) return false;
  g_boxes.push_back({caption, text, type});
  return true;
}

}  // namespace zorva

namespace hgeHeadless {

using zorva::Live;

void Enable(const Options& options) {
  zorva::g_enabled = true;
  zorva::g_options = options;
}

bool IsEnabled() { return zorva::g_enabled; }

void Disable() { zorva::g_enabled = false; }

void SetDelta(float seconds) {
  if (auto* e = Live()) e->HeadlessOptions().delta = seconds;
}

void SetFrameLimit(int frames) {
  if (auto* e = Live()) e->HeadlessOptions().frameLimit = frames;
}

void QueueEvent(const hgeInputEvent& event) {
  if (auto* e = Live()) {
    if (event.type == INPUT_MOUSEMOVE) e->OnMouseMove(event.x, event.y);
    e->OnEvent(event);
  }
}

void KeyDown(int key, int chr, bool repeat) {
  if (auto* e = Live()) {
    e->OnKeyState(key, true);
    hgeInputEvent ev;
    ev.type = INPUT_KEYDOWN;
    ev.key = key;
    ev.chr = chr;
    ev.flags = e->ModifierFlags() | (repeat ? HGEINP_REPEAT : 0);
    e->Input_GetMousePos(&ev.x, &ev.y);
    e->OnEvent(ev);
  }
}

void KeyUp(int key) {
  if (auto* e = Live()) {
    e->OnKeyState(key, false);
    hgeInputEvent ev;
    ev.type = INPUT_KEYUP;
    ev.key = key;
    ev.flags = e->ModifierFlags();
    e->Input_GetMousePos(&ev.x, &ev.y);
    e->OnEvent(ev);
  }
}

void SetKeyState(int key, bool held) {
  if (auto* e = Live()) e->OnKeyState(key, held);
}

void OnFrame(std::function<void(int frame)> hook) {
  if (auto* e = Live()) e->SetFrameHook(std::move(hook));
}

void SetFocusLost(bool lost) {
  if (auto* e = Live()) e->OnFocus(!lost);
}

bool StepFrame() {
  auto* e = Live();
  return e ? e->StepFrame() : false;
}

int FrameCount() {
  auto* e = Live();
  return e ? e->FrameCount() : 0;
}

const std::vector<DrawCall>& LastFrameDraws() {
  auto* e = Live();
  return e && e->Headless() ? e->Headless()->Last() : zorva::kNoDraws;
}

const std::vector<DrawCall>& CurrentDraws() {
  auto* e = Live();
  return e && e->Headless() ? e->Headless()->Current() : zorva::kNoDraws;
}

const std::vector<SceneClear>& LastFrameClears() {
  auto* e = Live();
  return e && e->Headless() ? e->Headless()->LastClears() : zorva::kNoClears;
}

const std::vector<SoundCall>& Sounds() {
  auto* e = Live();
  return e ? e->SoundCalls() : zorva::kNoSounds;
}

void ClearSounds() {
  if (auto* e = Live()) e->SoundCalls().clear();
}

const std::vector<MessageBox>& MessageBoxes() { return zorva::g_boxes; }

void ClearMessageBoxes() { zorva::g_boxes.clear(); }

std::vector<std::string> LogLines() {
  auto* e = Live();
  return e ? e->LogLines() : std::vector<std::string>{};
}

}  // namespace hgeHeadless
