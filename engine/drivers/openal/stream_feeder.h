// Who tops up the queues of the streams that play. On the desktop a thread
// of its own does it, every 10 ms, whatever the frame rate
// (stream_feeder_desktop.cpp). A page has one thread only (threads would
// need cross-origin isolation, which ordinary hosts do not give), so there
// the engine's frame loop does it, once a frame (stream_feeder_web.cpp).
#pragma once

#include <functional>
#include <memory>

namespace zorva::audio {

class StreamFeeder {
 public:
  // Tops up every playing stream; takes the sound driver's lock itself.
  using FeedFn = std::function<void()>;
  // Stops: feed is not called any more once the destructor returns.
  virtual ~StreamFeeder() = default;
  // A stream wants feeding soon (it started or resumed). Called under the
  // sound driver's lock; never calls feed itself.
  virtual void Wake() = 0;
  // Once a frame, from the engine's thread, without the driver's lock.
  virtual void Frame() = 0;
};

std::unique_ptr<StreamFeeder> StartStreamFeeder(StreamFeeder::FeedFn feed);

// Seconds of silence queued ahead of a stream that starts from an empty
// queue: 0 on the desktop. The browser's OpenAL starts a queue's first
// buffer at the audio clock's present time, which the audio thread has
// already passed, so that buffer begins up to a render quantum late while
// the next one is timed from its nominal start: the two overlap by a
// quantum, a click. A lead-in of silence takes that lateness instead.
double StreamLeadInSeconds();

// A stream is queued in pieces of 1/kStreamPiecesPerSecond s, up to
// StreamQueuePieces() of them ahead of what plays: enough to outlast the
// longest wait for the feeder measured on a loaded machine, on the desktop
// (stream_feeder_desktop.cpp) and in a page (stream_feeder_web.cpp).
constexpr int kStreamPiecesPerSecond = 12;
int StreamQueuePieces();

// At most this many pieces of a stream are decoded in one round of the
// feeder: the whole queue on the desktop, whose feeder thread holds up no
// frame; a few in a page, where a start or a catch-up after a stall spreads
// the queue over a few frames rather than one.
int StreamPiecesPerRound();

}  // namespace zorva::audio
