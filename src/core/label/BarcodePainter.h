// The linear barcode painter: lays a component's module pattern out in a rectangle of a canvas,
// with bars, background, human-readable text, captions, bearer bars and horizontal lines,
// turned by the component's quarter-turn angle; and the painters of module grids with whole-dot
// modules (two-dimensional symbols). Text is measured with Qt's font metrics, which
// is why the painter lives here and not beside the Qt-free encoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/barcode/BarcodeComponent.h"
#include "core/graphics/Canvas.h"

namespace corvantile {

// Paints the component's value inside `box` (canvas units, right and bottom exclusive), then
// fires OnPaint with the box. An empty value draws nothing. A refused value or a box too
// narrow for the pattern draws the refusal mark and leaves the reason in LastPaintError.
// Encoder failures, coordinates beyond 32 bits and widths beyond kMaxBarcodeWidth throw.
void PaintToCanvas(TCustomEAN& barcode, Canvas& canvas, const Rect& box);

// The refusal mark PaintToCanvas draws over a box for a barcode turned by `angle` degrees
// (taken in quarter turns as QuarterTurnAngle takes it).
void PaintRefusalMark(Canvas& canvas, const Rect& box, int angle);

enum class ModuleShape {
  Square,  // square modules, as FitSquareModules lays them out
  Rows,    // stacked rows, as FitRowModules lays them out
};

// Module rows ('1' dark, all of one width) painted with whole dots: laid out in the rectangle
// PaintToCanvas fits into `box` for `angle` (quarter turns as QuarterTurnAngle takes them) with
// a quiet zone of `quiet` modules on every side, and turned as PaintToCanvas turns, one filled
// rectangle of `color` for every run of dark modules in a row. A box without room for one dot a
// module draws the refusal mark instead and returns the reason in words; empty when drawn.
// Coordinates beyond 32 bits throw RangeFailure.
std::string PaintModuleGrid(Canvas& canvas, const Rect& box, int angle,
                            const std::vector<std::string>& rows, int64_t quiet, ModuleShape shape,
                            TColor color);

// The frame PaintModuleGrid lays the rows out in for `box` and `angle`: the rectangle
// PaintToCanvas fits into the box, in which FitSquareModules or FitRowModules place the modules.
TBarcodeBox ModuleGridFrame(const Rect& box, int angle);

// Widest symbol, in canvas units, that is laid out; a wider one is refused as a lack of memory
// instead of building a pattern of that many columns.
inline constexpr int64_t kMaxBarcodeWidth = int64_t{1} << 24;

// The pixel (dot) height of a barcode font of `points`, as on a 96-per-inch device; a font of
// more than 2^20 dots is refused with a RangeFailure. The painter applies this to the fonts it
// draws in, after automatic sizing.
FontSpec BarcodeFontSpec(const TBarcodeFont& font);

}  // namespace corvantile
