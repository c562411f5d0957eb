#include "adapters/Ports.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/SystemError.h"

namespace corvantile {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for one poll (which takes an int).
int64_t MillisecondsLeft(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}
int PollSlice(int64_t left) {
  return static_cast<int>(std::min<int64_t>(left, 1000));
}

// A network printer's address from socket://HOST[:PORT].
struct SocketTarget {
  std::string host;
  std::string service = "9100";  // the raw printing port
  bool bracketed = false;        // an IPv6 address
};

constexpr std::string_view kSocketScheme = "socket://";

bool IsSocketDevice(std::string_view device) {
  if (device.size() < kSocketScheme.size()) return false;
  for (size_t i = 0; i < kSocketScheme.size(); ++i) {
    char c = device[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kSocketScheme[i])
      return false;
  }
  return true;
}

// HOST, HOST:PORT, [IPV6] or [IPV6]:PORT, nothing more: a name is looked up only when it can be
// one, so that a mistyped device never goes to the name service.
std::optional<SocketTarget> ParseSocketDevice(std::string_view address) {
  SocketTarget target;
  std::string_view port;
  bool hasPort = false;
  if (!address.empty() && address.front() == '[') {
    size_t close = address.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    target.host = address.substr(1, close - 1);
    target.bracketed = true;
    address.remove_prefix(close + 1);
    if (!address.empty()) {
      if (address.front() != ':') return std::nullopt;
      port = address.substr(1);
      hasPort = true;
    }
  } else {
    size_t colon = address.find(':');
    if (colon != std::string_view::npos) {
      port = address.substr(colon + 1);
      hasPort = true;
      address = address.substr(0, colon);  // a second colon (IPv6 without brackets) fails below
    }
    for (char c : address)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '-' || c == '_'))
        return std::nullopt;
    target.host = address;
  }
  if (target.host.empty()) return std::nullopt;
  if (hasPort) {
    if (port.empty() || port.size() > 5) return std::nullopt;
    int number = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) return std::nullopt;
    target.service = std::to_string(number);
  }
  return target;
}

// Waits for a non-blocking connect until the deadline; 0 or the error number.
int AwaitConnect(int fd, const addrinfo& address, Clock::time_point deadline) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  for (;;) {
    int64_t left = MillisecondsLeft(deadline);
    if (left <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    int ready = ::poll(&p, 1, PollSlice(left));
    if (ready < 0 && errno != EINTR) return errno;
    if (ready <= 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
  }
}

// A name lookup of glibc's, which runs on a thread of its own. One still running when its caller
// gave up goes on writing into its request, so the request stays here until it is done.
struct Lookup {
  std::string host;
  std::string service;
  addrinfo hints{};
  gaicb request{};

  ~Lookup() {
    if (request.ar_result != nullptr) freeaddrinfo(request.ar_result);
  }
};

std::mutex abandonedLock;
// Never destroyed: at exit glibc may still be writing into a lookup given up.
std::vector<std::unique_ptr<Lookup>>& Abandoned() {
  static auto& abandoned = *new std::vector<std::unique_ptr<Lookup>>;
  return abandoned;
}

// Keeps a lookup given up (when given) and forgets those that have ended since.
void Abandon(std::unique_ptr<Lookup> lookup) {
  std::lock_guard<std::mutex> guard(abandonedLock);
  std::erase_if(Abandoned(), [](const std::unique_ptr<Lookup>& l) {
    return gai_error(&l->request) != EAI_INPROGRESS;
  });
  if (lookup) Abandoned().push_back(std::move(lookup));
}

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// 0 with the addresses, a getaddrinfo code, or ETIMEDOUT when the name service did not answer
// before the deadline (a silent name server keeps getaddrinfo itself waiting for 10 s, 20 s with
// search domains).
int Resolve(const SocketTarget& target, Clock::time_point deadline, AddressList& addresses) {
  addrinfo hints{};
  hints.ai_family = target.bracketed ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
  addrinfo* found = nullptr;
  // An address needs no name service.
  int code = getaddrinfo(target.host.c_str(), target.service.c_str(), &hints, &found);
  if (code == 0 || target.bracketed) {
    addresses.reset(found);
    return code == EAI_SYSTEM ? EIO : code;
  }
  Abandon(nullptr);
  auto lookup = std::make_unique<Lookup>();
  lookup->host = target.host;
  lookup->service = target.service;
  lookup->hints = hints;
  lookup->hints.ai_flags = AI_NUMERICSERV;
  lookup->request.ar_name = lookup->host.c_str();
  lookup->request.ar_service = lookup->service.c_str();
  lookup->request.ar_request = &lookup->hints;
  gaicb* requests[] = {&lookup->request};
  if (int queued = getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr); queued != 0)
    return queued == EAI_SYSTEM ? EIO : queued;
  for (;;) {
    code = gai_error(&lookup->request);
    if (code != EAI_INPROGRESS) break;
    int64_t left = MillisecondsLeft(deadline);
    if (left <= 0) {
      // A lookup under way cannot be stopped; it ends on its own, into its request.
      if (gai_cancel(&lookup->request) == EAI_NOTCANCELED) Abandon(std::move(lookup));
      return ETIMEDOUT;
    }
    int64_t slice = std::min<int64_t>(left, 1000);
    timespec wait{static_cast<time_t>(slice / 1000), static_cast<long>(slice % 1000) * 1000000};
    const gaicb* waitingFor[] = {&lookup->request};
    gai_suspend(waitingFor, 1, &wait);
  }
  if (code != 0) return code == EAI_SYSTEM ? EIO : code;
  addresses.reset(std::exchange(lookup->request.ar_result, nullptr));
  return 0;
}

