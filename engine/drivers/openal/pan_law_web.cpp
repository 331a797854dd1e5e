// The page's pan: the place and gain at which Web Audio's equal-power
// panner gives the two side levels OpenAL Soft gives on the desktop.
//
// OpenAL Soft (its default stereo output, "pan-pot") widens a frontal
// source's azimuth by half (up to the side), encodes it in first-order
// ambisonics and decodes that to the two speakers:
//   side = 0.5 +- 0.5 sin a' + 0.0957 cos a',  a' = min(1.5 |a|, 90 deg)
// for the unit circle's angle a (mixer_rules.h: pan 100 is 90 degrees);
// that gives pan 25 a right/left ratio of 2.84 and a centred sound 0.596
// on each side, as the desktop's capture shows. The equal-power panner at
// azimuth b gives cos and sin of (b + 90 deg) / 2 to the left and right:
// the azimuth whose tangent is the desktop's right/left ratio, with the
// gain of the two levels' length, gives both levels.
#include <algorithm>
#include <cmath>

#include "pan_law.h"

namespace zorva::audio {

namespace {
constexpr double kPi = 3.14159265358979323846;
// OpenAL Soft's stereo decoder: W 0.5, Y 0.5 (N3D 0.2887 times sqrt 3),
// X 0.0552 times sqrt 3.
constexpr double kFront = 0.0552305643 * 1.7320508075688772;
}  // namespace

PanPlacement PlacePan(int pan) {
  const double a = std::clamp(pan, -100, 100) * kPi / 200.0;
  const double widened = std::copysign(std::min(std::fabs(a) * 1.5, kPi / 2), a);
  const double left = 0.5 - 0.5 * std::sin(widened) + kFront * std::cos(widened);
  const double right = 0.5 + 0.5 * std::sin(widened) + kFront * std::cos(widened);
  // Equal power: left = cos(t), right = sin(t) for t = (b + 90 deg) / 2.
  const double t = std::atan2(right, left);
  const double b = 2.0 * t - kPi / 2;
  return {static_cast<float>(std::sin(b)), static_cast<float>(-std::cos(b)),
          static_cast<float>(std::hypot(left, right))};
}

}  // namespace zorva::audio
