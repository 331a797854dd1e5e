// The page's stream feeder: the engine's frame loop feeds once a frame.
// The queue holds far more than a frame, and the browser's OpenAL is told
// to hand all of it to Web Audio, so that a main thread held up for a long
// while does not starve the music; a stream woken between frames is fed at
// the next one.
#include "page_web.h"
#include "stream_feeder.h"

namespace zorva::audio {
namespace {

// Emscripten's OpenAL hands queued audio to Web Audio from a 25 ms timer on
// the page's one thread, kAudioLookahead ahead of the present, and the frame
// loop refills the queue. A main thread that is not running stops both: Web
// Audio then plays only what it was handed, and the stream runs dry once that
// is out. With a third of a second queued (4 pieces) and 250 ms
// handed over, the page's session at load 45 to 100 ran dry four times in 33
// s, for 83 to 637 ms, and the sound probe's looped stream and stream once
// each (tests/web/mix_session_test.mjs, sound_test.mjs); the page's own timer
// and its animation frames stopped together for 601, 624 and 850 ms at the
// probe's start at load 70. So the page keeps 1.5 s queued, all of it handed
// to Web Audio at once, and a main thread held up for as long as that loses
// nothing. It costs no latency that a player hears: stop, pause, volume, pan
// and pitch act on Web Audio's nodes at once, whatever was handed over (the
// probe's looped stream, stopped 1 s after it starts, was heard for 0.938 to
// 0.950 s with 1.5 s handed over and 0.941 s with 250 ms); only more of the
// stream is decoded ahead, a few pieces a frame (openal_driver.cpp).
constexpr int kQueuePieces = 18;
constexpr double kAudioLookahead = static_cast<double>(kQueuePieces) / kStreamPiecesPerSecond;

class FrameFeeder final : public StreamFeeder {
 public:
  explicit FrameFeeder(FeedFn feed) : feed_(std::move(feed)) { page::SetAudioLookahead(kAudioLookahead); }
  void Wake() override {}
  void Frame() override { feed_(); }

 private:
  FeedFn feed_;
};

}  // namespace

// Well over the lateness seen (one 128-frame quantum, 3 ms), and too short
// to hear before the music.
double StreamLeadInSeconds() { return 0.05; }

int StreamQueuePieces() { return kQueuePieces; }

int StreamPiecesPerRound() { return 4; }

std::unique_ptr<StreamFeeder> StartStreamFeeder(StreamFeeder::FeedFn feed) {
  return std::make_unique<FrameFeeder>(std::move(feed));
}

}  // namespace zorva::audio
