// The human-readable text of a value as its type's text rule lays it out: the display text, the
// reference text that automatic font sizing fits, and the pieces with where each one stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/barcode/Catalogue.h"

namespace corvantile {

struct TextPiece {
  TextPlace place = TextPlace::kFirstGroup;
  std::string text;
  double fontScale = 1.0;

  friend bool operator==(const TextPiece&, const TextPiece&) = default;
};

struct HumanReadable {
  bool line = false;      // the type has a text line, which the bars leave free with ShowLabels
  std::string reference;  // measured by FontAutoSize against the first group's span
  std::vector<TextPiece> pieces;  // in drawing order; an empty piece draws nothing
};

// The text a value is printed as: the type's prefix, then the value or its EAN 13 form.
std::string DisplayText(const CatalogueEntry& entry, std::string_view value);

// The value's text pieces, `labelMask` laid over the display text of the masked ones.
HumanReadable HumanReadableText(const CatalogueEntry& entry, std::string_view value,
                                std::string_view labelMask);

}  // namespace corvantile
