// Scalable Vector Graphics files of a picture, written by our own writer: user units are the
// picture's dots, the document's size is the picture's in millimetres, and every record keeps
// the geometry the renderer gives it, so that a reader rasterising the file at the picture's
// resolution shows the dots the one-bit renderer sets, short of its anti-aliasing at edges.
#pragma once

#include <cstdint>
#include <string>

#include "core/graphics/Picture.h"

namespace corvantile {

// The UTF-8 text of the document (SVG 1.1, XML 1.0), the same for the same picture. Text runs
// stay text in their fonts, clipped to their boxes; bitmaps are embedded PNG images, stretched
// without smoothing. A RangeFailure for a picture without dots; the PNG encoder's failures for
// a bitmap.
std::string EncodeSvg(const Picture& picture, int32_t dotsPerMillimetre);

}  // namespace corvantile
