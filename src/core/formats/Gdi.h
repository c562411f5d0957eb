// What the bitmap and the two metafile writers share: the device-independent bitmap header, and
// the graphics values the enhanced and the Windows metafile take from one set of enumerations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Rounding.h"
#include "core/formats/LittleEndian.h"
#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"

namespace corvantile::formats {

// Both metafiles take one dot for one pixel of a screen of this resolution.
using corvantile::kScreenDpi;

// ---------------------------------------------------------------- device-independent bitmaps
inline constexpr uint32_t kBitmapInfoHeaderSize = 40;  // BITMAPINFOHEADER
inline constexpr uint16_t kBitmapPlanes = 1;
inline constexpr uint32_t BI_RGB = 0;
inline constexpr int32_t kDotsPerMetre = 8000;  // 8 dots per millimetre
// Colour table entries (RGBQUAD: blue, green, red, reserved) as one little-endian number.
inline constexpr uint32_t kRgbQuadSize = 4;
inline constexpr uint32_t kRgbQuadBlack = 0x00000000;
inline constexpr uint32_t kRgbQuadWhite = 0x00FFFFFF;

// A BITMAPINFOHEADER of uncompressed rows, bottom-up.
struct BitmapInfoHeader {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 0;
  uint32_t sizeImage = 0;
  uint32_t colorsUsed = 0;
  uint32_t colorsImportant = 0;
};
void WriteBitmapInfoHeader(LittleEndianWriter& b, const BitmapInfoHeader& header);

// A one-bit bitmap in a metafile record: the header and its two colours.
inline constexpr uint32_t kMonoBitmapInfoSize = kBitmapInfoHeaderSize + 2 * kRgbQuadSize;
// The header with the colour table 0 white, 1 black; the format names the file in a RangeFailure.
void WriteMonoBitmapInfo(LittleEndianWriter& b, const MonoBitmap& image, size_t bitsSize,
                         std::string_view format);
// The rows of a device-independent bitmap: bottom-up, padded to 4 bytes; a set bit is colour 1.
std::string DibBits(const MonoBitmap& image);

// ---------------------------------------------------------------- metafile objects and states
// COLORREF: red, green, blue, 0.
inline uint32_t ColorRef(Color c) {
  return c.r | (c.g << 8) | (c.b << 16);
}

inline constexpr uint16_t TRANSPARENT = 1;  // background mode
// Text alignment: TA_BASELINE with TA_LEFT and TA_NOUPDATECP, which are 0.
inline constexpr uint16_t TA_BASELINE = 0x0018;

inline constexpr uint16_t PS_SOLID = 0;
inline constexpr uint16_t PS_NULL = 5;

inline constexpr uint16_t BS_SOLID = 0;
inline constexpr uint16_t BS_NULL = 1;
inline constexpr uint16_t BS_HATCHED = 2;
inline constexpr uint16_t HS_DIAGCROSS = 5;
uint16_t HatchCode(record::HatchStyle style);

inline constexpr uint16_t ETO_CLIPPED = 0x0004;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;  // ternary raster operation
inline constexpr uint32_t DIB_RGB_COLORS = 0;
// The argument of RESTOREDC: the state saved last.
inline constexpr int16_t kRestoreLatest = -1;

// LOGFONT
inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;
inline constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
inline constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr uint8_t NONANTIALIASED_QUALITY = 3;
inline constexpr uint8_t DEFAULT_PITCH = 0;  // and FF_DONTCARE
inline constexpr size_t LF_FACESIZE = 32;    // characters of the face name with its terminator

// A font's numbers before they meet the field widths of a format.
struct FontFields {
  int64_t height, weight;
  double escapement;  // tenths of a degree
  uint8_t italic, underline, strikeOut, charSet;
};
FontFields Fields(const FontSpec& font, double angle);

}  // namespace corvantile::formats
