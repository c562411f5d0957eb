/*
 * The unit conversions all round through RoundHalfEven, and millimetres to dots also passes the
 * range check of RoundToInt32.
 */
#include "core/Rounding.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/Failure.h"

namespace corvantile {
namespace {

std::string Number(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", x);
  return text;
}

}  // namespace

double RoundHalfEven(double x) {
  // rint honours the current rounding mode; the library never changes it from to-nearest-even,
  // but a host might, so round explicitly.
  double floor = std::floor(x);
  double diff = x - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int32_t RoundToInt32(double x) {
  double r = RoundHalfEven(x);
  // Negated so that NaN, which fails both comparisons, throws instead of reaching the cast.
  if (!(r >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        r <= static_cast<double>(std::numeric_limits<int32_t>::max())))
    throw RangeFailure("Range check error: " + Number(r) + " does not fit a 32-bit integer");
  return static_cast<int32_t>(r);
}

int32_t MillimetresToDots(double millimetres) {
  if (millimetres == 0.0) return 0;
  return RoundToInt32(millimetres / 0.125);
}

int32_t DotsToMillimetres(int32_t dots) {
  // An eighth of an int32_t always fits, so no range check; 12 dots are 1.5 and give 2.
  return static_cast<int32_t>(RoundHalfEven(static_cast<double>(dots) * 0.125));
}

double PointsToScreenDots(double points) {
  constexpr double kPointsPerInch = 72.0;
  // 10 points come to 13.33 and give 13.
  return RoundHalfEven(points * kScreenDpi / kPointsPerInch);
}

}  // namespace corvantile
