// MSI/Plessey with one or two check digits.
#pragma once

#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

ModulePattern EncodeMsi(std::string_view value, const EncodeOptions& options);

// Odd positions from the left are added; the even positions, read as one decimal number, are
// doubled and the product's digits added. A letter among them is a BarcodeConversionFailure.
char MsiCheckDigit(std::string_view value);

}  // namespace corvantile
