// Raster and vector files of a picture: 8-bit Windows bitmaps, enhanced metafiles and placeable
// Windows metafiles, all at one unit per dot. Every encoder throws RangeFailure, naming the
// field, for a number one of its fixed-width fields cannot hold; nothing is ever written wrapped.
#pragma once

#include "core/formats/Bmp.h"
#include "core/formats/Emf.h"
#include "core/formats/Wmf.h"
