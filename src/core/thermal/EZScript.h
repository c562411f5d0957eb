// The print job of the EZ-series printers (EZ2, EZ4 and every type but CITIZEN521): a header of
// ESC commands, one raster block per copy (row records, then FF) and a trailer. No CR or LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Files.h"
#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"
#include "core/thermal/ThermalPrinterTypes.h"

namespace corvantile {

inline constexpr char kEsc = 0x1B;
inline constexpr char kFormFeed = 0x0C;

// Scripts beyond this size are refused before they are built.
inline constexpr uint64_t kMaxScriptBytes = uint64_t{1} << 30;

// 05, 12: a leading zero below ten.
std::string TwoDigits(int32_t value);

// The ESC Q value for label height + gap: 8 × (48 mod pitch) for pitches 6..48 (0 becomes 4),
// 384 for every other pitch.
int32_t LabelPitchValue(int32_t labelHeightMm, int32_t labelGapMm);

// The ESC M value: (P − width) / 2 rounded half to even, at least 1; P is 56 for EZ2, else 106.
int32_t HorizontalOffset(std::string_view printerType, int32_t labelWidthMm);

// 440 dots for EZ2 labels of 56 to 58 mm, else the picture's own width.
int32_t EZRasterWidth(const TThermalPrinterOptions& options, int32_t pictureWidthDots);

// Eight characters of "0"/"1", most significant first; trimmed, then padded with "0".
uint8_t BitsToByte(std::string_view bits);

// The script in its pieces: the header, the block of one copy and the trailer. The script is the
// header, the block once per copy, then the trailer; a job of many copies is sent from these.
struct EZScriptPieces {
  std::string header;
  std::string block;
  uint64_t copies = 0;  // none for a count below one
  std::string trailer;

  RepeatedBytes bytes() const { return {header, block, copies, trailer}; }
};

// ResourceFailure, before anything is built, for a script beyond kMaxScriptBytes.
EZScriptPieces BuildEZScriptPieces(const MonoBitmap& raster, int32_t copies,
                                   const TThermalPrinterOptions& options);
// Renders the picture into the raster the options call for, then builds the pieces.
EZScriptPieces BuildEZScriptPieces(const Picture& picture, int32_t copies,
                                   const TThermalPrinterOptions& options);

// The whole script in one string.
std::string BuildEZScript(const MonoBitmap& raster, int32_t copies,
                          const TThermalPrinterOptions& options);
std::string BuildEZScript(const Picture& picture, int32_t copies,
                          const TThermalPrinterOptions& options);

}  // namespace corvantile
