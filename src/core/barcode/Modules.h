// Pieces every encoder shares: the module pattern with its layout marks, the options an encoding
// reads, element writers and bounds-checked access to values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvantile {

// Module alphabet: one character per module.
inline constexpr char kBar = '1';
inline constexpr char kGuardBar = '2';  // may reach down into the text zone
inline constexpr char kHalfBar = 'M';   // lower half only (PostNet)
inline constexpr char kSpace = '0';
inline constexpr char kBlank = ' ';       // quiet zone, text room, separator
inline constexpr char kAddOnSpace = 'X';  // space that starts the add-on zone

inline constexpr std::string_view kDigitChars = "0123456789";
inline constexpr std::string_view kPrintableAscii =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Module positions (1-based) that place the human-readable text; 0 means unset.
struct LayoutMarks {
  int FirstGroupStart = 0;
  int FirstGroupEnd = 0;
  int SecondGroupStart = 0;
  int SecondGroupEnd = 0;
  int AddOnStart = 0;
  int TrailerPos = 0;

  friend bool operator==(const LayoutMarks&, const LayoutMarks&) = default;
};

struct ModulePattern {
  std::string modules;
  LayoutMarks marks;
};

struct EncodeOptions {
  bool showLabels = true;
  bool autoCheckDigit = true;
  std::string_view labelMask;  // laid over the human-readable text ("_" keeps a character)
};

bool IsModuleBar(char module);

// Checked conversions and access; all throw BarcodeRangeFailure instead of leaving the bounds.
int ToInt(std::size_t n);
int Length(std::string_view s);                     // length as a mark value
char At(std::string_view s, std::size_t position);  // 1-based
void SetAt(std::string& s, std::size_t position, char c);
std::size_t IndexIn(std::string_view set, char c);  // 0-based position of c in set

// Characters position .. position + count - 1 (1-based), cut short at the end of s.
std::string_view Copy(std::string_view s, std::size_t position, std::size_t count);
// Characters from .. to (1-based, inclusive), cut short at the end of s.
std::string_view Slice(std::string_view s, std::size_t from, std::size_t to);

// Value of a character as a digit: its code minus 48, whatever the character is.
int DigitValue(char c);
std::string WithoutChar(std::string_view s, char drop);

// Appends modules written as "1" (bar) and "0" (space), the bars as `bar`.
void AppendModules(std::string& out, std::string_view modules, char bar);
// Appends alternating elements starting with a bar; widths are module counts written as digits.
void AppendWidths(std::string& out, std::string_view widths, char bar, char space = kSpace);
// Appends alternating elements starting with a bar; 'N' is one module, 'W' is `wide` modules.
void AppendNarrowWide(std::string& out, std::string_view elements, int wide, char bar,
                      char space = kSpace);

}  // namespace corvantile
