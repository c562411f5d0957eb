// The linear barcode painter: lays a component's module pattern out in a rectangle of a canvas,
// with bars, background, human-readable text, captions, bearer bars and horizontal lines,
// turned by the component's quarter-turn angle. Text is measured with Qt's font metrics, which
// is why the painter lives here and not beside the Qt-free encoders.
#pragma once

#include "core/barcode/BarcodeComponent.h"
#include "core/graphics/Canvas.h"

namespace corvantile {

// Paints the component's value inside `box` (canvas units, right and bottom exclusive), then
// fires OnPaint with the box. An empty value draws nothing. A refused value or a box too
// narrow for the pattern draws the refusal mark and leaves the reason in LastPaintError.
// Encoder failures, coordinates beyond 32 bits and widths beyond kMaxBarcodeWidth throw.
void PaintToCanvas(TCustomEAN& barcode, Canvas& canvas, const Rect& box);

// Widest symbol, in canvas units, that is laid out; a wider one is refused as a lack of memory
// instead of building a pattern of that many columns.
inline constexpr int64_t kMaxBarcodeWidth = int64_t{1} << 24;

// The pixel (dot) height of a barcode font of `points`, as on a 96-per-inch device; a font of
// more than 2^20 dots is refused with a RangeFailure. The painter applies this to the fonts it
// draws in, after automatic sizing.
FontSpec BarcodeFontSpec(const TBarcodeFont& font);

}  // namespace corvantile
