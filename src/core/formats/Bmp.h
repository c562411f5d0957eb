// 8-bit Windows bitmap files of a monochrome image, one pixel a dot.
#pragma once

#include <string>

#include "core/graphics/MonoBitmap.h"

namespace corvantile {

// An 8-bit bitmap whose two colours are black (index 0) and white (index 1). A size the
// format's 32-bit fields cannot hold is a RangeFailure naming the field.
std::string EncodeBmp8(const MonoBitmap& image);

}  // namespace corvantile
