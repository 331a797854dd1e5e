// The start-up splash (HGE_SHOWSPLASH): the word ZORVA in coloured cells,
// faded in and out over 1.4 s.
#pragma once

#include <functional>

#include "video_driver.h"

namespace zorva {

// Draws the splash through the driver until it has run its length or
// done() says to stop; events go to the sink as in a frame.
void PlaySplash(VideoDriver& video, InputSink& sink, int width, int height, const std::function<bool()>& done);

}  // namespace zorva
