/*
 * Draws Codabar values as a string with one character per module, plus the 1-based marks that
 * bound the text under the bars. EncodeCodabar adds the optional check character and frames the
 * result itself, while EncodeAbcCodabar draws the value as it comes, so its start and stop letters
 * must already be there.
 */
#include "core/barcode/Codabar.h"

#include "core/barcode/CodabarTable.h"

namespace corvantile {
namespace {

constexpr char kStartStop = 'A';
constexpr std::size_t kSeparatorModules = 12;  // a space between concatenated symbols
constexpr int kWide = 2;

void AppendElements(std::string& m, char c, char bar) {
  AppendNarrowWide(m, kCodabarElements.at(IndexIn(kCodabarChars, c)), kWide, bar);
}

void AppendChar(std::string& m, char c) {
  AppendElements(m, c, kBar);
  m += kSpace;
}

}  // namespace

char CodabarCheck(std::string_view value) {
  std::size_t sum = 0;
  for (char c : value)
    sum = (sum + IndexIn(kCodabarChars, c)) % 16;
  return kCodabarChars[sum];
}

ModulePattern EncodeCodabar(std::string_view value, const EncodeOptions& options) {
  std::string chars(value);
  if (options.autoCheckDigit) chars += CodabarCheck(value);
  ModulePattern p;
  std::string& m = p.modules;
  // The encoder's own start and stop bars may reach into the text zone.
  AppendElements(m, kStartStop, kGuardBar);
  m += kSpace;  // the gap
  p.marks.FirstGroupStart = Length(m) + 1;
  for (char c : chars)
    AppendChar(m, c);
  // Leaves out the gap that AppendChar put after the last character.
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendElements(m, kStartStop, kGuardBar);
  return p;
}

ModulePattern EncodeAbcCodabar(std::string_view value, const EncodeOptions&) {
  ModulePattern p;
  std::string& m = p.modules;
  for (char c : value) {
    // After a character this makes thirteen blank modules, since AppendChar has already left one.
    if (c == ' ')
      m.append(kSeparatorModules, kSpace);
    else
      AppendChar(m, c);
  }
  p.marks.FirstGroupStart = 1;
  p.marks.FirstGroupEnd = Length(m) - 1;
  return p;
}

}  // namespace corvantile
