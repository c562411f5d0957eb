#include <gtest/gtest.h>

#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::BlackCount;
using testing::IsBlack;
using testing::Render;
using testing::TestLabel;

// Rows of column x that are black.
int BlackRowsInColumn(const QImage& image, int x) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    n += IsBlack(image, x, y);
  return n;
}

TEST(Shapes, DefaultLabelIsWhite240x160) {
  TestLabel label;
  QImage image = Render(label);
  EXPECT_EQ(image.size(), QSize(240, 160));
  EXPECT_EQ(BlackCount(image), 0);
}

TEST(Shapes, LineWidthIsTheLineSizeInDots) {
  struct Case {
    int32_t lineSize;
    int rows;
  } cases[] = {{16, 16}, {8, 8}, {3, 3}, {1, 1}, {0, 1}, {-3, 1}};
  for (auto c : cases) {
    TestLabel label;
    label.DrawLine({2, 10, 28, 10, c.lineSize});
    QImage image = Render(label);
    EXPECT_EQ(BlackRowsInColumn(image, 120), c.rows) << "LineSize " << c.lineSize;
    EXPECT_TRUE(IsBlack(image, 120, 80)) << "LineSize " << c.lineSize;
  }
}

TEST(Shapes, RectangleOverAFilledAreaLeavesTheInteriorAsItWas) {
  TestLabel label;
  label.DrawLine({0, 10, 30, 10, 64});  // a black band over rows 48..111
  QImage band = Render(label);
  ASSERT_TRUE(IsBlack(band, 120, 60));
  label.DrawRectangle({5, 5, 25, 15, 2});
  QImage image = Render(label);
  EXPECT_TRUE(IsBlack(image, 120, 60));  // interior, inside the band: still black
  EXPECT_TRUE(IsBlack(image, 120, 100));
  EXPECT_FALSE(IsBlack(image, 120, 45));  // interior, above the band: still white
  EXPECT_TRUE(IsBlack(image, 120, 40));   // top edge at y = 40
  EXPECT_TRUE(IsBlack(image, 40, 44));    // left edge at x = 40
  EXPECT_FALSE(IsBlack(image, 44, 44));
}

TEST(Shapes, OneDotRectangleOutline) {
  TestLabel label;
  label.DrawRectangle({1, 1, 3, 3, 1});
  QImage image = Render(label);
  // Dots 8..23 in both directions; right and bottom are exclusive.
  for (int i = 8; i <= 23; ++i) {
    EXPECT_TRUE(IsBlack(image, i, 8)) << i;
    EXPECT_TRUE(IsBlack(image, i, 23)) << i;
    EXPECT_TRUE(IsBlack(image, 8, i)) << i;
    EXPECT_TRUE(IsBlack(image, 23, i)) << i;
  }
  EXPECT_FALSE(IsBlack(image, 24, 12));
  EXPECT_FALSE(IsBlack(image, 12, 24));
  EXPECT_FALSE(IsBlack(image, 7, 12));
  EXPECT_EQ(BlackCount(image), 4 * 15);
}

TEST(Shapes, UnorderedCornersDrawTheSameShape) {
  struct Draw {
    void (LabelSession::*op)(const ShapeArgs&);
  } ops[] = {{&LabelSession::DrawRectangle}, {&LabelSession::DrawEllipse}};
  for (auto d : ops) {
    TestLabel a, b;
    (a.*d.op)({4, 3, 20, 15, 2});
    (b.*d.op)({20, 15, 4, 3, 2});
    QImage ia = Render(a);
    EXPECT_GT(BlackCount(ia), 0);
    EXPECT_EQ(ia, Render(b));
  }
  TestLabel c, d;
  c.DrawLine({3, 3, 25, 17, 4});
  d.DrawLine({25, 17, 3, 3, 4});
  EXPECT_EQ(Render(c), Render(d));
}

TEST(Shapes, EllipseIsHollowAndInscribed) {
  TestLabel label;
  label.DrawLine({0, 10, 30, 10, 16});
  label.DrawEllipse({5, 2, 25, 18, 2});
  QImage image = Render(label);
  EXPECT_TRUE(IsBlack(image, 120, 80));   // the earlier line shows through the interior
  EXPECT_FALSE(IsBlack(image, 120, 40));  // interior above the line: white
  EXPECT_TRUE(IsBlack(image, 120, 16));   // top of the outline
  EXPECT_TRUE(IsBlack(image, 120, 143));  // bottom of the outline
  EXPECT_FALSE(IsBlack(image, 120, 10));  // outside
  EXPECT_FALSE(IsBlack(image, 44, 20));   // the box's corner stays white
}

TEST(Shapes, CoordinatesOutsideTheLabelAreClipped) {
  TestLabel label;
  label.DrawLine({-10, 5, 50, 5, 8});
  label.DrawRectangle({-5, -5, 100, 100, 4});
  label.DrawEllipse({-1000, -1000, 1000, 1000, 1});
  QImage image = Render(label);
  EXPECT_EQ(image.size(), QSize(240, 160));
  EXPECT_TRUE(IsBlack(image, 0, 40));
  EXPECT_TRUE(IsBlack(image, 239, 40));
  EXPECT_FALSE(IsBlack(image, 120, 100));
}

TEST(Shapes, LaterElementsCoverEarlierOnes) {
  TestLabel label;
  label.DrawRectangle({2, 2, 10, 10, 1});
  label.DrawRectangle({20, 2, 28, 10, 1});
  label.DrawLine({0, 18, 30, 18, 2});
  QImage image = Render(label);
  EXPECT_TRUE(IsBlack(image, 16, 30));
  EXPECT_TRUE(IsBlack(image, 160, 30));
  EXPECT_TRUE(IsBlack(image, 100, 144));
  EXPECT_EQ(label.LabelPicture().recordCount(), 4u);
}

}  // namespace
}  // namespace corvantile
