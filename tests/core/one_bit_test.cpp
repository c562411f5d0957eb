// The one-bit reductions against their per-pixel definitions, across row widths that end inside
// and on the groups the reducer packs at once.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/graphics/Render.h"

namespace corvantile {
namespace {

// These rasters are checked against each other here; a build that logs rasters for comparing
// renderers (CORVANTILE_RASTER_LOG) logs the rest of the suite only.
class OneBit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* path = std::getenv("CORVANTILE_RASTER_LOG")) logPath_ = path;
    unsetenv("CORVANTILE_RASTER_LOG");
  }
  void TearDown() override {
    if (logPath_) setenv("CORVANTILE_RASTER_LOG", logPath_->c_str(), 1);
  }

 private:
  std::optional<std::string> logPath_;
};

// Every dot as the definition says, and the bits past the width clear.
void ExpectBits(const MonoBitmap& bits, const QImage& image, bool (*black)(QRgb),
                const char* what) {
  ASSERT_EQ(bits.width(), image.width());
  ASSERT_EQ(bits.height(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(bits.black(x, y), black(image.pixel(x, y)))
          << what << " at " << x << ", " << y << " of " << image.width();
    for (int x = image.width(); x < static_cast<int>(bits.stride()) * 8; ++x)
      ASSERT_FALSE(bits.black(x, y)) << what << " padding at " << x << ", " << y;
  }
}

bool ExactWhiteDefinition(QRgb px) {
  return !(qRed(px) == 255 && qGreen(px) == 255 && qBlue(px) == 255);
}
bool NearestDefinition(QRgb px) {
  return qRed(px) + qGreen(px) + qBlue(px) < 383;
}

TEST_F(OneBit, ReductionsMatchTheirDefinitionsAtEveryWidth) {
  // White in runs (the common case), almost white, both sides of the nearest threshold, black,
  // and white with other alpha bytes, which neither reduction reads.
  const QRgb palette[] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFEFFFF, 0xFFFFFFFE, 0xFF80807F,
                          0xFF807F7F, 0xFF000000, 0x00FFFFFF, 0x7FFFFFFF, 0x00000000, 0xFFFF00FF};
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    for (int width : {1, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 100}) {
      QImage image(width, 5, format);
      uint32_t seed = static_cast<uint32_t>(width) * 2654435761u;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < width; ++x) {
          seed = seed * 1664525u + 1013904223u;
          // Row 0 all one colour, so that whole groups of one kind occur.
          const size_t pick = y == 0 ? static_cast<size_t>(width) : (seed >> 16);
          image.setPixel(x, y, palette[pick % std::size(palette)]);
        }
      ExpectBits(ReduceExactWhite(image), image, ExactWhiteDefinition, "exact white");
      ExpectBits(ReduceNearest(image), image, NearestDefinition, "nearest");
    }
  }
}

TEST_F(OneBit, OtherFormatsAreReducedFromTheirColours) {
  QImage image(19, 2, QImage::Format_RGB888);
  for (int x = 0; x < image.width(); ++x) {
    image.setPixel(x, 0, qRgb(std::min(255, x * 15), 255, 255));  // white at the end only
    image.setPixel(x, 1, qRgb(120 + x, 128, 127));                // nearer white from x = 8 on
  }
  ExpectBits(ReduceExactWhite(image), image, ExactWhiteDefinition, "exact white");
  ExpectBits(ReduceNearest(image), image, NearestDefinition, "nearest");
}

}  // namespace
}  // namespace corvantile
