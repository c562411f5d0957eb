// Code 93 and Code 93 Full ASCII.
#pragma once

#include <string>
#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

ModulePattern EncodeCode93(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeCode93Full(std::string_view value, const EncodeOptions& options);

// The value in Code 93 characters, shifts written as "&", '"', "(" and ")".
std::string Code93FullAsciiForm(std::string_view value);

// Check character over `value` (Code 93 characters) with weights 1 .. maxWeight from the right.
char Code93Check(std::string_view value, int maxWeight);

}  // namespace corvantile
