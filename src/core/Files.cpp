#include "core/Files.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>

#include "core/FileWrite.h"
#include "core/SystemError.h"

namespace corvantile {

FileDescriptor::~FileDescriptor() {
  close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int FileDescriptor::close() {
  int fd = std::exchange(fd_, -1);
  return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

int OpenForWriting(FileDescriptor& file, const std::string& path, int flags, mode_t mode) {
  FileDescriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  if (!fd.isOpen()) return errno;
  file = std::move(fd);
  return 0;
}

namespace {

// The time so long after now, or the clock's end when it would lie beyond.
std::chrono::steady_clock::time_point After(std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point now = Clock::now();
  auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  return wait >= room ? Clock::time_point::max() : now + wait;
}

}  // namespace

WriteDeadline::WriteDeadline(std::chrono::milliseconds total, std::chrono::milliseconds stall)
    : end_(After(total)), stall_(stall) {
  progressed();
}

void WriteDeadline::progressed() {
  stallEnd_ = After(stall_);
}

int64_t WriteDeadline::millisecondsLeft() const {
  Clock::time_point end = std::min(end_, stallEnd_);
  Clock::time_point now = Clock::now();
  if (end <= now) return 0;
  if (end == Clock::time_point::max()) return std::numeric_limits<int64_t>::max();
  // Rounded up: a poll that woke a little early waits once more instead of giving up early.
  return std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
}

namespace {
std::atomic<int64_t> fileStallLimitMs{kStallLimit.count()};
}

std::chrono::milliseconds FileStallLimit() {
  return std::chrono::milliseconds(fileStallLimitMs.load());
}

void SetFileStallLimit(std::chrono::milliseconds limit) {
  fileStallLimitMs = limit.count();
}

std::string FileWriteErrorText(int error) {
  if (error != ETIMEDOUT) return SystemErrorText(error);
  int64_t ms = FileStallLimit().count();
  return "nothing was read from it for " +
         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

PieceCursor::PieceCursor(const RepeatedBytes& bytes)
    : bytes_(bytes), end_((bytes.block.empty() ? 0 : bytes.repeat) + 2) {
  advance(0);  // onto the first piece that is not empty
}

std::string_view PieceCursor::piece(uint64_t index) const {
  return index == 0 ? bytes_.header : index + 1 == end_ ? bytes_.trailer : bytes_.block;
}

int PieceCursor::gather(iovec* vectors) const {
  int count = 0;
  size_t offset = offset_;
  for (uint64_t i = piece_; i != end_ && count < kMaxVectors; ++i, offset = 0) {
    std::string_view rest = piece(i).substr(offset);
    if (rest.empty()) continue;
    vectors[count++] = {const_cast<char*>(rest.data()), rest.size()};
  }
  return count;
}

void PieceCursor::advance(size_t written) {
  while (piece_ != end_) {
    size_t left = piece(piece_).size() - offset_;
    if (written < left) {
      offset_ += written;
      return;
    }
    written -= left;
    ++piece_;
    offset_ = 0;
  }
}

int WriteAll(int fd, const RepeatedBytes& bytes, WriteDeadline& deadline) {
  PieceCursor cursor(bytes);
  iovec vectors[PieceCursor::kMaxVectors];
  while (!cursor.done()) {
    ssize_t n = ::writev(fd, vectors, cursor.gather(vectors));
    if (n > 0) {
      cursor.advance(static_cast<size_t>(n));
      deadline.progressed();
      continue;
    }
    if (n == 0) return EIO;
    if (errno != EAGAIN && errno != EINTR) return errno;
    // Waits in slices of a second at most, so a poll woken by a signal, or one the system lets
    // sleep a little less, never stretches the deadline.
    for (;;) {
      int64_t left = deadline.millisecondsLeft();
      if (left <= 0) return ETIMEDOUT;
      pollfd p{fd, POLLOUT, 0};
      int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
      if (ready < 0 && errno != EINTR) return errno;
      if (ready <= 0) continue;
      if ((p.revents & POLLOUT) != 0) break;
      if ((p.revents & POLLNVAL) != 0) return EBADF;
      if ((p.revents & (POLLERR | POLLHUP)) != 0) return EPIPE;  // the reader went away
    }
  }
  return 0;
}

int WriteAll(int fd, std::string_view bytes) {
  return WriteAll(fd, RepeatedBytes::Whole(bytes));
}

int WriteAll(int fd, const RepeatedBytes& bytes) {
  WriteDeadline deadline(WriteDeadline::kNever, FileStallLimit());
  return WriteAll(fd, bytes, deadline);
}

SigpipeGuard::SigpipeGuard() {
  sigset_t pipe, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigpending(&pending);
  wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &old_);
}

SigpipeGuard::~SigpipeGuard() {
  if (!wasPending_) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

int Appending::open(const std::string& path, int flags) {
  // What is appended goes after what a batch saved there, not after the file it replaces.
  CommitFileBatchIfPending(path);
  struct stat existing {};
  made = stat(path.c_str(), &existing) != 0;
  if (int error = OpenForWriting(file, path, flags | O_CREAT); error != 0) return error;
  end = lseek(file.get(), 0, SEEK_END);
  return end < 0 && errno != ESPIPE ? errno : 0;
}

void Appending::withdraw(const std::string& path) {
  struct stat opened {};
  if (fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
  struct stat named {};
  if (made && lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino)
    unlink(path.c_str());
  else if (ftruncate(file.get(), made ? 0 : end) != 0) {
    // Nothing more to do: the failure reported is the write's.
  }
}

}  // namespace corvantile
