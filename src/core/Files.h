// What the writers of ports, script files and saved files share: descriptors, opening without
// waiting for a reader, whole writes with a deadline and SIGPIPE held back.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace corvantile {

// A file descriptor closed on every path.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Hands the descriptor to a new owner.
  int release() { return std::exchange(fd_, -1); }
  // 0 or the error number of the close.
  int close();

 private:
  int fd_ = -1;
};

// Opens a file, device or FIFO for writing (flags as for open(2), write-only) without waiting
// for the other end: a FIFO nobody reads fails at once with ENXIO. The descriptor stays
// non-blocking, so that WriteAll can give up on a reader that stopped reading; a reader that
// reads gets every byte. 0 with the descriptor in file, else the error number.
int OpenForWriting(FileDescriptor& file, const std::string& path, int flags, mode_t mode = 0666);

// Bytes in pieces: a header, a block repeated `repeat` times and a trailer. A job of many copies
// goes out from one copy of its block instead of all of them in memory. The views must outlive
// every use.
struct RepeatedBytes {
  std::string_view header;
  std::string_view block;
  uint64_t repeat = 0;
  std::string_view trailer;

  static RepeatedBytes Whole(std::string_view bytes) { return {bytes, {}, 0, {}}; }
  uint64_t size() const { return header.size() + block.size() * repeat + trailer.size(); }
  // Hands the pieces that are not empty to take in order, until take returns false (then false).
  template <class Take>
  bool forEachPiece(Take&& take) const {
    if (!header.empty() && !take(header)) return false;
    if (!block.empty())
      for (uint64_t i = 0; i < repeat; ++i)
        if (!take(block)) return false;
    return trailer.empty() || take(trailer);
  }
};

// How far a write of RepeatedBytes has got: what is left, as vectors for one writev.
class PieceCursor {
 public:
  // Vectors per writev; the system takes up to IOV_MAX (1024).
  static constexpr int kMaxVectors = 1024;

  explicit PieceCursor(const RepeatedBytes& bytes);
  bool done() const { return piece_ == end_; }
  // Up to kMaxVectors vectors from where the cursor is; how many.
  int gather(iovec* vectors) const;
  // Moves on by what a write took.
  void advance(size_t written);

 private:
  std::string_view piece(uint64_t index) const;

  const RepeatedBytes& bytes_;
  uint64_t end_;  // pieces: 0 the header, 1 to repeat the block, then the trailer
  uint64_t piece_ = 0;
  size_t offset_ = 0;  // into piece_
};

// When a write gives up: at a fixed time (the rule of a port: a constant and so much a byte),
// or once nothing was taken for a while (a reader that stopped reading), whichever comes first.
class WriteDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kNever = std::chrono::milliseconds::max();

  // Both counted from now; kNever, or any time beyond what the clock counts, for no such limit.
  WriteDeadline(std::chrono::milliseconds total, std::chrono::milliseconds stall);
  // Something was taken: the stall limit counts from now again.
  void progressed();
  // Milliseconds until it passes, 0 once it has.
  int64_t millisecondsLeft() const;

 private:
  Clock::time_point end_;
  std::chrono::milliseconds stall_;
  Clock::time_point stallEnd_;
};

// How long a reader (a FIFO's, a network printer) may take nothing before a write gives up:
// longer than any pause of a working printer (cutting, feeding, a roll changed), short enough
// that a reader that stopped for good ends the call.
inline constexpr std::chrono::milliseconds kStallLimit{30000};

// The stall limit of writes to a file name (a FIFO, a device), kStallLimit unless a test
// shortened it.
std::chrono::milliseconds FileStallLimit();
void SetFileStallLimit(std::chrono::milliseconds limit);

// The text for an error of a write to a file name: a stall names the time waited, anything else
// gets the system's text.
std::string FileWriteErrorText(int error);

// Writes all bytes, retrying short and interrupted writes; a non-blocking descriptor is waited
// for until the deadline, then ETIMEDOUT. 0 or the error number.
int WriteAll(int fd, const RepeatedBytes& bytes, WriteDeadline& deadline);
// The same within the stall limit of files.
int WriteAll(int fd, std::string_view bytes);
int WriteAll(int fd, const RepeatedBytes& bytes);

// A pipe whose reader went away raises SIGPIPE, which would end the host process; held back
// while an object of this lives (on this thread) and discarded, so the write reports EPIPE.
class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

// A file appended to: opened (made when it is not there) and where it ended, so that an append
// that fails midway can be taken back and leave what was there before as it was. A save of the
// file that a file batch keeps is committed first, so the append follows it.
struct Appending {
  FileDescriptor file;
  bool made = false;
  off_t end = 0;

  // 0 or the error number. Pipes and terminals cannot seek and need not: what is written goes
  // after what came before.
  int open(const std::string& path, int flags);
  // Cuts a regular file back to its former end, or removes it when the append made it. Devices
  // and FIFOs keep what they took.
  void withdraw(const std::string& path);
};

}  // namespace corvantile
