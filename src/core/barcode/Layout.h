// Geometry of a symbol before it reaches a canvas: the rectangle it is laid out in, the scaling
// of a module pattern to pixel columns, the whole-dot module grids of two-dimensional symbols and
// the turn of laid-out points about the centre. Pure arithmetic, shared by the painters.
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

// The angle barcodes are turned by: whole quarter turns, degrees div 90 * 90 mod 360 with
// truncating division and the dividend's sign kept (-450 gives -90, 100 gives 90).
int QuarterTurnAngle(int degrees);

// (left + right) div 2 and (top + bottom) div 2, truncating towards zero.
TBarcodePoint BoxCentre(const TBarcodeBox& box);

// The rectangle, centred on the box's centre, that turned by `angleDegrees` touches all four
// sides of the box: the box itself for 0 and 180, the box with its sides exchanged for the other
// quarter turns. An odd side loses one pixel to the halving.
TBarcodeBox FitRectangle(const TBarcodeBox& box, int angleDegrees);

// Coordinates of the layout are refused beyond this, as out of range.
constexpr int64_t kMaxLayoutCoordinate = 9'000'000'000'000'000'000;
[[noreturn]] void LayoutCoordinateOutOfRange();
TBarcodePoint RotatePointTurned(TBarcodePoint point, TBarcodePoint centre, int angleDegrees);

// A point of the laid-out symbol turned about `centre`; counter-clockwise on a y-down page.
// Upright symbols are nearly all, and painting turns every corner: their case is inline.
inline TBarcodePoint RotatePoint(TBarcodePoint point, TBarcodePoint centre, int angleDegrees) {
  if (angleDegrees % 360 != 0) return RotatePointTurned(point, centre, angleDegrees);
  const int64_t dx = point.X - centre.X, dy = point.Y - centre.Y;
  if (dx > kMaxLayoutCoordinate || dx < -kMaxLayoutCoordinate || dy > kMaxLayoutCoordinate ||
      dy < -kMaxLayoutCoordinate)
    LayoutCoordinateOutOfRange();
  return {centre.X + dx, centre.Y + dy};
}

struct StretchedPattern {
  ModulePattern pattern;  // one character per pixel column, marks in columns
  TLastPaintError error = erOK;
};

// Security on: every module repeated width div n times (erOutOfSecurityBox when that is 0),
// marks multiplied by the same factor. Security off: exactly `width` columns by error
// accumulation, each mark moved to the column where its module begins.
StretchedPattern StretchPattern(const ModulePattern& pattern, int64_t width, bool security);

// Security on: the columns each of `modules` (> 0) modules gets in `width`, 0 when that is none;
// throws as StretchPattern does when the stretched pattern would be too long to hold.
int64_t WholeModuleDots(int64_t modules, int64_t width);

// A symbol of rows x cols modules laid out with whole dots in a frame (the fitted rectangle,
// before the turn): its first module's corner, the module width and the row height in dots.
// Both are 0 when the frame has no room for one dot a module and the quiet zone.
struct ModuleGridLayout {
  int64_t left = 0;
  int64_t top = 0;
  int64_t moduleWidth = 0;
  int64_t rowHeight = 0;
  bool fits() const { return moduleWidth > 0 && rowHeight > 0; }
  friend bool operator==(const ModuleGridLayout&, const ModuleGridLayout&) = default;
};

// Square modules of the largest whole number of dots for which the symbol and a quiet zone of
// `quiet` modules on every side fit the frame; the symbol centred in it (an odd dot left over
// goes to the right and bottom). Frames with their corners exchanged count by their size.
ModuleGridLayout FitSquareModules(const TBarcodeBox& frame, int64_t cols, int64_t rows,
                                  int64_t quiet);

// The row height, in modules, that FitRowModules gives stacked rows where the frame allows: the
// least ISO/IEC 15438 recommends for PDF417.
inline constexpr int64_t kTallRowModules = 3;

// Stacked rows (PDF417): the widest whole-dot module for which the rows, each at least
// kTallRowModules modules tall, and a quiet zone of `quiet` modules on every side fit the frame;
// when no module does, the widest with rows at least one module tall. Then the tallest whole-dot
// rows that fill the height left; centred as FitSquareModules centres.
ModuleGridLayout FitRowModules(const TBarcodeBox& frame, int64_t cols, int64_t rows, int64_t quiet);

}  // namespace corvantile
