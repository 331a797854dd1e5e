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
// the page's one thread, kAudioLookahead ahead of the present (its own
// default: 100 ms). A main thread busy for 100 ms stops that timer too, so
// with the default the output ran dry; the lead that survives a 100 ms
// stall, measured by the page's sound test, is below.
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
