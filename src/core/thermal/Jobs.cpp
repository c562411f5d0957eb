// The print and paper-motion jobs of the thermal printer: the destination keyword chosen, the
// script built, the job logged, and the bytes handed to the sink of the destination.
#include <fcntl.h>

#include <ctime>

#include "core/Codec.h"
#include "core/Files.h"
#include "core/Messages.h"
#include "core/thermal/EZScript.h"
#include "core/thermal/ThermalPrinter.h"

namespace corvantile {
namespace {

std::string Cp(std::string_view utf8) {
  return Utf8ToCp1251(utf8);
}

std::string LocaleText(const char* format, const std::tm& when) {
  char buffer[128];
  size_t n = std::strftime(buffer, sizeof buffer, format, &when);
  return Cp(std::string_view(buffer, n));
}

}  // namespace

Destination SelectDestination(std::string_view destinationType) {
  std::string key = UpperAscii(TrimControls(destinationType));
  if (key == "PORT") return Destination::Port;
  if (key == "RAW") return Destination::Raw;
  if (key == "FILE_APPEND") return Destination::FileAppend;
  if (key == "FILE_REWRITE") return Destination::FileRewrite;
  return Destination::Unknown;
}

std::string FeedForwardCommand(std::string_view printerType, int32_t millimetres) {
  return std::string(PrinterFamilyNamed(printerType).paper.forward) + TwoDigits(millimetres);
}
std::string FeedBackwardCommand(std::string_view printerType, int32_t millimetres) {
  return std::string(PrinterFamilyNamed(printerType).paper.backward) + TwoDigits(millimetres);
}
std::string CuttingCommand(std::string_view printerType) {
  return std::string(PrinterFamilyNamed(printerType).paper.cut);
}
std::string FormFeedCommand(std::string_view printerType) {
  return std::string(PrinterFamilyNamed(printerType).paper.formFeed);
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
  std::string path = Cp1251ToUtf8(options_.LogFile);
  Appending log;
  int error = log.open(path, O_WRONLY | O_APPEND);
  if (error == 0) {
    SigpipeGuard guard;
    // A line that does not fit is taken back, not left half written for the next to follow.
    if ((error = WriteAll(log.file.get(), std::string(line) + "\r\n")) != 0) log.withdraw(path);
  }
  if (error == 0) error = log.file.close();
  if (error == 0) return true;
  errorInfo_.FailCp1251(Cp(messages::kException) + Cp("Cannot write the job log \"") +
                        options_.LogFile + "\": " + Cp(FileWriteErrorText(error)));
  return false;
}

void TThermalPrinter::LogJob(std::string_view destinationPart, size_t size) {
  if (options_.EnableLog == 1) WriteLogLine(JobLogLine(destinationPart, size));
}

bool TThermalPrinter::Send(const RepeatedBytes& job, const std::string& destinationType,
                           const std::string& destination, bool filesAccepted) {
  Destination kind = SelectDestination(destinationType);
  bool isFile = kind == Destination::FileAppend || kind == Destination::FileRewrite;
  if (kind == Destination::Unknown || (isFile && !filesAccepted)) {
    errorInfo_.Fail(messages::kBadDestinationType);
    return false;
  }
  // A port job keeps its port name as the printer's port; printer names are upper-cased and
  // file names only trimmed.
  std::string name;
  if (kind == Destination::Port) {
    options_.Port = destination;
    name = options_.Port;
  } else {
    std::string_view trimmed = TrimControls(std::string_view(destination));
    name = kind == Destination::Raw ? UpperAscii(trimmed) : std::string(trimmed);
  }
  std::unique_ptr<OutputSink> sink = sinks_.Open(kind, name, errorInfo_);
  if (sink == nullptr) return false;
  return sink->Send(job, [&](std::string_view part) { LogJob(part, job.size()); });
}

bool TThermalPrinter::PrintLabel(const Picture& picture, int32_t copies,
                                 const std::string& destination,
                                 const std::string& destinationType) {
  const PrinterFamily& family = PrinterFamilyNamed(options_.PrinterType);
  if (family.widestLabelMm != 0 && options_.LabelWidth > family.widestLabelMm) {
    errorInfo_.Fail(family.tooWide);
    return false;
  }
  const ScriptPieces script = family.build(picture, copies, options_);
  return Send(script.bytes(), destinationType, destination, true);
}

bool TThermalPrinter::SendCommand(std::string_view command, const std::string& destinationType,
                                  const std::string& destination) {
  return Send(RepeatedBytes::Whole(command), destinationType, destination, false);
}

}  // namespace corvantile
