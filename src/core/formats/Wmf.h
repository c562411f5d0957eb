// Placeable Windows metafiles of a picture, one unit per dot.
#pragma once

#include <string>

#include "core/graphics/Picture.h"

namespace corvantile {

// A placeable Windows metafile: the 22-byte header (96 units per inch) and the records.
// Geometry beyond the format's 16-bit coordinates is cut to a box around the label (lines and
// polygons geometrically, rectangles clamped, ellipses as polygons, bitmaps to their part on the
// label, text runs that cannot reach the label left out), so what shows on the label is kept.
// A label whose own size does not fit 16 bits, or another number a fixed-width field cannot
// hold, is a RangeFailure naming the field; nothing is ever written wrapped.
std::string EncodeWmf(const Picture& picture);

}  // namespace corvantile
