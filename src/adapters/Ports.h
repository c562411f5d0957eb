// Parallel ports by name. A port name maps to a device path: QUENDRIK_PORT_<NAME> in the
// environment, else the key <NAME> of group Ports in the Morvexant/Quendrik settings, else
// LPTn → /dev/usb/lp(n-1) when that exists, otherwise /dev/lp(n-1). A device
// socket://HOST[:PORT] is a network printer taking raw jobs over TCP (port 9100 by default;
// HOST an IPv4 address, an IPv6 address in brackets or a host name).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/Files.h"

namespace corvantile {

// Time-outs of one job. The write gives up after constantMs + perByteMs × the number of bytes.
// A network printer's job also ends once the printer took nothing (no byte written to the
// connection, none acknowledged) for stallMs: at a second a byte a large job would otherwise
// hold the caller for days. Connecting to a network printer, its name looked up first, gives up
// after connectMs: time for a printer that is off to be reported as such ("No route to host"
// comes after about 3 s of neighbour look-ups) and for a lost connection request to be sent
// again twice (after 1 s and 3 s), yet no long hang.
struct PortTimeouts {
  int64_t constantMs = 2000;
  int64_t perByteMs = 1000;
  int64_t connectMs = 5000;
  int64_t stallMs = kStallLimit.count();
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
  // Writes everything or gives up at the deadline (counted from all the bytes of the pieces), a
  // network printer also when it stalls; a network printer must also have acknowledged every
  // byte by then. 0 on success, else the error number (ETIMEDOUT at the deadline).
  int write(const RepeatedBytes& bytes, const PortTimeouts& timeouts);
  // A network job that did not get through is reset, so that its rest never follows later.
  void flushAndClose();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool network_ = false;
  bool delivered_ = true;  // everything written so far reached the printer
};

}  // namespace corvantile
