// A network label printer for tests: listens on a loopback port and keeps what each connection
// sent, the way a printer on port 9100 takes raw jobs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvantile::testing {

class TcpListener {
 public:
  enum class Loopback { IPv4, IPv6 };
  // Binds 127.0.0.1 (or ::1) on the port given, a free one for 0.
  explicit TcpListener(Loopback address = Loopback::IPv4, int port = 0);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int port() const { return port_; }
  // The data of the next finished connection, or nothing after the time-out.
  std::optional<std::string> nextJob(std::chrono::milliseconds timeout);

 private:
  void serve();

  int socket_ = -1;
  int port_ = 0;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> jobs_;
  std::thread thread_;
};

}  // namespace corvantile::testing
