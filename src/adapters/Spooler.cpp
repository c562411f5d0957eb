#include "adapters/Spooler.h"

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "core/Files.h"

namespace corvantile {
namespace {

SpoolerTimeouts timeouts;

std::string LastError() {
  const char* text = cupsLastErrorString();
  return text != nullptr ? text : "";
}

// Called when the scheduler has been silent for the answer time-out: give up the wait. libcups
// may try once more on the same connection; that try gets no second full time-out.
int GiveUp(http_t* http, void* silent) {
  *static_cast<bool*>(silent) = true;
  httpSetTimeout(http, 0.001, GiveUp, silent);
  return 0;
}

}  // namespace

// A connection of our own to the scheduler, with the time-outs: libcups's shared default
// connection waits for an answer as long as it takes.
class SchedulerConnection {
 public:
  // False when the scheduler cannot be reached within connectMs. Each answer is waited for the
  // answer time-out.
  bool open(int connectMs = timeouts.connectMs);
  // Each answer from now on is waited for ms at most; once one is given up, the next gets none.
  void answerWithin(double ms) { httpSetTimeout(http_.get(), ms / 1000.0, GiveUp, &silent_); }
  http_t* get() const { return http_.get(); }
  // True once a wait for the scheduler was given up.
  bool silent() const { return silent_; }
  // Why the last request failed.
  std::string error() const;

 private:
  struct Closer {
    void operator()(http_t* http) const { httpClose(http); }
  };
  std::unique_ptr<http_t, Closer> http_;
  std::string server_;
  bool silent_ = false;
};

void SetSpoolerTimeouts(const SpoolerTimeouts& value) {
  timeouts = value;
}

bool SchedulerConnection::open(int connectMs) {
  // libcups keeps the server of its first call; look at the environment again each time.
  cupsSetServer(nullptr);
  server_ = cupsServer();
  silent_ = false;
  http_.reset(httpConnect2(server_.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           connectMs, nullptr));
  if (http_ == nullptr) return false;
  answerWithin(timeouts.answerMs);
  return true;
}

std::string SchedulerConnection::error() const {
  if (http_ == nullptr) return "The print scheduler " + server_ + " cannot be reached.";
  if (silent_) return "The print scheduler " + server_ + " does not answer.";
  // A scheduler that goes away before it answers leaves libcups no error number, and its text
  // for that is the one for no error at all.
  std::string text = LastError();
  if (text == std::strerror(0)) return "The print scheduler " + server_ + " closed the connection.";
  return text;
}

std::optional<std::vector<std::string>> InstalledPrinters() {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  SchedulerConnection scheduler;
  if (!scheduler.open(std::min(timeouts.connectMs, timeouts.listMs))) return std::nullopt;
  // The list may take more than one request: they share what the connection left of the wait.
  const auto spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  scheduler.answerWithin(std::max<double>(1, static_cast<double>(timeouts.listMs - spent)));
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(scheduler.get(), &dests);
  auto release = [count](cups_dest_t* d) { cupsFreeDests(count, d); };
  std::unique_ptr<cups_dest_t, decltype(release)> owner(dests, release);
  if (scheduler.silent()) return std::nullopt;  // a list it did not finish is no list
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
  return names;
}

RawPrinter::RawPrinter() : scheduler_(std::make_unique<SchedulerConnection>()) {}

RawPrinter::~RawPrinter() {
  cancel();
}

bool RawPrinter::open(const std::string& printerName) {
  if (!scheduler_->open()) {
    error_ = scheduler_->error();
    return false;
  }
  // Asked directly rather than through the destination list, whose search for a missing name
  // goes on over a connection without these time-outs.
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", printerName.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  std::unique_ptr<ipp_t, decltype(&ippDelete)> response(
      cupsDoRequest(scheduler_->get(), request, "/"), ippDelete);
  ipp_attribute_t* name = response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING
                              ? nullptr
                              : ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
  if (name == nullptr) {
    error_ = scheduler_->error();
    return false;
  }
  name_ = ippGetString(name, 0, nullptr);  // the server's own spelling of the queue name
  opened_ = true;
  return true;
}

bool RawPrinter::send(const std::string& documentName, const RepeatedBytes& bytes) {
  if (!opened_) return false;
  http_t* http = scheduler_->get();
  job_ = cupsCreateJob(http, name_.c_str(), documentName.c_str(), 0, nullptr);
  if (job_ == 0) {
    error_ = scheduler_->error();
    return false;
  }
  if (cupsStartDocument(http, name_.c_str(), job_, documentName.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    error_ = scheduler_->error();
    cancel();
    return false;
  }
  SigpipeGuard guard;  // a scheduler that dies mid-job is a failed write, not the host's end
  // Piece by piece: the copies of a label go from the one block.
  if (!bytes.forEachPiece([&](std::string_view piece) {
        return cupsWriteRequestData(http, piece.data(), piece.size()) == HTTP_STATUS_CONTINUE;
      })) {
    error_ = scheduler_->error();
    cancel();
    return false;
  }
  if (cupsFinishDocument(http, name_.c_str()) != IPP_STATUS_OK) {
    error_ = scheduler_->error();
    cancel();
    return false;
  }
  job_ = 0;  // queued: the job belongs to the spooler now
  return true;
}

void RawPrinter::cancel() {
  // A scheduler that stopped answering is not asked again: should it come back, it aborts a job
  // whose document never arrived in full once its multiple-operation time-out has passed.
  if (job_ != 0 && !scheduler_->silent()) cupsCancelJob2(scheduler_->get(), name_.c_str(), job_, 0);
  job_ = 0;
}

}  // namespace corvantile
