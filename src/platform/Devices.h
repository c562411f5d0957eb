// Parallel ports by name. A port name maps to a device path: QUENDRIK_PORT_<NAME> in the
// environment, else the key <NAME> of group Ports in the Morvexant/Quendrik settings, else
// LPTn → /dev/usb/lp(n-1) when that exists, otherwise /dev/lp(n-1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvantile {

// Time-outs of one write: it gives up after constantMs + perByteMs × the number of bytes.
struct PortTimeouts {
  int64_t constantMs = 2000;
  int64_t perByteMs = 1000;
};

std::optional<std::string> PortDevicePath(std::string_view portName);

// An open port: existing devices only, write-only, held exclusively for one job.
class PortHandle {
 public:
  PortHandle() = default;
  ~PortHandle();
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;
  PortHandle(PortHandle&& other) noexcept;
  PortHandle& operator=(PortHandle&& other) noexcept;

  // 0 on success, else the error number.
  int open(std::string_view portName);
  // Writes everything or gives up at the deadline; 0 on success, else the error number.
  int write(std::string_view bytes, const PortTimeouts& timeouts);
  void flushAndClose();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace corvantile
