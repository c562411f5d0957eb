#include "core/barcode/Encoder.h"

namespace corvantile {

Encoding EncodePattern(TTypBarCode type, std::string_view value, const EncodeOptions& options) {
  Encoding result;  // fresh marks for every encoding
  const CatalogueEntry& entry = CatalogueEntryOf(type);
  result.validation = ValidateBarCode(type, value);
  if (result.validation.accepted && entry.encoder != nullptr)
    result.pattern = entry.encoder(value, options);
  return result;
}

}  // namespace corvantile
