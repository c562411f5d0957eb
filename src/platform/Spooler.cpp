#include "platform/Spooler.h"

#include <cups/cups.h>

#include <memory>

namespace corvantile {
namespace {

// libcups keeps the server of its first call; look at the environment again each time.
void UseCurrentServer() {
  cupsSetServer(nullptr);
}

std::string LastError() {
  const char* text = cupsLastErrorString();
  return text != nullptr ? text : "";
}

}  // namespace

std::vector<std::string> InstalledPrinters() {
  UseCurrentServer();
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  auto release = [count](cups_dest_t* d) { cupsFreeDests(count, d); };
  std::unique_ptr<cups_dest_t, decltype(release)> owner(dests, release);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
  return names;
}

RawPrinter::~RawPrinter() {
  cancel();
}

bool RawPrinter::open(const std::string& printerName) {
  UseCurrentServer();
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName.c_str(), nullptr);
  if (dest == nullptr) {
    error_ = LastError();
    // libcups answers "not found" also when there is no scheduler to ask; say which it was.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                5000, nullptr);
    if (http == nullptr)
      error_ = std::string("The print scheduler ") + cupsServer() + " cannot be reached.";
    else
      httpClose(http);
    return false;
  }
  name_ = dest->name;  // the server's own spelling of the queue name
  cupsFreeDests(1, dest);
  opened_ = true;
  return true;
}

bool RawPrinter::send(const std::string& documentName, std::string_view bytes) {
  if (!opened_) return false;
  job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.c_str(), documentName.c_str(), 0, nullptr);
  if (job_ == 0) {
    error_ = LastError();
    return false;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name_.c_str(), job_, documentName.c_str(),
                        CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    error_ = LastError();
    cancel();
    return false;
  }
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
    error_ = LastError();
    cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str());
    cancel();
    return false;
  }
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str()) != IPP_STATUS_OK) {
    error_ = LastError();
    cancel();
    return false;
  }
  job_ = 0;  // queued: the job belongs to the spooler now
  return true;
}

void RawPrinter::cancel() {
  if (job_ != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), job_, 0);
  job_ = 0;
}

}  // namespace corvantile
