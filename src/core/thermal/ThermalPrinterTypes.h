// The error state shared by the label object and its printers, and the thermal settings record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace corvantile {

// Error types: 0 none, 1 an operation failed, 2 created without installed printers.
struct TErrorInfo {
  std::string Description;  // Windows-1251
  int32_t ErrorType = 0;

  void Clear() {
    Description.clear();
    ErrorType = 0;
  }
  // Records a failed operation: error type 1 and the description given in UTF-8.
  void Fail(std::string_view descriptionUtf8);
  // The same with a description already in Windows-1251.
  void FailCp1251(std::string descriptionCp1251) {
    Description = std::move(descriptionCp1251);
    ErrorType = 1;
  }
};

inline constexpr std::string_view kPrinterEz2 = "EZ2";
inline constexpr std::string_view kPrinterEz4 = "EZ4";
inline constexpr std::string_view kPrinterCitizen521 = "CITIZEN521";

// Texts are Windows-1251.
struct TThermalPrinterOptions {
  int32_t LabelWidth = 30;   // mm
  int32_t LabelHeight = 20;  // mm
  int32_t Darkness = 5;      // 0..7
  int32_t LabelGap = 2;      // mm, 0..29
  int32_t PrintSpeed = 2;    // 1 or 2
  std::string PrinterType{kPrinterEz2};
  std::string Port = "LPT1";
  int32_t ForwardPaper = 0;  // mm, magnitude 1..29 or 0
  int32_t BackupPaper = 0;   // mm, magnitude 1..29 or 0
  int32_t EnableLog = 0;     // 1 = write the job log
  std::string LogFile;
};

}  // namespace corvantile
