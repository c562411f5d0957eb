// Windows bitmap files: 8-bit ones written of a monochrome image, one pixel a dot, and any read.
#pragma once

#include <string>

#include "core/graphics/MonoBitmap.h"

namespace corvantile {

// An 8-bit bitmap whose two colours are black (index 0) and white (index 1). A size the
// format's 32-bit fields cannot hold is a RangeFailure naming the field.
std::string EncodeBmp8(const MonoBitmap& image);

// Loads a Windows bitmap file (any header form, rows from the bottom or the top) and reduces it
// to black and white; Failure with the reason for a name that is no regular file, any other
// format, a damaged or incomplete file or a size above the pixel cap.
MonoBitmap LoadBitmapFile(const std::string& path);

}  // namespace corvantile
