// The SDL driver's clock and frame pacing on the desktop: the clock is SDL's
// counter, the frame-rate cap sleeps, and a suspended game waits for the
// window's events.
#include <chrono>
#include <thread>

#include "sdl_video.h"

namespace zorva {

double SdlVideo::Now() { return CounterSeconds(); }

bool SdlVideo::PaceFrame(const FramePace& pace) {
  if (pace.fpsCap > 0) {
    double left = frameStart_ + 1.0 / pace.fpsCap - Now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
  }
  frameStart_ = Now();
  return true;
}

// The window gets the focus back through an event.
bool SdlVideo::WaitWhileSuspended(int) {
  WaitForEvents(250);
  return true;
}

}  // namespace zorva
