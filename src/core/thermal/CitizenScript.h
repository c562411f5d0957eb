// The print job of the Citizen CLP-521: the label once as a PCX image named gfx0, then a label
// format that prints it the requested number of times.
#pragma once

#include <cstdint>
#include <string>

#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"

namespace corvantile {

std::string BuildCitizenScript(const MonoBitmap& image, int32_t copies);
std::string BuildCitizenScript(const Picture& picture, int32_t copies);
// The family's builder, BuildCitizenScriptPieces, is declared with the printer families: this
// script, all in its header, from the raster of the family's width.

}  // namespace corvantile
