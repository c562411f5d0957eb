// POSTNET: full and half bars, a mod 10 check digit, no text.
#pragma once

#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

ModulePattern EncodePostNet(std::string_view value, const EncodeOptions& options);

}  // namespace corvantile
