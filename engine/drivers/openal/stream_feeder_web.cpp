// The page's stream feeder: the engine's frame loop feeds once a frame.
// The queue holds enough for several frames, so a frame that is late by a
// few animation frames does not starve the music; a stream woken between
// frames is fed at the next one.
#include "stream_feeder.h"

namespace zorva::audio {
namespace {

class FrameFeeder final : public StreamFeeder {
 public:
  explicit FrameFeeder(FeedFn feed) : feed_(std::move(feed)) {}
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