// Connects to the first address of the host that answers, all within connectMs, the name lookup
// included; 0 with the socket in connection, else the error number of the last address tried
// (ETIMEDOUT when the time ran out) or a getaddrinfo code.
int Connect(const SocketTarget& target, int64_t connectMs, FileDescriptor& connection) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(connectMs);
  AddressList addresses(nullptr, &freeaddrinfo);
  if (int code = Resolve(target, deadline, addresses); code != 0) return code;
  int error = EHOSTUNREACH;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    FileDescriptor fd(
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (!fd.isOpen()) {
      error = errno;
      continue;
    }
    error = AwaitConnect(fd.get(), *a, deadline);
    if (error == 0) {
      connection = std::move(fd);
      return 0;
    }
    if (error == ETIMEDOUT) break;  // the time is used up
  }
  return error;
}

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

std::string PortErrorText(int error) {
  return error < 0 ? std::string(gai_strerror(error)) : SystemErrorText(error);
}

PortHandle::~PortHandle() {
  flushAndClose();
}

PortHandle::PortHandle(PortHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      network_(std::exchange(other.network_, false)),
      delivered_(std::exchange(other.delivered_, true)) {}

PortHandle& PortHandle::operator=(PortHandle&& other) noexcept {
  if (this != &other) {
    flushAndClose();
    fd_ = std::exchange(other.fd_, -1);
    network_ = std::exchange(other.network_, false);
    delivered_ = std::exchange(other.delivered_, true);
  }
  return *this;
}

int PortHandle::open(std::string_view portName, const PortTimeouts& timeouts) {
  flushAndClose();
  auto path = PortDevicePath(portName);
  if (!path) return ENOENT;
  if (IsSocketDevice(*path)) {
    auto target = ParseSocketDevice(std::string_view(*path).substr(kSocketScheme.size()));
    if (!target) return EINVAL;
    FileDescriptor connection;
    if (int error = Connect(*target, timeouts.connectMs, connection); error != 0) return error;
    // The printer serves one job at a time itself; there is no device to hold.
    fd_ = connection.release();
    network_ = true;
    delivered_ = true;
    return 0;
  }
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

int PortHandle::write(const RepeatedBytes& bytes, const PortTimeouts& timeouts) {
  if (fd_ < 0) return EBADF;
  SigpipeGuard guard;
  // Scripts are at most 1 GiB: the budget fits the clock.
  auto budget = std::chrono::milliseconds(timeouts.constantMs) +
                std::chrono::milliseconds(timeouts.perByteMs) * static_cast<int64_t>(bytes.size());
  // A device keeps the port's rule alone, whatever its pauses.
  WriteDeadline deadline(
      budget, network_ ? std::chrono::milliseconds(timeouts.stallMs) : WriteDeadline::kNever);
  delivered_ = false;
  if (int error = WriteAll(fd_, bytes, deadline); error != 0) return error;
  // What the socket took may still wait in its buffers, megabytes of them: the printer has the
  // job only once it acknowledged every byte, as a port has it once the write returned. Each
  // acknowledgement is progress.
  int lastQueued = -1;
  while (network_) {
    int queued = 0;
    if (ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued == 0) break;
    if (lastQueued >= 0 && queued < lastQueued) deadline.progressed();
    lastQueued = queued;
    int64_t left = deadline.millisecondsLeft();
    if (left <= 0) return ETIMEDOUT;
    pollfd p{fd_, 0, 0};  // wakes only when the connection fails
    int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 10)));
    if (ready < 0 && errno != EINTR) return errno;
    if (ready > 0) {
      int error = 0;
      socklen_t length = sizeof error;
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
      return error != 0 ? error : EPIPE;
    }
  }
  delivered_ = true;
  return 0;
}

void PortHandle::flushAndClose() {
  if (fd_ < 0) return;
  if (network_) {
    if (!delivered_) {
      linger reset{1, 0};
      setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
  } else {
    ::fdatasync(fd_);  // devices and pipes refuse this harmlessly
    flock(fd_, LOCK_UN);
  }
  ::close(fd_);
  fd_ = -1;
  network_ = false;
  delivered_ = true;
}

}  // namespace corvantile
