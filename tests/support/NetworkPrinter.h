// A network label printer behind a private scheduler: one raw queue whose jobs reach a loopback
// listener of the test, for suites that print through CUPS.
#pragma once

#include <string>

#include "support/CupsServer.h"
#include "support/TcpListener.h"

namespace corvantile::testing {

class NetworkPrinter {
 public:
  explicit NetworkPrinter(const std::string& queue) {
    cups_.addRawQueue(queue, "socket://127.0.0.1:" + std::to_string(listener_.port()));
  }
  TcpListener& listener() { return listener_; }

 private:
  TcpListener listener_;  // declared first: it outlives the scheduler that sends to it
  CupsServer cups_;
};

}  // namespace corvantile::testing
