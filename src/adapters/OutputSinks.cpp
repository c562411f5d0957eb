// The sinks of thermal jobs: a parallel port, a raw job of a spooled printer or a file.
#include "adapters/OutputSinks.h"

#include <fcntl.h>

#include <exception>
#include <utility>

#include "adapters/Spooler.h"
#include "core/Codec.h"
#include "core/Failure.h"
#include "core/FileWrite.h"
#include "core/Files.h"
#include "core/Messages.h"

namespace corvantile {
namespace {

constexpr const char* kDocumentName = "Quendrik document";

std::string Cp(std::string_view utf8) {
  return Utf8ToCp1251(utf8);
}
std::string PathOf(std::string_view cp1251) {
  return Cp1251ToUtf8(cp1251);
}

using Announce = OutputSink::Announce;

class PortSink final : public OutputSink {
 public:
  PortSink(std::string port, const PortTimeouts& timeouts, TErrorInfo& errors)
      : port_(std::move(port)), timeouts_(timeouts), errors_(errors) {}

  bool Send(const RepeatedBytes& bytes, const Announce& announce) override {
    PortHandle handle;
    if (int error = handle.open(port_, timeouts_); error != 0) {
      errors_.FailCp1251(Cp(messages::kPortOpenFailed) + port_ + ". " + Cp(PortErrorText(error)));
      return false;
    }
    try {
      announce(", destination : parallel port " + port_);
      bool ok = true;
      if (int error = handle.write(bytes, timeouts_); error != 0) {
        errors_.FailCp1251(Cp(messages::kPortWriteFailed) + port_ + ". " +
                           Cp(PortErrorText(error)));
        ok = false;
      }
      handle.flushAndClose();
      return ok;
    } catch (const std::exception& e) {
      handle.flushAndClose();
      errors_.FailCp1251(Cp(messages::kException) + Cp(e.what()));
      return false;
    }
  }

 private:
  std::string port_;  // Windows-1251
  PortTimeouts timeouts_;
  TErrorInfo& errors_;
};

class RawSink final : public OutputSink {
 public:
  RawSink(std::string printerName, TErrorInfo& errors)
      : printerName_(std::move(printerName)), errors_(errors) {}

  bool Send(const RepeatedBytes& bytes, const Announce& announce) override {
    try {
      RawPrinter printer;
      if (!printer.open(PathOf(printerName_))) {
        errors_.FailCp1251(Cp(messages::kPrinterOpenFailed) + printerName_ + ". " +
                           Cp(printer.error()));
        return false;
      }
      announce(", destination : RAW " + printerName_);
      if (!printer.send(kDocumentName, bytes)) {
        // The spooler says why a job was refused; reported like a refused port write.
        errors_.FailCp1251(Cp(messages::kPrinterWriteFailed) + printerName_ + ". " +
                           Cp(printer.error()));
        return false;
      }
      return true;
    } catch (const std::exception& e) {
      errors_.FailCp1251(Cp(e.what()));
      return false;
    }
  }

 private:
  std::string printerName_;  // Windows-1251
  TErrorInfo& errors_;
};

class FileSink final : public OutputSink {
 public:
  FileSink(std::string fileName, bool rewrite, TErrorInfo& errors)
      : fileName_(std::move(fileName)), rewrite_(rewrite), errors_(errors) {}

  bool Send(const RepeatedBytes& bytes, const Announce& announce) override {
    std::string path = PathOf(fileName_);
    const std::string destinationPart = ", destination : file " + fileName_;
    if (rewrite_) {
      // The file is replaced whole once the script is all there: a job that fails keeps the
      // file that was there. Devices and FIFOs are written in place.
      try {
        WriteFileReplacing(path, bytes, [&] { announce(destinationPart); });
        return true;
      } catch (const Failure&) {
        errors_.Fail(messages::kScriptFileFailed);
        return false;
      }
    }
    // Write-only for appending too: a pipe nobody reads then fails at the open, as for a
    // rewrite, instead of taking a small script into nowhere or blocking for good on a large
    // one.
    Appending target;
    if (target.open(path, O_WRONLY) != 0) {
      errors_.Fail(messages::kScriptFileFailed);
      return false;
    }
    announce(destinationPart);
    SigpipeGuard guard;
    // A write the disk refuses is a failure here too, not a silently short file: what the job
    // added is taken back.
    if (WriteAll(target.file.get(), bytes) != 0) {
      target.withdraw(path);
      errors_.Fail(messages::kScriptFileFailed);
      return false;
    }
    if (target.file.close() != 0) {
      errors_.Fail(messages::kScriptFileFailed);
      return false;
    }
    return true;
  }

 private:
  std::string fileName_;  // Windows-1251
  bool rewrite_;
  TErrorInfo& errors_;
};

}  // namespace

std::unique_ptr<OutputSink> SystemSinks::Open(Destination kind, const std::string& name,
                                              TErrorInfo& errors) {
  switch (kind) {
    case Destination::Port:
      return std::make_unique<PortSink>(name, portTimeouts_, errors);
    case Destination::Raw:
      return std::make_unique<RawSink>(name, errors);
    case Destination::FileAppend:
    case Destination::FileRewrite:
      return std::make_unique<FileSink>(name, kind == Destination::FileRewrite, errors);
    case Destination::Unknown:
      break;
  }
  return nullptr;
}

}  // namespace corvantile
