// Portable Network Graphics files of a one-bit image, written by Qt's PNG writer: one bit a
// pixel, black and white, with the density given and nothing that changes from run to run.
#pragma once

#include <cstdint>
#include <string>

#include "core/graphics/MonoBitmap.h"

namespace corvantile {

// The file's bytes, the density (pixels a metre, both ways) in its pHYs chunk. A RangeFailure
// for an image without pixels, which the format cannot hold; a ResourceFailure when memory for
// the image runs out; a Failure when the writer fails.
std::string EncodePng(const MonoBitmap& image, int32_t pixelsPerMetre);

}  // namespace corvantile
