// The 2 of 5 family: the discrete variants, Interleaved 2 of 5 (also ITF and OPC) and
// UPC-Shipping.
#pragma once

#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

// Each encoder turns digits into modules and marks for the text zone, and expects the value to be
// checked beforehand. The interleaved encoder drops an unpaired last digit; UPC-Shipping calls it
// once for the main digits and again for an add-on, if present.
ModulePattern Encode25Datalogic(std::string_view value, const EncodeOptions& options);
ModulePattern Encode25Matrix(std::string_view value, const EncodeOptions& options);
ModulePattern Encode25Coop(std::string_view value, const EncodeOptions& options);
ModulePattern Encode25Industrial(std::string_view value, const EncodeOptions& options);
ModulePattern Encode25Iata(std::string_view value, const EncodeOptions& options);
ModulePattern Encode25Invert(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeInterleaved25(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeUpcShipping(std::string_view value, const EncodeOptions& options);

}  // namespace corvantile
