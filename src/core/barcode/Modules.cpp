/*
 * Bounds-checked access to values and the string builders the encoders share. At and SetAt throw
 * BarcodeRangeFailure for a position outside the text, while Copy and Slice answer with an empty
 * or shortened view of the same characters. The Append functions add to the end of the caller's
 * string, so calls can be chained; when one throws, the elements before the bad one have already
 * been added.
 */
#include "core/barcode/Modules.h"

#include <limits>

#include "core/barcode/BarcodeFailure.h"

namespace corvantile {

bool IsModuleBar(char module) {
  return module == kBar || module == kGuardBar || module == kHalfBar;
}

int ToInt(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw BarcodeRangeFailure("barcode length out of range");
  return static_cast<int>(n);
}

int Length(std::string_view s) {
  return ToInt(s.size());
}

char At(std::string_view s, std::size_t position) {
  if (position < 1 || position > s.size())
    throw BarcodeRangeFailure("barcode index out of range: " + std::to_string(position));
  return s[position - 1];
}

void SetAt(std::string& s, std::size_t position, char c) {
  if (position < 1 || position > s.size())
    throw BarcodeRangeFailure("barcode index out of range: " + std::to_string(position));
  s[position - 1] = c;
}

std::size_t IndexIn(std::string_view set, char c) {
  const std::size_t i = set.find(c);
  if (i == std::string_view::npos) ThrowOutsideTable();
  return i;
}

void ModuleWriter::ThrowPastRoom() {
  throw BarcodeRangeFailure("barcode pattern longer than the room made for it");
}

void ThrowOutsideTable() {
  throw BarcodeRangeFailure("character outside the symbology's table");
}

std::string_view Copy(std::string_view s, std::size_t position, std::size_t count) {
  // Position 0 would wrap in the subtraction below, so it gives an empty view, as does a position
  // past the end.
  if (position < 1 || position > s.size()) return {};
  return s.substr(position - 1, count);
}

std::string_view Slice(std::string_view s, std::size_t from, std::size_t to) {
  // The bounds are unsigned, so a reversed range has to be caught before the subtraction. For
  // "12345", 2 to 4 becomes Copy(s, 2, 3), which is "234".
  if (to < from) return {};
  return Copy(s, from, to - from + 1);
}

int DigitValue(char c) {
  // The cast keeps bytes above 127 positive: 'A' gives 17 and a blank gives -16.
  return static_cast<unsigned char>(c) - 48;
}

std::string WithoutChar(std::string_view s, char drop) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != drop) out += c;
  return out;
}

void AppendModules(std::string& out, std::string_view modules, char bar) {
  for (char m : modules) {
    if (m != '0' && m != '1') throw BarcodeRangeFailure("bad module in a barcode table");
    out += m == '1' ? bar : kSpace;
  }
}

void AppendWidths(std::string& out, std::string_view widths, char bar, char space) {
  bool isBar = true;
  for (char w : widths) {
    if (w < '1' || w > '9') throw BarcodeRangeFailure("bad element width in a barcode table");
    // Widths "213" with the bar '1' and the space '0' append "110111".
    out.append(static_cast<std::size_t>(w - '0'), isBar ? bar : space);
    isBar = !isBar;
  }
}

void AppendNarrowWide(std::string& out, std::string_view elements, int wide, char bar, char space) {
  bool isBar = true;
  for (char e : elements) {
    const std::size_t n = e == 'W' ? static_cast<std::size_t>(wide) : 1;
    out.append(n, isBar ? bar : space);
    isBar = !isBar;
  }
}

}  // namespace corvantile
