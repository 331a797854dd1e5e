// The page's stream feeder: the engine's frame loop feeds once a frame.
// The queue holds enough for several frames (openal_backend.cpp), and the
// browser's OpenAL is told to schedule enough of it ahead that a frame up
// to 100 ms late does not starve the music; a stream woken between frames
// is fed at the next one.
#include "page_web.h"
#include "stream_feeder.h"

namespace zorva::audio {
namespace {

// Emscripten's OpenAL hands queued audio to Web Audio from a 25 ms timer on
// the page's one thread, kAudioLookahead ahead of the present. A main
// thread busy for 100 ms at a time stops that timer too: with its own lead
// of 100 ms the looped stream of the page's sound test ran dry and stopped
// after 0.83 s of its 1 s; with 150, 200 and 250 ms it played whole
// (tests/web/sound_test.mjs, ZORVA_WEB_LOOKAHEAD). 250 ms leaves room over
// the 125 ms a stall and a timer tick take. It costs no latency that a
// player hears: a stopped sound fell silent as soon with 250 ms as with
// 100 ms (the probe's 0.5 s cases: 0.507 s and 0.494 s on average, within
// a frame), since stop, volume, pan and pitch act on Web Audio's nodes at
// once; only more of the queue is handed over early.
constexpr double kAudioLookahead = 0.25;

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

std::unique_ptr<StreamFeeder> StartStreamFeeder(StreamFeeder::FeedFn feed) {
  return std::make_unique<FrameFeeder>(std::move(feed));
}

}  // namespace zorva::audio
