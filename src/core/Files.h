// What the writers of ports, script files and saved files share: descriptors, opening without
// waiting for a reader, whole writes and SIGPIPE held back.
#pragma once

#include <signal.h>
#include <sys/types.h>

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
// for the other end: a FIFO nobody reads fails at once with ENXIO. Writes then block as usual,
// so a reader gets every byte. 0 with the descriptor in file, else the error number.
int OpenForWriting(FileDescriptor& file, const std::string& path, int flags, mode_t mode = 0666);

// Writes all bytes, retrying short and interrupted writes; 0 or the error number.
int WriteAll(int fd, std::string_view bytes);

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
// that fails midway can be taken back and leave what was there before as it was.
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
