// The desktop's stream feeder: a thread that feeds every 10 ms, or at once
// when woken, so a slow frame never starves the music.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "stream_feeder.h"

namespace zorva::audio {
namespace {

constexpr auto kFeedPeriod = std::chrono::milliseconds(10);

class ThreadFeeder final : public StreamFeeder {
 public:
  explicit ThreadFeeder(FeedFn feed) : feed_(std::move(feed)), thread_([this] { Run(); }) {}

  ~ThreadFeeder() override {
    {
      std::lock_guard lock(mu_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // The flag keeps a wake-up sent before the thread waits from being lost.
  void Wake() override {
    {
      std::lock_guard lock(mu_);
      now_ = true;
    }
    wake_.notify_all();
  }

  void Frame() override {}

 private:
  void Run() {
    std::unique_lock lock(mu_);
    while (!quit_) {
      wake_.wait_for(lock, kFeedPeriod, [this] { return quit_ || now_; });
      now_ = false;
      if (quit_) break;
      lock.unlock();
      feed_();
      lock.lock();
    }
  }

  FeedFn feed_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool now_ = false;
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace

double StreamLeadInSeconds() { return 0.0; }

// 3 s queued ahead. The feeder thread is an ordinary thread, and a loaded
// machine leaves it waiting to run: in whole sessions of about a minute at
// a load of 70 to 100 on 15 cores, its rounds came 0.65 to 1.18 s apart
// once in four sessions of six, and 0.15 to 0.4 s apart a few times a
// minute, all of it spent waiting on the run queue (the thread's
// schedstat), none on a lock. A queue of 1 s ran dry in one of the six
// (0.2 s of silence in the match music); with 3 s, fourteen sessions had
// no gap, and the six traced kept at least 2.5 s queued. It costs half a megabyte of 44.1 kHz stereo a stream and no
// latency a player hears: stop, pause, volume, pan and pitch act on the
// source, whatever is queued.
int StreamQueuePieces() { return 36; }

// The thread fills the whole queue in one round, at a stream's start too:
// it holds up no frame, and a queue filled 4 pieces a round holds a third
// of a second after its first round, less than the waits above.
int StreamPiecesPerRound() { return StreamQueuePieces(); }

std::unique_ptr<StreamFeeder> StartStreamFeeder(StreamFeeder::FeedFn feed) {
  return std::make_unique<ThreadFeeder>(std::move(feed));
}

}  // namespace zorva::audio
