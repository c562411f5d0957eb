// The system's printers through CUPS: the list of installed printers and raw jobs. The server
// is the one the usual environment names (CUPS_SERVER, client.conf) at the time of the call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Files.h"

namespace corvantile {

class SchedulerConnection;

// How long a call waits for the scheduler: to connect, and for each answer or each chance to
// send more of a job. The list of printers, which every new label object asks for, gets listMs
// in all for connecting and answering (libcups adds a second of its own to each of the two
// requests it makes, waiting for an early answer). A scheduler silent for longer is given up, as
// one that cannot be reached.
struct SpoolerTimeouts {
  int connectMs = 10000;
  int answerMs = 30000;
  int listMs = 2000;
};
// Only tests shorten them; they hold for every later call of the process.
void SetSpoolerTimeouts(const SpoolerTimeouts& timeouts);

// The installed printers; nothing when the scheduler cannot be reached or does not answer in time.
std::optional<std::vector<std::string>> InstalledPrinters();

// One raw job: the bytes reach the printer unchanged, without filters.
class RawPrinter {
 public:
  RawPrinter();
  ~RawPrinter();
  RawPrinter(const RawPrinter&) = delete;
  RawPrinter& operator=(const RawPrinter&) = delete;

  // Finds the printer; false and the server's text in error() when it cannot be reached.
  bool open(const std::string& printerName);
  // Creates the job named documentName and sends the bytes as one document.
  bool send(const std::string& documentName, const RepeatedBytes& bytes);
  const std::string& error() const { return error_; }

 private:
  void cancel();

  std::unique_ptr<SchedulerConnection> scheduler_;
  std::string name_;
  int job_ = 0;
  bool opened_ = false;
  std::string error_;
};

}  // namespace corvantile
