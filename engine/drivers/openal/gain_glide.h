// How a stopped voice is turned down before its source stops: a glide of
// its gain to 0 rather than a step, which would click.
#pragma once

namespace zorva::audio {

// Starts the glide of an OpenAL source's gain to silence; done within
// kGlideSeconds of the call on every platform.
constexpr double kGlideSeconds = 0.03;
void GlideGainToSilence(unsigned source);

}  // namespace zorva::audio
