/*
 * Checks rendering and the one-bit reductions on small examples worked out by hand. Pictures are
 * built by appending records, then rendered and read dot by dot. The other tests cover sharing
 * between copies, the release of long record chains and the limit on bitmap size.
 */
#include "core/graphics/Render.h"

#include <gtest/gtest.h>

#include <QImage>

#include "core/Failure.h"
#include "core/label/LabelPicture.h"

namespace corvantile {
namespace {

TEST(Reduction, ExactWhiteAndNearest) {
  QImage image(4, 1, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(255, 255, 255));
  image.setPixel(1, 0, qRgb(254, 255, 255));  // almost white
  image.setPixel(2, 0, qRgb(128, 128, 127));  // sum 383: nearer white
  image.setPixel(3, 0, qRgb(128, 127, 127));  // sum 382: nearer black
  MonoBitmap exact = ReduceExactWhite(image);
  EXPECT_FALSE(exact.black(0, 0));
  EXPECT_TRUE(exact.black(1, 0));
  EXPECT_TRUE(exact.black(2, 0));
  EXPECT_TRUE(exact.black(3, 0));
  MonoBitmap nearest = ReduceNearest(image);
  EXPECT_FALSE(nearest.black(0, 0));
  EXPECT_FALSE(nearest.black(1, 0));
  EXPECT_FALSE(nearest.black(2, 0));
  EXPECT_TRUE(nearest.black(3, 0));
  EXPECT_EQ(nearest.stride(), 1u);
  // 0x80 >> 3 = 0x10.
  EXPECT_EQ(nearest.row(0)[0], 0x10);  // bit for x = 3, most significant first
}

TEST(Picture, CopiesShareAndAppendingLeavesTheOriginal) {
  Picture a;
  BeginLabelPicture(a, 30, 20);
  Picture b = a;
  DrawLineShape(b, {0, 10, 30, 10, 16});
  EXPECT_EQ(a.recordCount(), 1u);
  EXPECT_EQ(b.recordCount(), 2u);
  // The line lies at y = 10 in label units of eight dots, hence dot row 80. The single record of a
  // is the one BeginLabelPicture adds.
  EXPECT_EQ(RenderPicture(a).pixel(10, 80), qRgb(255, 255, 255));
  EXPECT_EQ(RenderPicture(b).pixel(10, 80), qRgb(0, 0, 0));
}

TEST(Picture, LongChainsDestroyWithoutDeepRecursion) {
  auto picture = std::make_unique<Picture>(8, 8);
  for (int i = 0; i < 300000; ++i)
    *picture = picture->appended({record::FillRect{{0, 0, 1, 1}, kBlack}});
  EXPECT_EQ(picture->recordCount(), 300000u);
  picture.reset();  // would overflow the stack if nodes were released recursively
}

TEST(Render, HugeBitmapsAreRefusedBeforeAllocation) {
  EXPECT_NO_THROW(CheckBitmapSize(16384, 16384));
  EXPECT_THROW(CheckBitmapSize(16384, 16385), ResourceFailure);
  // In 32 bits this product would wrap round to 64 and seem small, so the check needs wider
  // arithmetic.
  EXPECT_THROW(CheckBitmapSize(2147483640, 2147483640), ResourceFailure);
  EXPECT_THROW(CheckBitmapSize(-1, 10), ResourceFailure);
  Picture huge;
  BeginLabelPicture(huge, 268435455, 268435455);
  // 268435455 * 8, just seven below the largest int32_t.
  EXPECT_EQ(huge.width(), 2147483640);
  EXPECT_THROW(RenderPicture(huge), ResourceFailure);
}

TEST(Render, EmptyPictureRendersNothing) {
  EXPECT_TRUE(RenderPicture(Picture()).isNull());
}

}  // namespace
}  // namespace corvantile
