/*
 * Merges the buttons and stick directions of all controllers into key-down, key-up and repeat
 * events. Button and Axis turn input into numbered sources and hand changes to Set, which records
 * them per controller and emits only when a key's overall state changes. Set also arms the timer
 * that Repeat checks, so the times passed in must come from one clock.
 */
#include "pad_keys.h"

#include "hge.h"

namespace zorva {

int PadKeys::KeyForButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return HGEK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return HGEK_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return HGEK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return HGEK_RIGHT;
    case SDL_CONTROLLER_BUTTON_A: return HGEK_ENTER;
    case SDL_CONTROLLER_BUTTON_B: return HGEK_BACKSPACE;
    case SDL_CONTROLLER_BUTTON_START: return HGEK_PAUSE;
    default: return 0;
  }
}

int PadKeys::KeyOf(int source) {
  if (source < kStick) return KeyForButton(source);
  // kStick + axis * 2 + (1 for the positive side)
  const int axis = (source - kStick) / 2;
  // Source 1003 is offset 3: axis 3 / 2 = 1, the left stick's Y, and remainder 1, the positive
  // side. That gives HGEK_DOWN, as SDL's Y axis grows downwards.
  const bool positive = (source - kStick) % 2 == 1;
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) return positive ? HGEK_RIGHT : HGEK_LEFT;
  return positive ? HGEK_DOWN : HGEK_UP;
}

bool PadKeys::Held(int key) const {
  for (const auto& [pad, sources] : held_)
    for (int source : sources)
      if (KeyOf(source) == key) return true;
  return false;
}

void PadKeys::Set(int pad, int source, bool on, double now, const EmitFn& emit) {
  std::set<int>& sources = held_[pad];
  if ((sources.count(source) != 0) == on) return;
  const int key = KeyOf(source);
  const bool before = Held(key);
  if (on) {
    sources.insert(source);
  } else {
    sources.erase(source);
  }
  // With D-pad up held, pushing the stick up leaves Held true before and after, so no second
  // key-down is sent and the repeat delay does not restart.
  if (Held(key) == before) return;
  emit(key, on, false);
  if (on) {
    repeatKey_ = key;
    nextRepeat_ = now + kRepeatDelay;
  } else if (repeatKey_ == key) {
    // Another key still held does not take over the repeating.
    repeatKey_ = 0;
  }
}

void PadKeys::Button(int pad, int button, bool down, double now, const EmitFn& emit) {
  if (KeyForButton(button) != 0) Set(pad, button, down, now, emit);
}

void PadKeys::Axis(int pad, int axis, int value, double now, const EmitFn& emit) {
  if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
  const int negative = kStick + axis * 2, positive = negative + 1;
  const std::set<int>& sources = held_[pad];
  const bool negHeld = sources.count(negative) != 0, posHeld = sources.count(positive) != 0;
  // Release first, so a stick flicked across releases one side before
  // pressing the other.
  if (negHeld && value > -kReleaseAt) Set(pad, negative, false, now, emit);
  if (posHeld && value < kReleaseAt) Set(pad, positive, false, now, emit);
  if (!negHeld && value < -kPressAt) Set(pad, negative, true, now, emit);
  if (!posHeld && value > kPressAt) Set(pad, positive, true, now, emit);
}

void PadKeys::Removed(int pad, double now, const EmitFn& emit) {
  auto it = held_.find(pad);
  if (it == held_.end()) return;
  // A copy, because Set erases from the live set while the loop runs.
  const std::set<int> sources = it->second;
  for (int source : sources) Set(pad, source, false, now, emit);
  held_.erase(pad);
}

void PadKeys::Repeat(double now, const EmitFn& emit) {
  if (repeatKey_ == 0 || now < nextRepeat_) return;
  emit(repeatKey_, true, true);
  // Counted from the due time, not from now, so small frame delays do not slow the rate.
  nextRepeat_ += kRepeatInterval;
  // After a long frame the repeats do not pile up.
  if (nextRepeat_ <= now) nextRepeat_ = now + kRepeatInterval;
}

}  // namespace zorva
