#include "core/formats/Bmp.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/formats/Fit.h"
#include "core/formats/Gdi.h"
#include "core/formats/LittleEndian.h"

namespace corvantile {
namespace {

using formats::Fit;

constexpr std::string_view kBmpFormat = "a Windows bitmap";

// BITMAPFILEHEADER: the type, the file size, two reserved words and the offset of the rows.
constexpr std::string_view kFileType = "BM";
constexpr uint32_t kFileHeaderSize = 14;

constexpr uint16_t kBitCount = 8;
// A full table of 256 colours: readers that guess a greyscale image from a short table would
// misread the two indices.
constexpr uint32_t kTableColors = 256;
constexpr uint32_t kUsedColors = 2;
constexpr uint32_t kRowsOffset =
    kFileHeaderSize + formats::kBitmapInfoHeaderSize + kTableColors * formats::kRgbQuadSize;

}  // namespace

std::string EncodeBmp8(const MonoBitmap& image) {
  const size_t stride = ((static_cast<size_t>(image.width()) + 3) / 4) * 4;
  const size_t bits = stride * static_cast<size_t>(image.height());
  LittleEndianWriter b;
  b.raw(kFileType);
  b.u32(Fit<uint32_t>(kRowsOffset + bits, "file size", kBmpFormat));
  b.u16(0);
  b.u16(0);
  b.u32(kRowsOffset);
  formats::WriteBitmapInfoHeader(
      b, formats::BitmapInfoHeader{.width = image.width(),
                                   .height = image.height(),  // bottom-up
                                   .bitCount = kBitCount,
                                   .sizeImage = Fit<uint32_t>(bits, "image size", kBmpFormat),
                                   .colorsUsed = kTableColors,
                                   .colorsImportant = kUsedColors});
  b.u32(formats::kRgbQuadBlack);  // 0
  b.u32(formats::kRgbQuadWhite);  // 1
  b.zeros((kTableColors - kUsedColors) * formats::kRgbQuadSize);
  std::string row(stride, '\0');
  for (int32_t y = image.height() - 1; y >= 0; --y) {
    for (int32_t x = 0; x < image.width(); ++x)
      row[x] = image.black(x, y) ? 0 : 1;
    b.raw(row);
  }
  return b.take();
}

}  // namespace corvantile
