#include "core/barcode/Layout.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/barcode/BarcodeFailure.h"

namespace corvantile {
namespace {

// Nearest integer, halves to the even one.
int64_t RoundEven(long double x) {
  if (!std::isfinite(x) || std::fabs(x) > 9.0e18L)
    throw BarcodeRangeFailure("barcode coordinate out of range");
  return static_cast<int64_t>(std::nearbyint(x));
}

// cos and sin of a whole number of degrees, exact for the quarter turns the component keeps.
std::pair<long double, long double> CosSin(int angleDegrees) {
  switch (((angleDegrees % 360) + 360) % 360) {
    case 0:
      return {1, 0};
    case 90:
      return {0, 1};
    case 180:
      return {-1, 0};
    case 270:
      return {0, -1};
    default: {
      const long double theta = angleDegrees * 2 * std::numbers::pi_v<long double> / 360;
      return {std::cos(theta), std::sin(theta)};
    }
  }
}

void ScaleMark(int& mark, int factor) {
  mark *= factor;
}

}  // namespace

TBarcodePoint BoxCentre(const TBarcodeBox& box) {
  return {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
}

TBarcodeBox FitRectangle(const TBarcodeBox& box, int angleDegrees) {
  const TBarcodePoint c = BoxCentre(box);
  const long double w = static_cast<long double>(box.Right - box.Left);
  const long double h = static_cast<long double>(box.Bottom - box.Top);
  long double e = w;
  long double g = h;
  const int turn = ((angleDegrees % 360) + 360) % 360;
  if (turn == 90 || turn == 270) {
    // The general formula below gives the same, up to floating-point noise in tan(90°).
    e = std::fabs(h);
    g = std::fabs(w);
  } else if (turn != 0 && turn != 180) {
    const long double t = std::tan(angleDegrees * 2 * std::numbers::pi_v<long double> / 360);
    const long double denominator = 1 - t * t;
    if (denominator != 0) {  // 45° turns have no such rectangle: keep the box
      const long double cw = (w - h * t) / denominator;
      const long double a = t * cw;
      e = std::sqrt(a * a + cw * cw);
      g = std::sqrt((h - a) * (h - a) + (w - cw) * (w - cw));
    }
  } else {
    e = std::fabs(w);
    g = std::fabs(h);
  }
  const int64_t halfE = RoundEven(e) / 2;
  const int64_t halfG = RoundEven(g) / 2;
  return {c.X - halfE, c.Y - halfG, c.X + halfE, c.Y + halfG};
}

TBarcodePoint RotatePoint(TBarcodePoint point, TBarcodePoint centre, int angleDegrees) {
  const auto [cs, sn] = CosSin(angleDegrees);
  const long double dx = static_cast<long double>(point.X - centre.X);
  const long double dy = static_cast<long double>(point.Y - centre.Y);
  return {centre.X + RoundEven(cs * dx + sn * dy), centre.Y + RoundEven(-sn * dx + cs * dy)};
}

StretchedPattern StretchPattern(const ModulePattern& pattern, int64_t width, bool security) {
  StretchedPattern result;
  result.pattern.marks = pattern.marks;
  const std::string& modules = pattern.modules;
  if (modules.empty()) return result;
  const int64_t n = static_cast<int64_t>(modules.size());
  LayoutMarks& marks = result.pattern.marks;
  if (security) {
    const int64_t k = width / n;
    if (k <= 0) {
      result.error = erOutOfSecurityBox;
      return result;
    }
    if (k > std::numeric_limits<int>::max() / n)
      throw BarcodeRangeFailure("barcode width out of range");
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

}  // namespace corvantile
