#include "core/barcode/Encoder.h"

namespace corvantile {

Encoding EncodePattern(TTypBarCode type, std::string_view value, const EncodeOptions& options) {
  const CatalogueEntry& entry = CatalogueEntryOf(type);
  const Validation validation = ValidateBarCode(type, value);
  // Fresh marks for every encoding; the pattern and the text are built in their places.
  if (!validation.accepted || !entry.Linear())
    return {.validation = validation, .bars = entry.bars};
  return {entry.encoder(value, options), validation,
          HumanReadableText(entry, value, options.labelMask), entry.bars};
}

}  // namespace corvantile
