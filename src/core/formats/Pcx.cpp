#include "core/formats/Pcx.h"

#include <array>
#include <cstdint>

#include "core/Failure.h"
#include "core/formats/LittleEndian.h"

namespace corvantile {
namespace {

// Runs of one byte value within a line: a count byte 0xC0 | n (n up to 63) before the value;
// a single value below 0xC0 stands alone.
void EncodeLine(const uint8_t* line, size_t length, std::string& out) {
  size_t i = 0;
  while (i < length) {
    uint8_t value = line[i];
    size_t run = 1;
    while (i + run < length && line[i + run] == value && run < 63)
      ++run;
    if (run > 1 || value >= 0xC0) out.push_back(static_cast<char>(0xC0 | run));
    out.push_back(static_cast<char>(value));
    i += run;
  }
}

}  // namespace

std::string EncodePcx(const MonoBitmap& image) {
  if (image.width() <= 0 || image.height() <= 0 || image.width() > 65535 || image.height() > 65535)
    throw RangeFailure("a PCX image needs 1 to 65535 dots a side, not " +
                       std::to_string(image.width()) + " x " + std::to_string(image.height()));
  const size_t bytesPerLine = ((static_cast<size_t>(image.width()) + 15) / 16) * 2;
  LittleEndianWriter header;
  header.u8(10);  // ZSoft
  header.u8(5);   // version 5
  header.u8(1);   // run-length encoding
  header.u8(1);   // bits per pixel
  header.u16(0);
  header.u16(0);
  header.u16(static_cast<uint16_t>(image.width() - 1));
  header.u16(static_cast<uint16_t>(image.height() - 1));
  header.u16(kPcxResolution);
  header.u16(kPcxResolution);
  // The 16-colour palette: entries 0 and 1 are black and white.
  header.zeros(3);
  header.raw("\xFF\xFF\xFF");
  header.zeros(14 * 3);
  header.u8(0);  // reserved
  header.u8(1);  // planes
  header.u16(static_cast<uint16_t>(bytesPerLine));
  header.u16(1);                      // palette information: colour/monochrome
  header.zeros(128 - header.size());  // the rest of the 128-byte header
  std::string out = header.take();

  std::string line(bytesPerLine, '\0');
  out.reserve(out.size() + bytesPerLine * static_cast<size_t>(image.height()));
  for (int32_t y = 0; y < image.height(); ++y) {
    // Set bits are white: invert the black-is-set rows; the padding past the width stays white.
    std::fill(line.begin(), line.end(), static_cast<char>(0xFF));
    const uint8_t* row = image.row(y);
    for (size_t b = 0; b < image.stride(); ++b)
      line[b] = static_cast<char>(~row[b]);
    int tail = image.width() % 8;
    if (tail != 0) line[image.stride() - 1] |= static_cast<char>(0xFF >> tail);
    EncodeLine(reinterpret_cast<const uint8_t*>(line.data()), bytesPerLine, out);
  }
  return out;
}

}  // namespace corvantile
