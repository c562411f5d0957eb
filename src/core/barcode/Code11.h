// Code 11 with its C and K check characters.
#pragma once

#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

ModulePattern EncodeCode11(std::string_view value, const EncodeOptions& options);

// Mod 11 over the characters' values, weighted by position from the right (no wrapping).
char Code11Check(std::string_view value);

}  // namespace corvantile
