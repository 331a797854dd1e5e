// The mapping from the engine's sound parameters to the mixer's: shared by
// the OpenAL mixer and the headless twin so both agree.
#pragma once

#include <algorithm>
#include <cmath>

namespace zorva::audio {

// Volume 0..100 to a linear gain, straight: 100 is full level, 50 is half
// (-6 dB), 12 is -18 dB, 0 is silent. The game's quietest cues (the serve
// and point jingles at 12) must still carry over the music at 75; a steeper
// curve would bury them.
inline float VolumeToGain(int volume) {
  return static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
}

// Pan -100..100 to a direction on the unit circle around the listener:
// 0 straight ahead (-z), +100 hard right (+x), -100 hard left.
struct PanPosition {
  float x;
  float z;
};
inline PanPosition PanToPosition(int pan) {
  constexpr double kPi = 3.14159265358979323846;
  const double a = std::clamp(pan, -100, 100) * kPi / 200.0;
  return {static_cast<float>(std::sin(a)), static_cast<float>(-std::cos(a))};
}

// Pitch multiplies speed and pitch together; kept in a range the mixer
// accepts (it must be positive).
inline float ClampPitch(float pitch) {
  if (!(pitch > 0.0f)) return 1.0f / 64.0f;
  return std::clamp(pitch, 1.0f / 64.0f, 64.0f);
}

}  // namespace zorva::audio
