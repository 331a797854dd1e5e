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

// About 1 s queued ahead: at a load of 40 to 100 on 15 cores the feeder's
// rounds came up to 0.35 s late (0.83 s once), and a queue of 0.33 s ran
// dry, the music stopping dead.
int StreamQueuePieces() { return 12; }

std::unique_ptr<StreamFeeder> StartStreamFeeder(StreamFeeder::FeedFn feed) {
  return std::make_unique<ThreadFeeder>(std::move(feed));
}

}  // namespace zorva::audio
