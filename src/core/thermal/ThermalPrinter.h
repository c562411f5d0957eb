// The thermal printer of a label object: its settings and the rules by which the integer
// properties of the automation interface map onto them. Out-of-range values are never errors;
// each setting has a fallback that replaces them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/ErrorState.h"
#include "core/graphics/Picture.h"
#include "core/thermal/Output.h"
#include "core/thermal/ThermalPrinterTypes.h"

namespace corvantile {

// The two texts a print or paper command hands on (Windows-1251): the destination type as given
// and the destination, which for PORT is "LPT" followed by the caller's text.
struct DestinationTexts {
  std::string type;
  std::string destination;
};

// The paper-motion commands of the family a job for the stored printer type prints in.
std::string FeedForwardCommand(std::string_view printerType, int32_t millimetres);
std::string FeedBackwardCommand(std::string_view printerType, int32_t millimetres);
std::string CuttingCommand(std::string_view printerType);
std::string FormFeedCommand(std::string_view printerType);

// The six values EZSetupOptions applies, in the order it applies them.
struct ThermalSetup {
  int32_t Darkness = 0;
  int32_t LabelGap = 0;
  int32_t PrintSpeed = 0;
  int32_t PrinterType = 0;
  int32_t ForwardPaper = 0;
  int32_t BackupPaper = 0;
};

class TThermalPrinter {
 public:
  // Jobs go out through the sinks given, which must outlive the printer.
  TThermalPrinter(TErrorInfo& errorInfo, OutputSinks& sinks)
      : errorInfo_(errorInfo), sinks_(sinks) {}
  virtual ~TThermalPrinter() = default;
  TThermalPrinter(const TThermalPrinter&) = delete;
  TThermalPrinter& operator=(const TThermalPrinter&) = delete;

  // Edited in place by the setup dialog; read by every job when it runs.
  TThermalPrinterOptions& Options() { return options_; }
  const TThermalPrinterOptions& Options() const { return options_; }
  TErrorInfo& ErrorInfo() { return errorInfo_; }

  void SetLabelSize(int32_t widthMm, int32_t heightMm);

  int32_t Darkness() const { return options_.Darkness; }
  void SetDarkness(int32_t value);
  int32_t LabelGap() const { return options_.LabelGap; }
  void SetLabelGap(int32_t value);
  int32_t PrintSpeed() const { return options_.PrintSpeed; }
  void SetPrintSpeed(int32_t value);

  // The code of the stored family's name, 0 for a name no family holds; a code no family holds
  // stores the first family.
  int32_t PrinterTypeCode() const;
  void SetPrinterTypeCode(int32_t code);

  // OverflowFailure for the most negative value, whose magnitude does not fit.
  int32_t ForwardPaper() const { return options_.ForwardPaper; }
  void SetForwardPaper(int32_t value);
  int32_t BackupPaper() const { return options_.BackupPaper; }
  void SetBackupPaper(int32_t value);

  // The number after the first three characters of the port name; ConversionFailure when that
  // text is not a decimal integer.
  int32_t PortNumber() const;
  void SetPortNumber(int32_t number);

  // Logging cannot be switched off again: 0 leaves the flag as it is.
  int32_t EnableLog() const { return options_.EnableLog; }
  void SetEnableLog(int32_t value);

  const std::string& LogFile() const { return options_.LogFile; }  // Windows-1251
  void SetLogFile(std::string nameCp1251) { options_.LogFile = std::move(nameCp1251); }

  void SetupOptions(const ThermalSetup& setup);

  // Checks the width, builds the script of the printer family and sends it to the destination
  // (texts in Windows-1251); true when it arrived. Failures go to the error state.
  bool PrintLabel(const Picture& picture, int32_t copies, const std::string& destination,
                  const std::string& destinationType);
  // Sends a ready command to a PORT or RAW destination.
  bool SendCommand(std::string_view command, const std::string& destinationType,
                   const std::string& destination);

  // Appends one line to the job log; false with the failure recorded.
  bool WriteLogLine(std::string_view line);
  // The job-log line for a job of this size going to the destination part given.
  std::string JobLogLine(std::string_view destinationPart, size_t size) const;

 private:
  // The one way out of both jobs: the destination is chosen, settled and opened here.
  bool Send(const RepeatedBytes& job, const std::string& destinationType,
            const std::string& destination, bool filesAccepted);
  void LogJob(std::string_view destinationPart, size_t size);

  TThermalPrinterOptions options_;
  TErrorInfo& errorInfo_;
  OutputSinks& sinks_;
};

// Integer text as the platform's string-to-integer conversion reads it (optional blanks before,
// optional sign, decimal digits); ConversionFailure naming the text otherwise.
int32_t ParseInteger(std::string_view textCp1251);

}  // namespace corvantile
