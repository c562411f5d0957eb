// Code 39, Code 39 Full ASCII and PZN (a Code 39 symbol).
#pragma once

#include <string>
#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

ModulePattern EncodeCode39(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeCode39Full(std::string_view value, const EncodeOptions& options);
ModulePattern EncodePzn(std::string_view value, const EncodeOptions& options);

// The value in Code 39 characters; the byte 0x80 stands for DEL.
std::string Code39FullAsciiForm(std::string_view value);

}  // namespace corvantile
