/*
 * Draws a Code 11 symbol: the value is extended by two check characters, then each character is
 * looked up by its position in the alphabet and written between guard-length start and stop bars.
 */
#include "core/barcode/Code11.h"

#include <string>

#include "core/barcode/Code11Table.h"

namespace corvantile {
namespace {

constexpr int kWide = 2;

}  // namespace

char Code11Check(std::string_view value) {
  std::size_t sum = 0;
  std::size_t weight = 1;
  for (auto it = value.rbegin(); it != value.rend(); ++it, ++weight)
    sum = (sum + (weight % 11) * IndexIn(kCode11Chars, *it)) % 11;
  return kCode11Chars[sum];
}

ModulePattern EncodeCode11(std::string_view value, const EncodeOptions&) {
  std::string chars(value);
  chars += Code11Check(chars);  // C
  // K also covers C, so the order matters: "12" becomes "124", whose sum of 11 gives "0".
  chars += Code11Check(chars);  // K
  ModulePattern p;
  std::string& m = p.modules;
  // Start and stop bars may reach into the text zone.
  AppendNarrowWide(m, kCode11StartStop, kWide, kGuardBar);
  m += kSpace;  // the gap
  p.marks.FirstGroupStart = Length(m) + 1;
  for (char c : chars) {
    AppendNarrowWide(m, kCode11Elements.at(IndexIn(kCode11Chars, c)), kWide, kBar);
    m += kSpace;
  }
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendNarrowWide(m, kCode11StartStop, kWide, kGuardBar);
  return p;
}

}  // namespace corvantile
