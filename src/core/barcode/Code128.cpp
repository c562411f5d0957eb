#include "core/barcode/Code128.h"

#include <algorithm>
#include <string>

#include "core/barcode/Code128Table.h"

namespace corvantile {
namespace {

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ModulePattern Code128(std::string_view value, bool withFnc1, const EncodeOptions& options) {
  // One code set for the whole symbol: C for an even count of digits, B for anything else.
  const bool setC = value.size() % 2 == 0 && AllDigits(value);
  std::string symbols;  // bytes whose position in kCode128Chars is their Code 128 value
  if (withFnc1) symbols += kCode128Chars[kCode128Fnc1];
  if (setC) {
    for (std::size_t i = 0; i + 1 < value.size(); i += 2)
      symbols += kCode128Chars[static_cast<std::size_t>(value[i] - '0') * 10 +
                               static_cast<std::size_t>(value[i + 1] - '0')];
  } else {
    symbols += value;
  }

  ModulePattern p;
  std::string& m = p.modules;
  const int start = setC ? kCode128StartC : kCode128StartB;
  // Start and stop bars may reach into the text zone.
  AppendWidths(m, kCode128Widths.at(static_cast<std::size_t>(start)), kGuardBar);
  p.marks.FirstGroupStart = Length(m) + 1;
  std::size_t sum = static_cast<std::size_t>(start);
  std::size_t weight = 1;
  for (char c : symbols) {
    const std::size_t v = IndexIn(kCode128Chars, c);
    sum = (sum + (weight % 103) * v) % 103;  // reduced at every step: no overflow for any length
    ++weight;
    AppendWidths(m, kCode128Widths.at(v), kBar);
  }
  if (options.autoCheckDigit) AppendWidths(m, kCode128Widths.at(sum), kBar);
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendWidths(m, kCode128StopWidths, kGuardBar);
  return p;
}

}  // namespace

ModulePattern EncodeCode128(std::string_view value, const EncodeOptions& options) {
  return Code128(value, false, options);
}

ModulePattern EncodeEan128(std::string_view value, const EncodeOptions& options) {
  return Code128(value, true, options);
}

}  // namespace corvantile
