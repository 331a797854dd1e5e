// The page's glide: the browser's OpenAL (Emscripten's) sets a source's
// gain on its Web Audio gain node at once, a step; the node's own ramp
// takes it to silence over 10 ms instead.
#include <emscripten.h>

#include "gain_glide.h"

namespace zorva::audio {
namespace {

EM_JS(void, zorva_glide_source, (unsigned source, double seconds), {
  const ctx = AL.currentCtx;
  const src = ctx && ctx.sources[source];
  if (!src || !src.gain) return;
  const gain = src.gain.gain, now = ctx.audioCtx.currentTime;
  gain.cancelScheduledValues(now);
  gain.setValueAtTime(gain.value, now);
  gain.linearRampToValueAtTime(0, now + seconds);
});

}  // namespace

void GlideGainToSilence(unsigned source) { zorva_glide_source(source, 0.01); }

}  // namespace zorva::audio
