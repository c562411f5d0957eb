// Frees a call that a stall holds: once its time is up, unless it was destroyed first, it runs
// what makes the stalled peer give up (a reader closed, a connection reset). A test that misses
// its bound then fails with the peer's error instead of hanging until the suite's time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace corvantile::testing {

class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds after, std::function<void()> release)
      : thread_([this, after, release = std::move(release)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, after, [this] { return stopped_; })) release();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      stopped_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool stopped_ = false;
  std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace corvantile::testing
