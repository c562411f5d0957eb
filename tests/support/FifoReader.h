// FIFOs in a test folder: one with a reader that collects, on a thread of its own, everything
// written to it, so a writer that blocks until its bytes are taken can finish; one whose reader
// takes nothing.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace corvantile::testing {

// How a FifoReader reads: all it can at once, or (with a pause) a pipe of one page taken a page
// at a time with the pause after each.
struct ReadingPace {
  std::chrono::milliseconds pause{0};
};

class FifoReader {
 public:
  explicit FifoReader(std::string path, ReadingPace pace = {})
      : path_(std::move(path)), pace_(pace) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
  }
  ~FifoReader() {
    finish();
    unlink(path_.c_str());
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  const std::string& path() const { return path_; }

  // Opens the reading end now, so that writers can open the FIFO, and starts collecting.
  void start() {
    fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd_, 0) << path_;
    if (pace_.pause.count() > 0) {
      ASSERT_EQ(fcntl(fd_, F_SETPIPE_SZ, kPage), kPage) << path_;
    }
    thread_ = std::thread([this] { collect(); });
  }

  // Call when the writer is done: what arrived, the rest of the pipe included.
  std::string finish() {
    writerDone_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return data_;
  }

 private:
  void collect() {
    char buffer[65536];
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      poll(&ready, 1, 50);
      ssize_t n = read(fd_, buffer, pace_.pause.count() > 0 ? kPage : sizeof buffer);
      if (n > 0) {
        data_.append(buffer, static_cast<size_t>(n));
        std::this_thread::sleep_for(pace_.pause);
        continue;
      }
      // 0 means no writer has the FIFO open and the pipe is empty: the end once the writer
      // is done, and before it came.
      if (n == 0 && writerDone_) return;
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  static constexpr int kPage = 4096;

  std::string path_;
  ReadingPace pace_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> writerDone_ = false;
  std::string data_;
};

// A FIFO whose reader keeps it open and reads nothing, its pipe already full: a writer can open
// it, and its first byte waits until the reader goes.
class IdleFifoReader {
 public:
  explicit IdleFifoReader(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
    reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader_.load(), 0) << path_;
    int filler = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(filler, 0) << path_;
    fcntl(filler, F_SETPIPE_SZ, 4096);  // the least a pipe holds
    const std::string block(65536, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, block.data(), 1) > 0) {
    }
    EXPECT_EQ(errno, EAGAIN) << path_;
    close(filler);
  }
  ~IdleFifoReader() {
    closeReader();
    unlink(path_.c_str());
  }
  IdleFifoReader(const IdleFifoReader&) = delete;
  IdleFifoReader& operator=(const IdleFifoReader&) = delete;

  const std::string& path() const { return path_; }
  // The reader goes away (from any thread): a writer still waiting gets EPIPE.
  void closeReader() {
    int fd = reader_.exchange(-1);
    if (fd >= 0) close(fd);
  }

 private:
  std::string path_;
  std::atomic<int> reader_ = -1;
};

}  // namespace corvantile::testing
