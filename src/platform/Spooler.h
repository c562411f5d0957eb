// The system's printers through CUPS: the list of installed printers and raw jobs. The server
// is the one the usual environment names (CUPS_SERVER, client.conf) at the time of the call; a
// server that cannot be reached lists no printers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvantile {

std::vector<std::string> InstalledPrinters();

// One raw job: the bytes reach the printer unchanged, without filters.
class RawPrinter {
 public:
  RawPrinter() = default;
  ~RawPrinter();
  RawPrinter(const RawPrinter&) = delete;
  RawPrinter& operator=(const RawPrinter&) = delete;

  // Finds the printer; false and the server's text in error() when it cannot be reached.
  bool open(const std::string& printerName);
  // Creates the job named documentName and sends the bytes as one document.
  bool send(const std::string& documentName, std::string_view bytes);
  const std::string& error() const { return error_; }

 private:
  void cancel();

  std::string name_;
  int job_ = 0;
  bool opened_ = false;
  std::string error_;
};

}  // namespace corvantile
