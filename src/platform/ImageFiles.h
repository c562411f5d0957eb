// Raster and vector files of a picture: 8-bit Windows bitmaps, enhanced metafiles and placeable
// Windows metafiles, all at one unit per dot.
#pragma once

#include <string>

#include "platform/MonoBitmap.h"
#include "platform/Picture.h"

namespace corvantile {

// An 8-bit bitmap whose two colours are black (index 0) and white (index 1).
std::string EncodeBmp8(const MonoBitmap& image);

// The screen resolution the enhanced metafile takes as its reference device.
inline constexpr int kScreenDpi = 96;

// The picture's records as EMF records; the frame is the picture's size at 96 dots per inch.
std::string EncodeEmf(const Picture& picture);

// A placeable Windows metafile: the 22-byte header (96 units per inch) and the records.
// RangeFailure for coordinates beyond the format's 16-bit range.
std::string EncodeWmf(const Picture& picture);

}  // namespace corvantile
