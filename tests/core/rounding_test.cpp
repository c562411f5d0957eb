#include "core/Rounding.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/Failure.h"

namespace corvantile {
namespace {

TEST(Rounding, HalfToEven) {
  struct Case {
    double in, out;
  } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},    {-0.5, 0},
               {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7.0, -7}};
  for (auto c : cases)
    EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Rounding, MillimetresToDots) {
  EXPECT_EQ(MillimetresToDots(0), 0);
  EXPECT_EQ(MillimetresToDots(1), 8);
  EXPECT_EQ(MillimetresToDots(-3), -24);
  EXPECT_EQ(MillimetresToDots(0.0625), 0);  // half a dot rounds to even
  EXPECT_EQ(MillimetresToDots(0.1875), 2);
  EXPECT_EQ(MillimetresToDots(268435455), 2147483640);
  EXPECT_EQ(MillimetresToDots(-268435456), std::numeric_limits<int32_t>::min());
  EXPECT_THROW(MillimetresToDots(268435456), RangeFailure);
  EXPECT_THROW(MillimetresToDots(-268435457), RangeFailure);
}

TEST(Rounding, DotsToMillimetres) {
  EXPECT_EQ(DotsToMillimetres(4), 0);
  EXPECT_EQ(DotsToMillimetres(12), 2);
  EXPECT_EQ(DotsToMillimetres(20), 2);
  EXPECT_EQ(DotsToMillimetres(240), 30);
  EXPECT_EQ(DotsToMillimetres(std::numeric_limits<int32_t>::max()), 268435456);
}

// Text heights and barcode caption heights both come from this one conversion.
TEST(Rounding, PointsToScreenDots) {
  struct Case {
    double points, dots;
  } cases[] = {{0, 0},
               {1, 1},
               {2, 3},
               {3, 4},
               {8, 11},
               {9, 12},
               {10, 13},
               {11, 15},
               {12, 16},
               {-1, -1},
               {-2, -3},
               {-10, -13},
               {72, 96},
               {1.125, 2},
               {0.375, 0},
               {1.5, 2},
               {1610612735, 2147483647},
               {1610612736, 2147483648.0}};
  for (auto c : cases)
    EXPECT_EQ(PointsToScreenDots(c.points), c.dots) << c.points;
}

}  // namespace
}  // namespace corvantile
