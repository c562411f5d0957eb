/*
 * Draws Code 93 symbols with their check characters. Full ASCII values are first rewritten with
 * shift characters, so the checks are computed over the rewritten text and include the shifts. A
 * character's widths end in a space, which is why no separate gap is written between characters.
 */
#include "core/barcode/Code93.h"

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Code93Tables.h"

namespace corvantile {

char Code93Check(std::string_view value, int maxWeight) {
  std::size_t sum = 0;
  int weight = 1;
  for (auto it = value.rbegin(); it != value.rend(); ++it) {
    sum = (sum + static_cast<std::size_t>(weight) * IndexIn(kCode93Chars, *it)) % 47;
    // Weights restart at 1 after maxWeight, counted from the right: with 20, the 21st character
    // from the end weighs 1 again.
    weight = weight == maxWeight ? 1 : weight + 1;
  }
  return kCode93Chars[sum];
}

ModulePattern EncodeCode93(std::string_view value, const EncodeOptions& options) {
  std::string chars(value);
  // C has to be appended before K is computed, since K covers it. With the option off, K covers
  // the value alone.
  if (options.autoCheckDigit) chars += Code93Check(chars, 20);
  chars += Code93Check(chars, 15);  // K is not optional
  ModulePattern p;
  std::string& m = p.modules;
  // Start and stop bars may reach into the text zone.
  AppendWidths(m, kCode93StartStopWidths, kGuardBar);
  p.marks.FirstGroupStart = Length(m) + 1;
  for (char c : chars)
    AppendWidths(m, kCode93Widths.at(IndexIn(kCode93Chars, c)), kBar);
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendWidths(m, kCode93StartStopWidths, kGuardBar);
  m += kGuardBar;  // the termination bar
  return p;
}

std::string Code93FullAsciiForm(std::string_view value) {
  std::string out;
  for (char c : value) {
    const auto code = static_cast<unsigned char>(c);
    // Bytes from 128 up have no entry in the table and end in the exception.
    if (code >= kCode93FullAscii.size())
      throw BarcodeRangeFailure("no Code 93 Full ASCII form for byte " + std::to_string(code));
    out += kCode93FullAscii[code];
  }
  return out;
}

ModulePattern EncodeCode93Full(std::string_view value, const EncodeOptions& options) {
  // A literal "&" arrives here as "(F", so it cannot be mistaken for the shift that the same
  // character stands for.
  return EncodeCode93(Code93FullAsciiForm(value), options);
}

}  // namespace corvantile
