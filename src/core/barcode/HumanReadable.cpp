#include "core/barcode/HumanReadable.h"

#include "core/barcode/EanUpc.h"
#include "core/barcode/Modules.h"

namespace corvantile {
namespace {

std::string_view Span(std::string_view text, const TextSpan& span) {
  return Slice(text, span.first, span.last == 0 ? text.size() : span.last);
}

// Every character the mask holds other than "_" replaces the text's character at its place.
std::string Masked(std::string text, std::string_view mask) {
  for (std::size_t i = 0; i < text.size() && i < mask.size(); ++i)
    if (mask[i] != '_') text[i] = mask[i];
  return text;
}

}  // namespace

std::string DisplayText(const CatalogueEntry& entry, std::string_view value) {
  const TextRule& rule = entry.text;
  std::string text(rule.prefix);
  text += rule.ean13Prefix.empty() ? std::string(value) : Ean13Form(rule.ean13Prefix, value);
  return text;
}

HumanReadable HumanReadableText(const CatalogueEntry& entry, std::string_view value,
                                std::string_view labelMask) {
  const TextRule& rule = entry.text;
  const std::string display = DisplayText(entry, value);
  const std::string masked = Masked(display, labelMask);
  HumanReadable result;
  result.line = !rule.pieces.empty();
  result.reference = std::string(Span(display, rule.reference)) + std::string(rule.referenceTail);
  for (const TextPieceRule& piece : rule.pieces) {
    const std::string_view source = piece.masked ? masked : display;
    TextPiece out{piece.place, {}, piece.fontScale};
    for (const TextSpan& span : piece.spans) {
      if (&span != piece.spans.begin()) out.text += piece.joiner;
      out.text += Span(source, span);
    }
    result.pieces.push_back(std::move(out));
  }
  return result;
}

}  // namespace corvantile
