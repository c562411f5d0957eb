// Enhanced metafiles of a picture, one unit per dot.
#pragma once

#include <string>

#include "core/graphics/Picture.h"

namespace corvantile {

// The picture's records as EMF records; the frame is the picture's size at 96 dots per inch.
// A number one of the format's fixed-width fields cannot hold is a RangeFailure naming the
// field; nothing is ever written wrapped.
std::string EncodeEmf(const Picture& picture);

}  // namespace corvantile
