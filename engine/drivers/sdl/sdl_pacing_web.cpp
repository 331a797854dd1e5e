// The SDL driver's frame pacing in a page: each pass of the engine's loop
// gives the browser its turn and resumes at the next animation frame
// (ASYNCIFY unwinds the loop and winds it up again), so the game runs at
// the display's rate, which is what an unlimited frame rate means in a
// browser. A frame-rate cap above the display's rate cannot be kept; one
// below it skips animation frames until the frame's share of a second has
// passed. A hidden page gets no animation frames: the time it spent hidden
// is left out of Now(), so the game goes on where it was.
#include <emscripten.h>

#include "sdl_video.h"

// Resolves at the next animation frame with the milliseconds the page has
// spent hidden since the program started (counted from visibilitychange).
EM_ASYNC_JS(double, zorva_next_animation_frame, (), {
  var hidden = Module.zorvaHidden;
  if (!hidden) {
    hidden = Module.zorvaHidden = {total: 0, since: document.hidden ? performance.now() : -1};
    document.addEventListener("visibilitychange", function() {
      if (document.hidden && hidden.since < 0) {
        hidden.since = performance.now();
      } else if (!document.hidden && hidden.since >= 0) {
        hidden.total += performance.now() - hidden.since;
        hidden.since = -1;
      }
    });
  }
  await new Promise(function(resolve) { requestAnimationFrame(resolve); });
  return hidden.total + (hidden.since >= 0 ? performance.now() - hidden.since : 0);
});

namespace zorva {

namespace {

// Waits for the next animation frame; the page's hidden time goes into
// *hiddenTime.
void NextAnimationFrame(double* hiddenTime) { *hiddenTime = zorva_next_animation_frame() / 1000.0; }

}  // namespace

bool SdlVideo::PaceFrame(const FramePace& pace) {
  NextAnimationFrame(&hiddenTime_);
  if (pace.fpsCap > 0) {
    // Half an animation frame early counts as on time.
    while (Now() < frameStart_ + 1.0 / pace.fpsCap - 0.008) NextAnimationFrame(&hiddenTime_);
  }
  frameStart_ = Now();
  return true;
}

// The page gives the focus back through an event, seen at an animation
// frame.
bool SdlVideo::WaitWhileSuspended(int) {
  NextAnimationFrame(&hiddenTime_);
  return true;
}

}  // namespace zorva
