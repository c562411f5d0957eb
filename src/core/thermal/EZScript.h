// The print job of the EZ-series printers (the EZ2 and EZ4 families): a header of ESC commands,
// one raster block per copy (row records, then FF) and a trailer. No CR or LF. What differs
// between the families (the width the label is centred in, the raster width, the paper
// commands) is read from the family of the settings' printer type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Files.h"
#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"
#include "core/thermal/PrinterFamilies.h"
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

// The ESC M value: (P − width) / 2 rounded half to even, at least 1; P is the family's centring
// width.
int32_t HorizontalOffset(std::string_view printerType, int32_t labelWidthMm);

// The family's raster width for the label.
int32_t EZRasterWidth(const TThermalPrinterOptions& options, int32_t pictureWidthDots);

// Eight characters of "0"/"1", most significant first; trimmed, then padded with "0".
uint8_t BitsToByte(std::string_view bits);

// The script in its pieces: the header, the block of one copy, repeated once per copy (none for a
// count below one), and the trailer; a job of many copies is sent from these. ResourceFailure,
// before anything is built, for a script beyond kMaxScriptBytes.
ScriptPieces BuildEZScriptPieces(const MonoBitmap& raster, int32_t copies,
                                 const TThermalPrinterOptions& options);
// Renders the picture into the raster the options call for, then builds the pieces (declared
// with the families).

// The whole script in one string.
std::string BuildEZScript(const MonoBitmap& raster, int32_t copies,
                          const TThermalPrinterOptions& options);
std::string BuildEZScript(const Picture& picture, int32_t copies,
                          const TThermalPrinterOptions& options);

}  // namespace corvantile
