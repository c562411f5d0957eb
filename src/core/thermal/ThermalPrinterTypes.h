// The thermal settings record.
#pragma once

#include <cstdint>
#include <string>

#include "core/thermal/PrinterFamilies.h"

namespace corvantile {

// The rule of an integer setting: a value from `low` to `high` is kept, any other becomes
// `fallback` (for the paper offsets the magnitude counts, and the fallback is 0).
struct SettingRange {
  int32_t low, high, fallback;
  constexpr int32_t Apply(int32_t value) const {
    return value >= low && value <= high ? value : fallback;
  }
  // The same rule on the magnitude, keeping the sign (the paper offsets).
  constexpr int32_t ApplyToMagnitude(int32_t value) const {
    const int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
    return magnitude >= low && magnitude <= high ? value : fallback;
  }
};
inline constexpr SettingRange kDarknessRange{0, 7, 5};
inline constexpr SettingRange kLabelGapRange{0, 29, 2};
inline constexpr SettingRange kPrintSpeedRange{1, 2, 2};
inline constexpr SettingRange kPaperOffsetRange{1, 29, 0};

// Texts are Windows-1251.
struct TThermalPrinterOptions {
  int32_t LabelWidth = 30;                            // mm
  int32_t LabelHeight = 20;                           // mm
  int32_t Darkness = 5;                               // 0..7
  int32_t LabelGap = 2;                               // mm, 0..29
  int32_t PrintSpeed = 2;                             // 1 or 2
  std::string PrinterType{kPrinterFamilies[0].name};  // a family's name, or any other
  std::string Port = "LPT1";
  int32_t ForwardPaper = 0;  // mm, magnitude 1..29 or 0
  int32_t BackupPaper = 0;   // mm, magnitude 1..29 or 0
  int32_t EnableLog = 0;     // 1 = write the job log
  std::string LogFile;
};

}  // namespace corvantile
