// The SDL driver's clock and frame pacing in a page: each pass of the
// engine's loop gives the browser its turn and resumes at the next
// animation frame (ASYNCIFY unwinds the loop and winds it up again), so the
// game runs at the display's rate, which is what an unlimited frame rate
// means in a browser. A frame-rate cap above the display's rate cannot be
// kept; one below it skips animation frames until the frame's share of a
// second has passed. A hidden page gets no animation frames: the time it
// spent hidden (which the page counts) is left out of Now(), so the game
// goes on where it was rather than jumping ahead.
#include "sdl_video.h"
#include "page_web.h"

namespace zorva {

namespace {

// The page's hidden seconds as of the last animation frame. One program,
// one page, one thread: the clock's only state beyond SDL's counter.
double hiddenTime = 0;

void NextAnimationFrame() { hiddenTime = page::NextAnimationFrame(); }

}  // namespace

double SdlVideo::Now() { return CounterSeconds() - hiddenTime; }

bool SdlVideo::PaceFrame(const FramePace& pace) {
  NextAnimationFrame();
  if (pace.fpsCap > 0) {
    // Half an animation frame early counts as on time.
    while (Now() < frameStart_ + 1.0 / pace.fpsCap - 0.008) NextAnimationFrame();
  }
  frameStart_ = Now();
  return true;
}

// The page gives the focus back through an event, seen at an animation
// frame.
bool SdlVideo::WaitWhileSuspended(int) {
  NextAnimationFrame();
  return true;
}

}  // namespace zorva
