// Rounding and the millimetre/dot conversions used for all label geometry (8 dots per mm).
#pragma once

#include <cstdint>

namespace corvantile {

constexpr int32_t kDotsPerMillimetre = 8;

// Nearest integer, ties to the even one; the result is not range-checked.
double RoundHalfEven(double x);

// Nearest 32-bit integer, ties to even; a result outside the 32-bit range is a RangeFailure.
int32_t RoundToInt32(double x);

// dots(x): x / 0.125 rounded half to even, 0 stays 0; RangeFailure when it does not fit 32 bits.
int32_t MillimetresToDots(double millimetres);

// The inverse, for reading sizes back: dots * 0.125 rounded half to even.
int32_t DotsToMillimetres(int32_t dots);

// The screen resolution of the label's dots where sizes come in points: the metrics of text
// and barcode captions, and the metafiles, which take one dot for one pixel of such a screen.
inline constexpr int kScreenDpi = 96;

// A size in points as dots of a screen of kScreenDpi dots an inch (72 points an inch), rounded
// half to even; not range-checked. Every point size of the label becomes dots here.
double PointsToScreenDots(double points);

}  // namespace corvantile
