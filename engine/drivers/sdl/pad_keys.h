// Game controllers as a second keyboard: the D-pad and the left stick give
// the arrow keys, the south button (A) Enter, the east button (B)
// Backspace, Start Pause. A key goes down when its first source on any
// controller is pressed and up when its last one is released; the key
// pressed last repeats while held, as a keyboard's does. The stick presses
// a direction past kPressAt and lets it go again only below kReleaseAt, so
// a stick resting near the threshold does not chatter.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <set>

namespace zorva {

class PadKeys {
 public:
  // Receives one key event: the virtual key, down or up, and whether a
  // key-down is an auto-repeat.
  using EmitFn = std::function<void(int key, bool down, bool repeat)>;

  static constexpr double kRepeatDelay = 0.5;       // seconds to the first repeat
  static constexpr double kRepeatInterval = 0.033;  // seconds between repeats
  static constexpr int kPressAt = 16000;            // of 32767
  static constexpr int kReleaseAt = 10000;

  // The virtual key of a controller button, 0 for buttons without one.
  static int KeyForButton(int button);

  // pad: the controller's instance id; now: seconds on any steady clock.
  void Button(int pad, int button, bool down, double now, const EmitFn& emit);
  void Axis(int pad, int axis, int value, double now, const EmitFn& emit);
  // A controller went away: what it held is released.
  void Removed(int pad, double now, const EmitFn& emit);
  // Gives the held key's repeat when it is due (at most one per call).
  void Repeat(double now, const EmitFn& emit);

 private:
  // Sources: buttons by their SDL number, stick directions from kStick on.
  static constexpr int kStick = 1000;
  static int KeyOf(int source);
  bool Held(int key) const;
  void Set(int pad, int source, bool on, double now, const EmitFn& emit);

  std::map<int, std::set<int>> held_;  // per controller, the sources held
  int repeatKey_ = 0;
  double nextRepeat_ = 0;
};

}  // namespace zorva
