#include "support/TcpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

namespace corvantile::testing {

TcpListener::TcpListener(Loopback loopback, int port) {
  sockaddr_storage address{};
  socklen_t length;
  if (loopback == Loopback::IPv4) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    v4.sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof v4;
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    v6.sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof v6;
  }
  socket_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(socket_, 8) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (socket_ >= 0) ::close(socket_);
    throw std::runtime_error("cannot listen on the loopback");
  }
  port_ = ntohs(loopback == Loopback::IPv4 ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                           : reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  thread_ = std::thread([this] { serve(); });
}

TcpListener::~TcpListener() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  thread_.join();
  ::close(socket_);
}

void TcpListener::serve() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    int client = accept(socket_, nullptr, nullptr);
    if (client < 0) continue;
    std::string data;
    char buffer[65536];
    for (int idle = 0; idle < 300;) {  // a connection silent for 30 s is given up
      pollfd c{client, POLLIN, 0};
      if (poll(&c, 1, 100) <= 0) {
        ++idle;
        continue;
      }
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      data.append(buffer, static_cast<size_t>(n));
    }
    ::close(client);
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(data));
    arrived_.notify_all();
  }
}

std::optional<std::string> TcpListener::nextJob(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [this] { return !jobs_.empty(); })) return std::nullopt;
  std::string job = std::move(jobs_.front());
  jobs_.erase(jobs_.begin());
  return job;
}

}  // namespace corvantile::testing
