// Codabar (framed by the encoder's own start and stop A) and ABC Codabar (framed by the value).
#pragma once

#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

ModulePattern EncodeCodabar(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeAbcCodabar(std::string_view value, const EncodeOptions& options);

// Mod 16 over the characters' values.
char CodabarCheck(std::string_view value);

}  // namespace corvantile
