#include "core/barcode/Encoder.h"

namespace corvantile {

Encoding EncodePattern(TTypBarCode type, std::string_view value, const EncodeOptions& options) {
  Encoding result;  // fresh marks for every encoding
  const CatalogueEntry& entry = CatalogueEntryOf(type);
  result.validation = ValidateBarCode(type, value);
  result.bars = entry.bars;
  if (result.validation.accepted && entry.Linear()) {
    result.pattern = entry.encoder(value, options);
    result.text = HumanReadableText(entry, value, options.labelMask);
  }
  return result;
}

}  // namespace corvantile
