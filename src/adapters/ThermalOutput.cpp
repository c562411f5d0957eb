// Where thermal jobs go: a parallel port, a raw job of a spooled printer or a file, each job
// logged when logging is on; and the print and paper-motion commands that use them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "core/Codec.h"
#include "adapters/Ports.h"
#include "core/Failure.h"
#include "core/FileWrite.h"
#include "adapters/Spooler.h"
#include "core/SystemError.h"
#include "core/thermal/CitizenScript.h"
#include "core/thermal/EZScript.h"
#include "core/thermal/ThermalPrinter.h"

namespace corvantile {
namespace {

constexpr const char* kDocumentName = "Quendrik document";
constexpr const char* kBadDestinationType = "не верно задан параметр Тип_вывода";
constexpr const char* kEz2TooWide =
    "не верно задана ширина этикетки, для термопринтера EZ2/BZB2 максимально допустимая "
    "ширина этикетки составляет 58 мм.";
constexpr const char* kScriptFileFailed = "ошибка при сохранении файла скрипта";
constexpr const char* kException = " произошла исключительная ситуация : ";

std::string Cp(std::string_view utf8) {
  return Utf8ToCp1251(utf8);
}
std::string PathOf(std::string_view cp1251) {
  return Cp1251ToUtf8(cp1251);
}

std::string LocaleText(const char* format, const std::tm& when) {
  char buffer[128];
  size_t n = std::strftime(buffer, sizeof buffer, format, &when);
  return Cp(std::string_view(buffer, n));
}

// A file appended to: opened (made when it is not there) and where it ended, so that an append
// that fails midway can be taken back and leave what was there before as it was.
struct Appending {
  FileDescriptor file;
  bool made = false;
  off_t end = 0;

