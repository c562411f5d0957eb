#include "core/formats/Gdi.h"

#include <cmath>
#include <cstring>

#include "core/formats/Fit.h"

namespace corvantile::formats {

void WriteBitmapInfoHeader(LittleEndianWriter& b, const BitmapInfoHeader& header) {
  b.u32(kBitmapInfoHeaderSize);
  b.i32(header.width);
  b.i32(header.height);
  b.u16(kBitmapPlanes);
  b.u16(header.bitCount);
  b.u32(BI_RGB);
  b.u32(header.sizeImage);
  b.i32(kDotsPerMetre);
  b.i32(kDotsPerMetre);
  b.u32(header.colorsUsed);
  b.u32(header.colorsImportant);
}

void WriteMonoBitmapInfo(LittleEndianWriter& b, const MonoBitmap& image, size_t bitsSize,
                         std::string_view format) {
  WriteBitmapInfoHeader(
      b, BitmapInfoHeader{.width = image.width(),
                          .height = image.height(),
                          .bitCount = 1,
                          .sizeImage = Fit<uint32_t>(bitsSize, "bitmap size", format),
                          .colorsUsed = 2,
                          .colorsImportant = 2});
  b.u32(kRgbQuadWhite);
  b.u32(kRgbQuadBlack);
}

std::string DibBits(const MonoBitmap& image) {
  size_t stride = ((static_cast<size_t>(image.width()) + 31) / 32) * 4;
  std::string bits(stride * static_cast<size_t>(image.height()), '\0');
  for (int32_t y = 0; y < image.height(); ++y)
    std::memcpy(bits.data() + stride * static_cast<size_t>(image.height() - 1 - y), image.row(y),
                image.stride());
  return bits;
}

uint16_t HatchCode(record::HatchStyle style) {
  switch (style) {
    case record::HatchStyle::DiagCross:
      return HS_DIAGCROSS;
  }
  return HS_DIAGCROSS;
}

FontFields Fields(const FontSpec& f, double angle) {
  return FontFields{-static_cast<int64_t>(f.height),
                    f.bold ? FW_BOLD : FW_NORMAL,
                    std::round(angle * 10),
                    f.italic,
                    f.underline,
                    f.strikeOut,
                    f.charSet};
}

}  // namespace corvantile::formats
