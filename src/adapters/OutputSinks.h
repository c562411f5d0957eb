// The destinations of thermal jobs on this system: parallel ports (devices, files and network
// printers by the port mapping), raw jobs of CUPS printers, and script files appended to or
// replaced whole.
#pragma once

#include <memory>
#include <string>

#include "adapters/Ports.h"
#include "core/thermal/Output.h"

namespace corvantile {

class SystemSinks final : public OutputSinks {
 public:
  std::unique_ptr<OutputSink> Open(Destination kind, const std::string& name,
                                   TErrorInfo& errors) override;

  // Only tests shorten the port's write time-outs.
  void SetPortTimeouts(const PortTimeouts& timeouts) { portTimeouts_ = timeouts; }

 private:
  PortTimeouts portTimeouts_;
};

}  // namespace corvantile
