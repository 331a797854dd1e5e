// The desktop's pan: OpenAL Soft's own law on the unit circle.
#include "mixer_rules.h"
#include "pan_law.h"

namespace zorva::audio {

PanPlacement PlacePan(int pan) {
  const PanPosition p = PanToPosition(pan);
  return {p.x, p.z, 1.0f};
}

}  // namespace zorva::audio