  // 0 or the error number. Pipes and terminals cannot seek and need not: what is written goes
  // after what came before.
  int open(const std::string& path, int flags) {
    struct stat existing {};
    made = stat(path.c_str(), &existing) != 0;
    if (int error = OpenForWriting(file, path, flags | O_CREAT); error != 0) return error;
    end = lseek(file.get(), 0, SEEK_END);
    return end < 0 && errno != ESPIPE ? errno : 0;
  }
  // Cuts a regular file back to its former end, or removes it when the append made it. Devices
  // and FIFOs keep what they took.
  void withdraw(const std::string& path) {
    struct stat opened {};
    if (fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    struct stat named {};
    if (made && lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      unlink(path.c_str());
    else if (ftruncate(file.get(), made ? 0 : end) != 0) {
      // Nothing more to do: the failure reported is the write's.
    }
  }
};

}  // namespace

Destination SelectDestination(std::string_view destinationType) {
  std::string key = UpperAscii(TrimControls(destinationType));
  if (key == "PORT") return Destination::Port;
  if (key == "RAW") return Destination::Raw;
  if (key == "FILE_APPEND") return Destination::FileAppend;
  if (key == "FILE_REWRITE") return Destination::FileRewrite;
  return Destination::Unknown;
}

std::string FeedForwardCommand(int32_t millimetres) {
  return std::string{kEsc, 'f'} + TwoDigits(millimetres);
}
std::string FeedBackwardCommand(int32_t millimetres) {
  return std::string{kEsc, 'R'} + TwoDigits(millimetres);
}
std::string CuttingCommand(std::string_view printerType) {
  return printerType == kPrinterCitizen521 ? std::string("\x02V1\r\n\x02o")
                                           : std::string{kEsc, 'C'};
}
std::string FormFeedCommand(std::string_view printerType) {
  return printerType == kPrinterCitizen521 ? std::string(
                                                 "\x02"
                                                 "F")
                                           : std::string{kFormFeed};
}

void TThermalPrinter::FetchSystemError(int errorNumber) {
  systemErrorText_ = Cp(PortErrorText(errorNumber));  // a network port also has look-up errors
}

std::string TThermalPrinter::JobLogLine(std::string_view destinationPart, size_t size) const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return "Job started : " + LocaleText("%x", local) + "-" + LocaleText("%X", local) +
         " printer type : " + options_.PrinterType + std::string(destinationPart) +
         ", size in bytes : " + std::to_string(size);
}

bool TThermalPrinter::WriteLogLine(std::string_view line) {
  std::string path = PathOf(options_.LogFile);
  Appending log;
  int error = log.open(path, O_WRONLY | O_APPEND);
  if (error == 0) {
    SigpipeGuard guard;
    // A line that does not fit is taken back, not left half written for the next to follow.
    if ((error = WriteAll(log.file.get(), std::string(line) + "\r\n")) != 0) log.withdraw(path);
  }
  if (error == 0) error = log.file.close();
  if (error == 0) return true;
  errorInfo_.FailCp1251(Cp(kException) + Cp("Cannot write the job log \"") + options_.LogFile +
                        "\": " + Cp(corvantile::SystemErrorText(error)));
  return false;
}

void TThermalPrinter::LogJob(std::string_view destinationPart, size_t size) {
  if (options_.EnableLog == 1) WriteLogLine(JobLogLine(destinationPart, size));
}

bool TThermalPrinter::WriteToPort(std::string_view script) {
  const std::string port = options_.Port;
  PortHandle handle;
  if (int error = handle.open(port, portTimeouts_); error != 0) {
    FetchSystemError(error);
    errorInfo_.FailCp1251(Cp("не удалось открыть порт ") + port + ". " + systemErrorText_);
    return false;
  }
  try {
    LogJob(", destination : parallel port " + port, script.size());
    bool ok = true;
    if (int error = handle.write(script, portTimeouts_); error != 0) {
      FetchSystemError(error);
      errorInfo_.FailCp1251(Cp("не удалось записать данные в порт ") + port + ". " +
                            systemErrorText_);
      ok = false;
    }
    handle.flushAndClose();
    return ok;
  } catch (const std::exception& e) {
    handle.flushAndClose();
    errorInfo_.FailCp1251(Cp(kException) + Cp(e.what()));
    return false;
  }
}

bool TThermalPrinter::WriteToPrinter(const std::string& printerName, std::string_view script) {
  try {
    RawPrinter printer;
    if (!printer.open(PathOf(printerName))) {
      systemErrorText_ = Cp(printer.error());
      errorInfo_.FailCp1251(Cp("не удалось получить доступ к принтеру ") + printerName + ". " +
                            systemErrorText_);
      return false;
    }
    LogJob(", destination : RAW " + printerName, script.size());
    if (!printer.send(kDocumentName, script)) {
      // The spooler says why a job was refused; report it like a refused port write.
      systemErrorText_ = Cp(printer.error());
      errorInfo_.FailCp1251(Cp("не удалось записать данные в принтер ") + printerName + ". " +
                            systemErrorText_);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    errorInfo_.FailCp1251(Cp(e.what()));
    return false;
  }
}

bool TThermalPrinter::WriteToFile(const std::string& fileName, std::string_view script,
                                  bool rewrite) {
  std::string path = PathOf(fileName);
  const std::string destinationPart = ", destination : file " + fileName;
  if (rewrite) {
    // The file is replaced whole once the script is all there: a job that fails keeps the file
    // that was there. Devices and FIFOs are written in place.
    try {
      WriteFileReplacing(path, script, [&] { LogJob(destinationPart, script.size()); });
      return true;
    } catch (const Failure&) {
      errorInfo_.Fail(kScriptFileFailed);
      return false;
    }
  }
  // Write-only for appending too: a pipe nobody reads then fails at the open, as for a rewrite,
  // instead of taking a small script into nowhere or blocking for good on a large one.
  Appending target;
  if (target.open(path, O_WRONLY) != 0) {
    errorInfo_.Fail(kScriptFileFailed);
    return false;
  }
  LogJob(destinationPart, script.size());
  SigpipeGuard guard;
  // A write the disk refuses is a failure here too, not a silently short file: what the job
  // added is taken back.
  if (WriteAll(target.file.get(), script) != 0) {
    target.withdraw(path);
    errorInfo_.Fail(kScriptFileFailed);
    return false;
  }
  if (target.file.close() != 0) {
    errorInfo_.Fail(kScriptFileFailed);
    return false;
  }
  return true;
}

bool TThermalPrinter::PrintLabel(const Picture& picture, int32_t copies,
                                 const std::string& destination,
                                 const std::string& destinationType) {
  if (options_.PrinterType == kPrinterEz2 && options_.LabelWidth > 58) {
    errorInfo_.Fail(kEz2TooWide);
    return false;
  }
  std::string script = options_.PrinterType == kPrinterCitizen521
                           ? BuildCitizenScript(picture, copies)
                           : BuildEZScript(picture, copies, options_);
  std::string trimmed(TrimControls(std::string_view(destination)));
  switch (SelectDestination(destinationType)) {
    case Destination::Port:
      options_.Port = destination;
      return WriteToPort(script);
    case Destination::Raw:
      return WriteToPrinter(UpperAscii(std::string_view(trimmed)), script);
    case Destination::FileAppend:
      return WriteToFile(trimmed, script, false);
    case Destination::FileRewrite:
      return WriteToFile(trimmed, script, true);
    case Destination::Unknown:
      break;
  }
  errorInfo_.Fail(kBadDestinationType);
  return false;
}

bool TThermalPrinter::SendCommand(std::string_view command, const std::string& destinationType,
                                  const std::string& destination) {
  switch (SelectDestination(destinationType)) {
    case Destination::Port:
      options_.Port = destination;
      return WriteToPort(command);
    case Destination::Raw:
      return WriteToPrinter(UpperAscii(TrimControls(std::string_view(destination))), command);
    default:
      errorInfo_.Fail(kBadDestinationType);
      return false;
  }
}

}  // namespace corvantile
