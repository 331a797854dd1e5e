// Where the OpenAL driver puts a mono source for a pan, and what its gain
// is multiplied by there, so that each side hears what it hears on the
// desktop. The desktop's OpenAL Soft pans by its own law, which the game
// was tuned by (pan_law_desktop.cpp: the unit circle of mixer_rules.h, gain
// unchanged). The browser's OpenAL pans through Web Audio's equal-power
// panner, which spreads the same positions differently: pan 25 came out at
// a right/left ratio of 1.50 against the desktop's 2.84, and a centred
// sound 1.5 dB louder (pan_law_web.cpp corrects for that).
#pragma once

namespace zorva::audio {

struct PanPlacement {
  float x, z;   // the source's place around the listener (-z ahead, +x right)
  float gain;   // multiplies the volume's gain
};

PanPlacement PlacePan(int pan);

}  // namespace zorva::audio
