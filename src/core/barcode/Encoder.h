// EncodePattern: a value of any type to its module pattern with layout marks, and the
// human-readable text and bar rules the painter lays out with it.
#pragma once

#include <string_view>

#include "core/barcode/Catalogue.h"
#include "core/barcode/HumanReadable.h"
#include "core/barcode/Modules.h"
#include "core/barcode/Validation.h"

namespace corvantile {

struct Encoding {
  ModulePattern pattern;  // empty when validation refused the value
  Validation validation;
  HumanReadable text;  // empty when validation refused the value
  BarRule bars;
};

// `value` as CompleteCheckDigit left it. Validates first; a refused value gives an empty
// pattern with the reason in `validation`. PDF417 values give an empty pattern: that symbol is
// not drawn from a linear pattern. Encoders throw BarcodeFailure for values they cannot read.
Encoding EncodePattern(TTypBarCode type, std::string_view value, const EncodeOptions& options);

}  // namespace corvantile
