// Geometry of a linear symbol before it reaches a canvas: the rectangle it is laid out in, the
// scaling of a module pattern to pixel columns and the turn of laid-out points about the centre.
// Pure arithmetic, shared by the linear painter and the two-dimensional one.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/barcode/Modules.h"
#include "core/barcode/Validation.h"

namespace corvantile {

// Corners in canvas units; right and bottom are exclusive.
struct TBarcodeBox {
  int64_t Left = 0;
  int64_t Top = 0;
  int64_t Right = 0;
  int64_t Bottom = 0;
  friend bool operator==(const TBarcodeBox&, const TBarcodeBox&) = default;
};

struct TBarcodePoint {
  int64_t X = 0;
  int64_t Y = 0;
  friend bool operator==(const TBarcodePoint&, const TBarcodePoint&) = default;
};

// (left + right) div 2 and (top + bottom) div 2, truncating towards zero.
TBarcodePoint BoxCentre(const TBarcodeBox& box);

// The rectangle, centred on the box's centre, that turned by `angleDegrees` touches all four
// sides of the box: the box itself for 0 and 180, the box with its sides exchanged for the other
// quarter turns. An odd side loses one pixel to the halving.
TBarcodeBox FitRectangle(const TBarcodeBox& box, int angleDegrees);

// A point of the laid-out symbol turned about `centre`; counter-clockwise on a y-down page.
TBarcodePoint RotatePoint(TBarcodePoint point, TBarcodePoint centre, int angleDegrees);

struct StretchedPattern {
  ModulePattern pattern;  // one character per pixel column, marks in columns
  TLastPaintError error = erOK;
};

// Security on: every module repeated width div n times (erOutOfSecurityBox when that is 0),
// marks multiplied by the same factor. Security off: exactly `width` columns by error
// accumulation, each mark moved to the column where its module begins.
StretchedPattern StretchPattern(const ModulePattern& pattern, int64_t width, bool security);

}  // namespace corvantile
