// Code 128 and UCC/EAN 128 (GS1-128), each drawn wholly in code set B or wholly in code set C.
#pragma once

#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

ModulePattern EncodeCode128(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeEan128(std::string_view value, const EncodeOptions& options);

}  // namespace corvantile
