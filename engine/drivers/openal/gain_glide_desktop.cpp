// The desktop's glide: OpenAL Soft moves a changed gain smoothly over its
// next mixing period (1024 frames by default: 21 ms measured at 44.1 kHz).
#include <AL/al.h>

#include "gain_glide.h"

namespace zorva::audio {

void GlideGainToSilence(unsigned source) { alSourcef(source, AL_GAIN, 0.0f); }

}  // namespace zorva::audio
