#include "core/barcode/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <utility>

#include "core/barcode/BarcodeFailure.h"

namespace corvantile {
namespace {

int64_t Checked(int64_t v) {
  if (v > kMaxLayoutCoordinate || v < -kMaxLayoutCoordinate) LayoutCoordinateOutOfRange();
  return v;
}

// Nearest integer, halves to the even one. Other turns than quarter turns stay in long double:
// double rounds differently for many boxes and angles.
int64_t RoundEven(long double x) {
  if (!std::isfinite(x) || std::fabs(x) > static_cast<long double>(kMaxLayoutCoordinate))
    LayoutCoordinateOutOfRange();
  return static_cast<int64_t>(std::nearbyint(x));
}

// 0 to 3 for the quarter turns, -1 for any other angle.
int QuarterTurns(int angleDegrees) {
  const int turn = ((angleDegrees % 360) + 360) % 360;
  return turn % 90 == 0 ? turn / 90 : -1;
}

// cos and sin of a whole number of degrees that is no quarter turn.
std::pair<long double, long double> CosSin(int angleDegrees) {
  const long double theta = angleDegrees * 2 * std::numbers::pi_v<long double> / 360;
  return {std::cos(theta), std::sin(theta)};
}

void ScaleMark(int& mark, int factor) {
  mark *= factor;
}

}  // namespace

int QuarterTurnAngle(int degrees) {
  return degrees / 90 * 90 % 360;
}

TBarcodePoint BoxCentre(const TBarcodeBox& box) {
  return {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
}

TBarcodeBox FitRectangle(const TBarcodeBox& box, int angleDegrees) {
  const TBarcodePoint c = BoxCentre(box);
  const int quarters = QuarterTurns(angleDegrees);
  if (quarters >= 0) {
    // Whole numbers throughout: the box itself, or with its sides exchanged.
    const int64_t w = Checked(box.Right - box.Left);
    const int64_t h = Checked(box.Bottom - box.Top);
    const int64_t halfE = (quarters % 2 ? std::abs(h) : std::abs(w)) / 2;
    const int64_t halfG = (quarters % 2 ? std::abs(w) : std::abs(h)) / 2;
    return {c.X - halfE, c.Y - halfG, c.X + halfE, c.Y + halfG};
  }
  const long double w = static_cast<long double>(box.Right - box.Left);
  const long double h = static_cast<long double>(box.Bottom - box.Top);
  long double e = w;
  long double g = h;
  const long double t = std::tan(angleDegrees * 2 * std::numbers::pi_v<long double> / 360);
  const long double denominator = 1 - t * t;
  if (denominator != 0) {  // 45° turns have no such rectangle: keep the box
    const long double cw = (w - h * t) / denominator;
    const long double a = t * cw;
    e = std::sqrt(a * a + cw * cw);
    g = std::sqrt((h - a) * (h - a) + (w - cw) * (w - cw));
  }
  const int64_t halfE = RoundEven(e) / 2;
  const int64_t halfG = RoundEven(g) / 2;
  return {c.X - halfE, c.Y - halfG, c.X + halfE, c.Y + halfG};
}

void LayoutCoordinateOutOfRange() {
  throw BarcodeRangeFailure("barcode coordinate out of range");
}

TBarcodePoint RotatePointTurned(TBarcodePoint point, TBarcodePoint centre, int angleDegrees) {
  const int64_t dx = point.X - centre.X;
  const int64_t dy = point.Y - centre.Y;
  switch (QuarterTurns(angleDegrees)) {
    case 0:
      return {centre.X + Checked(dx), centre.Y + Checked(dy)};
    case 1:
      return {centre.X + Checked(dy), centre.Y - Checked(dx)};
    case 2:
      return {centre.X - Checked(dx), centre.Y - Checked(dy)};
    case 3:
      return {centre.X - Checked(dy), centre.Y + Checked(dx)};
    default: {
      const auto [cs, sn] = CosSin(angleDegrees);
      const long double x = static_cast<long double>(dx), y = static_cast<long double>(dy);
      return {centre.X + RoundEven(cs * x + sn * y), centre.Y + RoundEven(-sn * x + cs * y)};
    }
  }
}

int64_t WholeModuleDots(int64_t modules, int64_t width) {
  const int64_t k = width / modules;
  if (k <= 0) return 0;
  if (k > std::numeric_limits<int>::max() / modules)
    throw BarcodeRangeFailure("barcode width out of range");
  return k;
}

StretchedPattern StretchPattern(const ModulePattern& pattern, int64_t width, bool security) {
  StretchedPattern result;
  result.pattern.marks = pattern.marks;
  const std::string& modules = pattern.modules;
  if (modules.empty()) return result;
  const int64_t n = static_cast<int64_t>(modules.size());
  LayoutMarks& marks = result.pattern.marks;
  if (security) {
    const int64_t k = WholeModuleDots(n, width);
    if (k == 0) {
      result.error = erOutOfSecurityBox;
      return result;
    }
    std::string& out = result.pattern.modules;
    out.reserve(static_cast<std::size_t>(k * n));
    for (char module : modules)
      out.append(static_cast<std::size_t>(k), module);
    const int factor = static_cast<int>(k);
    for (int* mark : {&marks.FirstGroupStart, &marks.FirstGroupEnd, &marks.SecondGroupStart,
                      &marks.SecondGroupEnd, &marks.AddOnStart, &marks.TrailerPos})
      ScaleMark(*mark, factor);
    return result;
  }
  if (width > std::numeric_limits<int>::max())
    throw BarcodeRangeFailure("barcode width out of range");
  std::string& out = result.pattern.modules;
  if (width > 0) out.reserve(static_cast<std::size_t>(width));
  // Marks are compared with the original positions, so they are looked up there.
  const LayoutMarks original = pattern.marks;
  const std::pair<int LayoutMarks::*, int> lookups[] = {
      {&LayoutMarks::FirstGroupStart, original.FirstGroupStart},
      {&LayoutMarks::FirstGroupEnd, original.FirstGroupEnd},
      {&LayoutMarks::SecondGroupStart, original.SecondGroupStart},
      {&LayoutMarks::SecondGroupEnd, original.SecondGroupEnd},
      {&LayoutMarks::AddOnStart, original.AddOnStart},
      {&LayoutMarks::TrailerPos, original.TrailerPos}};
  int64_t d = 0;
  for (int64_t i = 1; i <= n; ++i) {
    for (const auto& [member, position] : lookups)
      if (position == i) marks.*member = static_cast<int>(out.size());
    d -= width;
    while (d < 0) {
      out.push_back(modules[static_cast<std::size_t>(i - 1)]);
      d += n;
    }
  }
  return result;
}

namespace {

// The symbol of the given dots centred in the frame's span from `low` over `span` dots.
int64_t Centred(int64_t low, int64_t span, int64_t dots) {
  return low + (span - dots) / 2;
}

ModuleGridLayout Placed(const TBarcodeBox& frame, int64_t cols, int64_t rows, int64_t width,
                        int64_t height) {
  ModuleGridLayout layout;
  layout.moduleWidth = width;
  layout.rowHeight = height;
  layout.left =
      Centred(std::min(frame.Left, frame.Right), std::abs(frame.Right - frame.Left), cols * width);
  layout.top =
      Centred(std::min(frame.Top, frame.Bottom), std::abs(frame.Bottom - frame.Top), rows * height);
  return layout;
}

// Modules across a span with the quiet zone on both sides; nothing fits a symbol without modules
// or a negative quiet zone.
int64_t Across(int64_t modules, int64_t quiet) {
  if (modules <= 0 || quiet < 0 || quiet > kMaxLayoutCoordinate / 4 ||
      modules > kMaxLayoutCoordinate / 4)
    return 0;
  return modules + 2 * quiet;
}

// The largest whole-dot module for which cols x rows modules, each row `rowModules` modules
// tall, and `quiet` modules on every side fit the frame; 0 when not even one dot does.
int64_t LargestModule(const TBarcodeBox& frame, int64_t cols, int64_t rows, int64_t quiet,
                      int64_t rowModules = 1) {
  const int64_t across = Across(cols, quiet),
                down = rows > kMaxLayoutCoordinate / 4 ? 0 : Across(rows * rowModules, quiet);
  if (across == 0 || down == 0) return 0;
  const int64_t w = Checked(std::abs(Checked(frame.Right - frame.Left)));
  const int64_t h = Checked(std::abs(Checked(frame.Bottom - frame.Top)));
  return std::min(w / across, h / down);
}

}  // namespace

ModuleGridLayout FitSquareModules(const TBarcodeBox& frame, int64_t cols, int64_t rows,
                                  int64_t quiet) {
  const int64_t module = LargestModule(frame, cols, rows, quiet);
  if (module <= 0) return {};
  return Placed(frame, cols, rows, module, module);
}

ModuleGridLayout FitRowModules(const TBarcodeBox& frame, int64_t cols, int64_t rows,
                               int64_t quiet) {
  // Rows of r modules: the height holds r x rows + 2 quiet modules of the module width.
  int64_t module = LargestModule(frame, cols, rows, quiet, kTallRowModules);
  if (module <= 0) module = LargestModule(frame, cols, rows, quiet);
  if (module <= 0) return {};
  const int64_t h = std::abs(frame.Bottom - frame.Top);  // checked by LargestModule
  const int64_t rowHeight = (h - 2 * quiet * module) / rows;
  return Placed(frame, cols, rows, module, rowHeight);
}

}  // namespace corvantile
