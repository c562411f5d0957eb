#include "core/barcode/Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/barcode/BarcodeFailure.h"

namespace corvantile {
namespace {

ModulePattern Pattern(std::string modules, LayoutMarks marks = {}) {
  return ModulePattern{std::move(modules), marks};
}

TEST(StretchPattern, EmptyStaysEmpty) {
  for (bool security : {false, true}) {
    StretchedPattern s = StretchPattern(Pattern("", {.FirstGroupStart = 3}), 100, security);
    EXPECT_TRUE(s.pattern.modules.empty());
    EXPECT_EQ(s.error, erOK);
    EXPECT_EQ(s.pattern.marks.FirstGroupStart, 3);
  }
}

TEST(StretchPattern, SecurityRepeatsEveryModuleEquallyAndScalesTheMarks) {
  const LayoutMarks marks{.FirstGroupStart = 2,
                          .FirstGroupEnd = 4,
                          .SecondGroupStart = 0,
                          .SecondGroupEnd = 9,  // outside the pattern: scaled all the same
                          .AddOnStart = 1,
                          .TrailerPos = 5};
  StretchedPattern s = StretchPattern(Pattern("10 2M", marks), 17, true);
  EXPECT_EQ(s.error, erOK);
  EXPECT_EQ(s.pattern.modules, "111000   222MMM");  // 17 div 5 = 3, the rest stays empty
  EXPECT_EQ(s.pattern.marks, (LayoutMarks{6, 12, 0, 27, 3, 15}));
}

TEST(StretchPattern, SecurityWithoutRoomForOneColumnAModule) {
  StretchedPattern s = StretchPattern(Pattern("10101", {.FirstGroupStart = 2}), 4, true);
  EXPECT_EQ(s.error, erOutOfSecurityBox);
  EXPECT_TRUE(s.pattern.modules.empty());
}

TEST(StretchPattern, WithoutSecurityFillsTheWidthByErrorAccumulation) {
  // 3 modules into 8 columns: d runs -8 → +1 (3 columns), -7 → +2 (3), -6 → 0 (2).
  StretchedPattern s = StretchPattern(Pattern("102"), 8, false);
  EXPECT_EQ(s.error, erOK);
  EXPECT_EQ(s.pattern.modules, "11100022");
  // Equal width is the identity.
  EXPECT_EQ(StretchPattern(Pattern("1020"), 4, false).pattern.modules, "1020");
  // 4 modules into 10: 3, 2, 3, 2.
  EXPECT_EQ(StretchPattern(Pattern("1010"), 10, false).pattern.modules, "1110011100");
}

TEST(StretchPattern, WithoutSecurityMarksMoveToTheColumnWhereTheirModuleBegins) {
  const LayoutMarks marks{.FirstGroupStart = 1,
                          .FirstGroupEnd = 2,
                          .SecondGroupStart = 3,
                          .SecondGroupEnd = 0,  // outside 1..n: stays
                          .AddOnStart = 7,      // outside 1..n: stays
                          .TrailerPos = 3};
  StretchedPattern s = StretchPattern(Pattern("102", marks), 8, false);
  EXPECT_EQ(s.pattern.marks, (LayoutMarks{0, 3, 6, 0, 7, 6}));
}

TEST(StretchPattern, AMovedMarkIsNotMovedAgainWhenTheWalkReachesItsNewValue) {
  // Mark 2 moves to column 4; module 4 is reached later, but the mark stays at 4.
  StretchedPattern s = StretchPattern(Pattern("1010101010", {.FirstGroupStart = 2}), 40, false);
  EXPECT_EQ(s.pattern.modules.size(), 40u);
  EXPECT_EQ(s.pattern.marks.FirstGroupStart, 4);
}

TEST(StretchPattern, Ean13InFourHundredColumns) {
  // 103 modules (8 of text room + 95): with security 3 per module and 309 columns ...
  std::string modules(103, '1');
  const LayoutMarks marks{12, 52, 59, 99, 0, 0};
  StretchedPattern secure = StretchPattern(Pattern(modules, marks), 400, true);
  EXPECT_EQ(secure.pattern.modules.size(), 309u);
  EXPECT_EQ(secure.pattern.marks, (LayoutMarks{36, 156, 177, 297, 0, 0}));
  // ... without it every column is used, modules of 3 or 4 columns.
  std::string alternating;
  for (int i = 0; i < 103; ++i)
    alternating += i % 2 ? '0' : '1';
  StretchedPattern plain = StretchPattern(Pattern(alternating, marks), 400, false);
  ASSERT_EQ(plain.pattern.modules.size(), 400u);
  std::size_t run = 1;
  for (std::size_t i = 1; i <= plain.pattern.modules.size(); ++i) {
    if (i < plain.pattern.modules.size() &&
        plain.pattern.modules[i] == plain.pattern.modules[i - 1]) {
      ++run;
      continue;
    }
    EXPECT_TRUE(run == 3 || run == 4) << "run ending at " << i << " is " << run;
    run = 1;
  }
}

TEST(StretchPattern, NegativeWidthGivesNothingWithoutHanging) {
  EXPECT_TRUE(StretchPattern(Pattern("101"), -5, false).pattern.modules.empty());
  EXPECT_EQ(StretchPattern(Pattern("101"), -5, true).error, erOutOfSecurityBox);
}

TEST(FitRectangle, UprightIsTheBoxAndQuarterTurnsExchangeTheSides) {
  const TBarcodeBox box{100, 50, 500, 210};  // 400 × 160, centre (300, 130)
  for (int angle : {0, 180, -180})
    EXPECT_EQ(FitRectangle(box, angle), box) << angle;
  for (int angle : {90, 270, -90, -270})
    EXPECT_EQ(FitRectangle(box, angle), (TBarcodeBox{220, -70, 380, 330})) << angle;
}

TEST(FitRectangle, OddSidesLoseOnePixelToTheHalving) {
  EXPECT_EQ(FitRectangle({0, 0, 101, 51}, 0), (TBarcodeBox{0, 0, 100, 50}));
  EXPECT_EQ(FitRectangle({0, 0, 101, 51}, 90), (TBarcodeBox{25, -25, 75, 75}));
}

TEST(RotatePoint, QuarterTurnsAreExactAndCounterClockwise) {
  const TBarcodePoint c{300, 130};
  // 90° sends (dx, dy) to (dy, -dx): a point right of the centre goes above it.
  EXPECT_EQ(RotatePoint({310, 130}, c, 90), (TBarcodePoint{300, 120}));
  EXPECT_EQ(RotatePoint({310, 135}, c, 90), (TBarcodePoint{305, 120}));
  EXPECT_EQ(RotatePoint({310, 135}, c, 180), (TBarcodePoint{290, 125}));
  EXPECT_EQ(RotatePoint({310, 135}, c, 270), (TBarcodePoint{295, 140}));
  EXPECT_EQ(RotatePoint({310, 135}, c, -90), (TBarcodePoint{295, 140}));
  EXPECT_EQ(RotatePoint({310, 135}, c, 0), (TBarcodePoint{310, 135}));
  // The corners of the fitted rectangle land on the corners of the box.
  const TBarcodeBox box{100, 50, 500, 210};
  const TBarcodeBox f = FitRectangle(box, 90);
  EXPECT_EQ(RotatePoint({f.Left, f.Top}, c, 90), (TBarcodePoint{100, 210}));
  EXPECT_EQ(RotatePoint({f.Right, f.Bottom}, c, 90), (TBarcodePoint{500, 50}));
}

TEST(RotatePoint, OtherTurnsRoundToTheNearestPoint) {
  const TBarcodePoint c{100, 100};
  // cos 30° = 0.866..., sin 30° = 0.5: (1000, 0) goes to (866.03, -500) about the centre.
  EXPECT_EQ(RotatePoint({1100, 100}, c, 30), (TBarcodePoint{966, -400}));
  EXPECT_EQ(RotatePoint({1100, 100}, c, 30 - 360), (TBarcodePoint{966, -400}));
  EXPECT_EQ(RotatePoint({1100, 100}, c, -30), (TBarcodePoint{966, 600}));
  // Within a few dots of the box a 45° turn lands where the diagonal says.
  EXPECT_EQ(RotatePoint({200, 100}, c, 45), (TBarcodePoint{171, 29}));
}

TEST(RotatePoint, APointTooFarFromTheCentreIsRefusedAtEveryAngle) {
  constexpr int64_t kFar = 9'000'000'000'000'000'001;
  constexpr int64_t kNear = 9'000'000'000'000'000'000;
  for (int angle : {0, 90, 180, 270, -90}) {
    EXPECT_THROW(RotatePoint({kFar, 0}, {0, 0}, angle), BarcodeRangeFailure) << angle;
    EXPECT_THROW(RotatePoint({0, -kFar}, {0, 0}, angle), BarcodeRangeFailure) << angle;
  }
  // Turned by 30°, (d, d) reaches 1.37 d along one axis.
  EXPECT_THROW(RotatePoint({kNear, kNear}, {0, 0}, 30), BarcodeRangeFailure);
  EXPECT_NO_THROW(RotatePoint({kNear / 2, kNear / 2}, {0, 0}, 30));
  for (int angle : {0, 90, 180, 270})
    EXPECT_NO_THROW(RotatePoint({kNear, -kNear}, {0, 0}, angle)) << angle;
  EXPECT_EQ(RotatePoint({kNear, 5}, {0, 0}, 90), (TBarcodePoint{5, -kNear}));
}

TEST(FitRectangle, ASideTooLongIsRefusedAtEveryAngle) {
  constexpr int64_t kFar = 9'000'000'000'000'000'001;
  for (int angle : {0, 90, 180, 270, 30}) {
    EXPECT_THROW(FitRectangle({0, 0, kFar, 10}, angle), BarcodeRangeFailure) << angle;
    EXPECT_THROW(FitRectangle({0, 0, 10, kFar}, angle), BarcodeRangeFailure) << angle;
  }
}

TEST(FitRectangle, OtherTurnsTouchAllFourSides) {
  // A 30° turn of the fitted rectangle reaches the box's edges: its corners turned lie on them.
  const TBarcodeBox box{0, 0, 400, 300};
  const TBarcodeBox f = FitRectangle(box, 30);
  const TBarcodePoint c = BoxCentre(box);
  EXPECT_EQ(BoxCentre(f), c);
  const TBarcodePoint corners[] = {
      RotatePoint({f.Left, f.Top}, c, 30), RotatePoint({f.Right, f.Top}, c, 30),
      RotatePoint({f.Right, f.Bottom}, c, 30), RotatePoint({f.Left, f.Bottom}, c, 30)};
  int64_t left = corners[0].X, right = left, top = corners[0].Y, bottom = top;
  for (const TBarcodePoint& p : corners) {
    left = std::min(left, p.X), right = std::max(right, p.X);
    top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
  }
  EXPECT_NEAR(static_cast<double>(left), 0, 2);
  EXPECT_NEAR(static_cast<double>(right), 400, 2);
  EXPECT_NEAR(static_cast<double>(top), 0, 2);
  EXPECT_NEAR(static_cast<double>(bottom), 300, 2);
}

TEST(QuarterTurnAngle, TruncatesToQuarterTurnsKeepingTheSign) {
  const std::pair<int, int> cases[] = {{0, 0},     {89, 0},     {90, 90},  {100, 90},
                                       {359, 270}, {360, 0},    {450, 90}, {-45, 0},
                                       {-90, -90}, {-450, -90}, {-720, 0}};
  for (const auto& [degrees, angle] : cases)
    EXPECT_EQ(QuarterTurnAngle(degrees), angle) << degrees;
}

TEST(ModuleGrids, TheLargestWholeDotModuleWithTheQuietZoneCentred) {
  struct Case {
    TBarcodeBox frame;
    int64_t cols, rows, quiet;
    bool square;
    ModuleGridLayout layout;
  };
  const Case cases[] = {
      // 21 + 8 modules in 100 dots: 3 dots a module, the 63 of the symbol centred
      {{0, 0, 100, 100}, 21, 21, 4, true, {18, 18, 3, 3}},
      {{10, 20, 110, 60}, 21, 21, 4, true, {10 + 39, 20 + 9, 1, 1}},    // the height decides
      {{110, 120, 10, 20}, 21, 21, 4, true, {10 + 18, 20 + 18, 3, 3}},  // corners exchanged
      {{0, 0, 28, 28}, 21, 21, 4, true, {}},                            // one dot too few
      {{0, 0, 29, 29}, 21, 21, 4, true, {4, 4, 1, 1}},
      {{0, 0, 50, 50}, 0, 21, 4, true, {}},  // no modules
      {{0, 0, 50, 50}, 21, 21, -1, true, {}},
      // Rows: the module width by the width, the rows as tall as the height then allows
      {{0, 0, 200, 100}, 90, 5, 2, false, {10, 5, 2, 18}},
      // 2-dot modules would leave 1-dot rows: 1-dot modules and 2-dot rows instead
      {{0, 0, 200, 14}, 90, 5, 2, false, {55, 2, 1, 2}},
      {{0, 0, 200, 8}, 90, 5, 2, false, {}},
  };
  for (const Case& c : cases) {
    const ModuleGridLayout got = c.square ? FitSquareModules(c.frame, c.cols, c.rows, c.quiet)
                                          : FitRowModules(c.frame, c.cols, c.rows, c.quiet);
    EXPECT_EQ(got, c.layout) << c.cols << "x" << c.rows << " in " << c.frame.Left << ","
                             << c.frame.Top << "," << c.frame.Right << "," << c.frame.Bottom;
    EXPECT_EQ(got.fits(), c.layout.moduleWidth > 0);
  }
}

}  // namespace
}  // namespace corvantile
