#include "platform/Devices.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace corvantile {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::optional<int> LptNumber(std::string_view name) {
  if (name.size() < 4 || name.substr(0, 3) != "LPT") return std::nullopt;
  int n = 0;
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9' || n > 9999) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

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
  int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return errno;
  file = std::move(fd);
  return 0;
}

int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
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

std::optional<std::string> PortDevicePath(std::string_view portName) {
  std::string name(portName);
  if (name.empty()) return std::nullopt;
  if (const char* configured = std::getenv(("QUENDRIK_PORT_" + name).c_str());
      configured != nullptr && *configured != '\0')
    return std::string(configured);
  QSettings settings("Morvexant", "Quendrik");  // where the window layouts are kept too
  QString path = settings.value("Ports/" + QString::fromLatin1(name.c_str())).toString();
  if (!path.isEmpty()) return path.toStdString();
  auto n = LptNumber(name);
  if (!n) return std::nullopt;
  std::string usb = "/dev/usb/lp" + std::to_string(*n - 1);
  return Exists(usb) ? usb : "/dev/lp" + std::to_string(*n - 1);
}

PortHandle::~PortHandle() {
  flushAndClose();
}

PortHandle::PortHandle(PortHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PortHandle& PortHandle::operator=(PortHandle&& other) noexcept {
  if (this != &other) {
    flushAndClose();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int PortHandle::open(std::string_view portName) {
  flushAndClose();
  auto path = PortDevicePath(portName);
  if (!path) return ENOENT;
  // Never create: a port that is not there is an error. Non-blocking, so that neither the open
  // nor a write can hang past the deadline.
  // Appending lets a plain file stand in for a device and keep every job.
  int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return error;
  }
  fd_ = fd;
  return 0;
}

int PortHandle::write(std::string_view bytes, const PortTimeouts& timeouts) {
  if (fd_ < 0) return EBADF;
  SigpipeGuard guard;
  using Clock = std::chrono::steady_clock;
  auto budget = std::chrono::milliseconds(timeouts.constantMs) +
                std::chrono::milliseconds(timeouts.perByteMs) * static_cast<int64_t>(bytes.size());
  auto deadline = Clock::now() + budget;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return errno;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) return errno;
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP)) != 0 && (p.revents & POLLOUT) == 0)
      return EPIPE;
  }
  return 0;
}

void PortHandle::flushAndClose() {
  if (fd_ < 0) return;
  ::fdatasync(fd_);  // devices and pipes refuse this harmlessly
  flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace corvantile
