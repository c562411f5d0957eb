// Raster and vector files of a picture: 8-bit Windows bitmaps, enhanced metafiles and placeable
// Windows metafiles, all at one unit per dot.
#pragma once

#include <string>

#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"

namespace corvantile {

// An 8-bit bitmap whose two colours are black (index 0) and white (index 1).
std::string EncodeBmp8(const MonoBitmap& image);

// The screen resolution the enhanced metafile takes as its reference device.
inline constexpr int kScreenDpi = 96;

// Every encoder throws RangeFailure, naming the field, for a number one of its fixed-width fields
// cannot hold; nothing is ever written wrapped.

// The picture's records as EMF records; the frame is the picture's size at 96 dots per inch.
std::string EncodeEmf(const Picture& picture);

// A placeable Windows metafile: the 22-byte header (96 units per inch) and the records.
// Geometry beyond the format's 16-bit coordinates is cut to a box around the label (lines and
// polygons geometrically, rectangles clamped, ellipses as polygons, bitmaps to their part on the
// label, text runs that cannot reach the label left out), so what shows on the label is kept.
// A label whose own size does not fit 16 bits is a RangeFailure.
std::string EncodeWmf(const Picture& picture);

}  // namespace corvantile
