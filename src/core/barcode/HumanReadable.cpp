#include "core/barcode/HumanReadable.h"

#include "core/barcode/EanUpc.h"
#include "core/barcode/Modules.h"

namespace corvantile {
namespace {

std::string_view Span(std::string_view text, const TextSpan& span) {
  return Slice(text, span.first, span.last == 0 ? text.size() : span.last);
}

// Every character the mask holds other than "_" replaces the text's character at its place.
std::string Masked(std::string_view text, std::string_view mask) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size() && i < mask.size(); ++i)
    if (mask[i] != '_') out[i] = mask[i];
  return out;
}

bool Plain(const TextRule& rule) {
  return rule.prefix.empty() && rule.ean13Prefix.empty();
}

bool AnyMasked(const TextRule& rule) {
  for (const TextPieceRule& piece : rule.pieces)
    if (piece.masked) return true;
  return false;
}

void AppendJoined(std::string& out, std::string_view source, const TextPieceRule& piece) {
  std::size_t size = 0;
  for (const TextSpan& span : piece.spans)
    size += Span(source, span).size() + piece.joiner.size();
  out.reserve(size);
  for (const TextSpan& span : piece.spans) {
    if (&span != piece.spans.begin()) out += piece.joiner;
    out += Span(source, span);
  }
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
  // Most types print the value as it stands, and most labels have no mask: those texts are read
  // where they are instead of copied.
  std::string displayCopy;
  std::string_view display = value;
  if (!Plain(rule)) display = displayCopy = DisplayText(entry, value);
  std::string maskedCopy;
  std::string_view masked = display;
  if (!labelMask.empty() && AnyMasked(rule)) masked = maskedCopy = Masked(display, labelMask);

  HumanReadable result;
  result.line = !rule.pieces.empty();
  const std::string_view reference = Span(display, rule.reference);
  result.reference.reserve(reference.size() + rule.referenceTail.size());
  result.reference += reference;
  result.reference += rule.referenceTail;
  result.pieces.reserve(rule.pieces.size());
  for (const TextPieceRule& piece : rule.pieces) {
    TextPiece& out = result.pieces.emplace_back();
    out.place = piece.place;
    out.fontScale = piece.fontScale;
    AppendJoined(out.text, piece.masked ? masked : display, piece);
  }
  return result;
}

}  // namespace corvantile
