// Parallel ports by name. A port name maps to a device path: QUENDRIK_PORT_<NAME> in the
// environment, else the key <NAME> of group Ports in the Morvexant/Quendrik settings, else
// LPTn → /dev/usb/lp(n-1) when that exists, otherwise /dev/lp(n-1). A device
// socket://HOST[:PORT] is a network printer taking raw jobs over TCP (port 9100 by default;
// HOST an IPv4 address, an IPv6 address in brackets or a host name).
// Also what the writers of ports, script files and saved files share: descriptors, opening
// without waiting for a reader, whole writes and SIGPIPE held back.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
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

// Time-outs of one job. The write gives up after constantMs + perByteMs × the number of bytes.
// Connecting to a network printer gives up after connectMs: time for a printer that is off to
// be reported as such ("No route to host" comes after about 3 s of neighbour look-ups) and for
// a lost connection request to be sent again twice (after 1 s and 3 s), yet no long hang.
struct PortTimeouts {
  int64_t constantMs = 2000;
  int64_t perByteMs = 1000;
  int64_t connectMs = 5000;
};

std::optional<std::string> PortDevicePath(std::string_view portName);

// The system's text for an error of a port: an error number, or a negative getaddrinfo code.
std::string PortErrorText(int error);

// An open port: existing devices only, write-only, held exclusively for one job; or a
// connection to a network printer.
class PortHandle {
 public:
  PortHandle() = default;
  ~PortHandle();
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;
  PortHandle(PortHandle&& other) noexcept;
  PortHandle& operator=(PortHandle&& other) noexcept;

  // 0 on success, else the error number (PortErrorText).
  int open(std::string_view portName, const PortTimeouts& timeouts = {});
  // Writes everything or gives up at the deadline; a network printer must also have acknowledged
  // every byte by then. 0 on success, else the error number.
  int write(std::string_view bytes, const PortTimeouts& timeouts);
  // A network job that did not get through is reset, so that its rest never follows later.
  void flushAndClose();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool network_ = false;
  bool delivered_ = true;  // everything written so far reached the printer
};

}  // namespace corvantile
