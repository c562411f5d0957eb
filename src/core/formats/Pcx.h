// PCX images (ZSoft version 5): one bit per pixel, one plane, run-length encoded. A clear bit is
// a black dot, a set bit a white one.
#pragma once

#include <string>

#include "core/graphics/MonoBitmap.h"

namespace corvantile {

inline constexpr int kPcxResolution = 300;

// The complete file. RangeFailure when a side is 0 or does not fit the format's 16-bit window.
std::string EncodePcx(const MonoBitmap& image);

}  // namespace corvantile
