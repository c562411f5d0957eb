/*
 * Converts between IPP's settings and the library's, and makes label bitmaps and the scripts that
 * print them. A page reaches LabelScript as a MonoBitmap, filled either row by row through
 * PageBits or in one go by PlaceImage. LabelScript then records it as a drawing step in a picture
 * and lets the family's builder write the script. No state is kept between calls.
 */
#include "LabelPages.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/graphics/Canvas.h"
#include "core/label/LabelPicture.h"

namespace corvantile::printerapp {

// The match is exact, and the pointer leads into the constant table, so it stays valid and is not
// to be freed.
const LabelDriver* FindLabelDriver(std::string_view name) {
  auto row = std::ranges::find(kLabelDrivers, name, &LabelDriver::name);
  return row == std::ranges::end(kLabelDrivers) ? nullptr : &*row;
}

const PrinterFamily& FamilyOf(const LabelDriver& driver) {
  return PrinterFamilyNamed(driver.familyName);
}

int32_t DarknessPercent(int32_t level) {
  return static_cast<int32_t>(std::lround(level * 100.0 / kDarknessRange.high));
}

// The sum is clamped before scaling, so a job's delta cannot leave the level range. With levels
// 0-7, level 4 is announced as 57 percent, and 57 with no delta comes back as 3.99, rounded to 4.
int32_t DarknessLevel(int32_t configuredPercent, int32_t jobDelta) {
  int32_t percent = std::clamp(configuredPercent + jobDelta, 0, 100);
  return static_cast<int32_t>(std::lround(percent * kDarknessRange.high / 100.0));
}

int32_t SpeedLevel(int32_t ippSpeed) {
  // The nearer of the two speeds; no speed asked for is the library's default.
  if (ippSpeed <= 0) return kPrintSpeedRange.fallback;
  // Comparing doubles avoids halving the sum: the midpoint is 6350, so 6349 gives speed 1 and 6350
  // gives 2.
  return ippSpeed * 2 < kSpeedOf[1] + kSpeedOf[2] ? 1 : 2;
}

void PageBits::SetRow(int32_t y, const uint8_t* row, size_t bytes) {
  if (y < 0 || y >= bits_.height()) return;
  // A short row leaves the line's remaining bytes as they were; a long one is cut at the stride.
  std::memcpy(bits_.row(y), row, std::min(bytes, bits_.stride()));
  // Bits beyond the page's width stay white.
  if (int32_t rest = bits_.width() % 8; rest != 0)
    bits_.row(y)[bits_.stride() - 1] &= static_cast<uint8_t>(0xFF00 >> rest);
}

Thresholds BiLevelThresholds() {
  // Ink must exceed 127: grey 127 (ink 128) prints, grey 128 (ink 127) stays white.
  Thresholds half;
  for (auto& row : half)
    row.fill(127);
  return half;
}

Thresholds PhotoThresholds() {
  // The recursive Bayer matrix: bit-interleaving of x and x XOR y, most significant pair from
  // the lowest bits, scaled to 0-255.
  Thresholds bayer;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int value = 0;
      // Each bit of x and y adds two bits, the lowest first and so the most significant. For x =
      // 1, y = 0 the first pair is 3, which three more shifts make 192; x = 0, y = 1 gives 128.
      for (int bit = 0; bit < 4; ++bit)
        value = (value << 2) | ((((x ^ y) >> bit) & 1) << 1) | ((x >> bit) & 1);
      bayer[y][x] = static_cast<uint8_t>(value);
    }
  return bayer;
}

MonoBitmap PlaceImage(const QImage& image, int32_t labelWidthDots, int32_t labelHeightDots,
                      int quarterTurns, Scaling scaling, const Thresholds& thresholds) {
  QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  // Qt's positive angles turn clockwise, hence the minus. The turn comes before measuring because
  // an odd number of turns swaps width and height; -1 is normalised to 3.
  if (int turns = ((quarterTurns % 4) + 4) % 4; turns != 0)
    grey = grey.transformed(QTransform().rotate(-90.0 * turns));
  const double width = grey.width(), height = grey.height();
  const bool fits = width <= labelWidthDots && height <= labelHeightDots;
  double scale = 1.0;
  // For a 1600 x 1200 image on 800 x 1200 dots, fit is 0.5 and leaves bands above and below, while
  // fill is 1 and loses the sides.
  const double fit = std::min(labelWidthDots / width, labelHeightDots / height);
  const double fill = std::max(labelWidthDots / width, labelHeightDots / height);
  switch (scaling) {
    case Scaling::Auto:
    case Scaling::AutoFit:
      scale = fits ? 1.0 : fit;
      break;
    case Scaling::Fit:
      scale = fit;
      break;
    case Scaling::Fill:
      scale = fill;
      break;
    case Scaling::None:
      break;
  }
  if (scale != 1.0) {
    // At least one dot a side, since a very thin image could otherwise round to nothing.
    QSize size(std::max(1, static_cast<int>(std::lround(width * scale))),
               std::max(1, static_cast<int>(std::lround(height * scale))));
    grey = grey.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Centred; what lies beyond the label is cut off.
  const int left = (labelWidthDots - grey.width()) / 2;
  const int top = (labelHeightDots - grey.height()) / 2;
  MonoBitmap label(labelWidthDots, labelHeightDots);
  // A negative offset starts inside the image: with left = -400, label column 0 reads image column
  // 400. Thresholds follow label coordinates, so the dither pattern does not depend on where the
  // image lies.
  for (int y = std::max(0, top); y < std::min(labelHeightDots, top + grey.height()); ++y) {
    const uchar* row = grey.constScanLine(y - top);
    const auto& threshold = thresholds[static_cast<size_t>(y & 15)];
    for (int x = std::max(0, left); x < std::min(labelWidthDots, left + grey.width()); ++x)
      if (255 - row[x - left] > threshold[static_cast<size_t>(x & 15)]) label.setBlack(x, y);
  }
  return label;
}

int32_t WholeMillimetres(int32_t hundredths) {
  return (hundredths + 50) / 100;
}

PageScript LabelScript(const MonoBitmap& page, int32_t copies,
                       const TThermalPrinterOptions& options) {
  const PrinterFamily& family = PrinterFamilyNamed(options.PrinterType);
  // A widest label of 0 means the family sets no limit. A refusal leaves the pieces empty, so
  // callers must look at it first.
  if (family.widestLabelMm != 0 && options.LabelWidth > family.widestLabelMm)
    return {.refusal = std::string(family.tooWide)};
  // The page drawn at true size on a label of the medium's size, as DrawImage draws a bitmap
  // of one pixel a dot.
  Picture picture;
  BeginLabelPicture(picture, options.LabelWidth, options.LabelHeight);
  auto image = std::make_shared<const MonoBitmap>(page);
  Rect target{0, 0, page.width(), page.height()};
  // The step refers to the local target and image, which is sound because build runs before this
  // function returns.
  AppendStep(picture, [&](Canvas& canvas) { canvas.bitmap(target, image); });
  return {.pieces = family.build(picture, copies, options)};
}

}  // namespace corvantile::printerapp
