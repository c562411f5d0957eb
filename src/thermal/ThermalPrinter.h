// The thermal printer of a label object: its settings and the rules by which the integer
// properties of the automation interface map onto them. Out-of-range values are never errors;
// each setting has a fallback that replaces them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "thermal/ThermalPrinterTypes.h"

namespace corvantile {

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
  explicit TThermalPrinter(TErrorInfo& errorInfo) : errorInfo_(errorInfo) {}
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

  // 1 "EZ2", 2 "EZ4", 3 "CITIZEN521", 0 any other name.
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

 private:
  TThermalPrinterOptions options_;
  TErrorInfo& errorInfo_;
};

// Integer text as the platform's string-to-integer conversion reads it (optional blanks before,
// optional sign, decimal digits); ConversionFailure naming the text otherwise.
int32_t ParseInteger(std::string_view textCp1251);

}  // namespace corvantile
