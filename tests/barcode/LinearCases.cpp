// The other linear families. Expected patterns are built from the published character tables
// with the start, stop, gap and quiet-zone choices of the library written out.
#include "SymbolCases.h"
#include "core/barcode/CodabarTable.h"
#include "core/barcode/Code11Table.h"
#include "core/barcode/Code128Table.h"
#include "core/barcode/Code39Tables.h"
#include "core/barcode/Code93Tables.h"
#include "core/barcode/MsiTable.h"
#include "core/barcode/PostNetTable.h"
#include "core/barcode/TwoOfFiveTable.h"

namespace corvantile::testing {
namespace {

// Turns the automatic check digit off for one row. Rows that leave options out expect check
// characters where the family adds them: Code 128 "1234" carries value 82 by default and no check
// value under kNoCheck.
const EncodeOptions kNoCheck{.autoCheckDigit = false};
// The 95 printable ASCII characters in code order, from space to "~". The Full ASCII rows cut it
// at 32 and 64, giving pieces of 32, 32 and 31 characters; the Code 128 rows cut it at 48, giving
// 48 and 47. Inserting or removing a character would shift every later piece.
const std::string kPrintable =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Fills the first two marks and zeroes the other four. For most framed symbols the first is the
// length of the start pattern plus one, and the second is the length of start and data minus one.
// Code 128 "1234" has 11 start modules and 33 for data and check, hence 12 and 43.
LayoutMarks Group(std::size_t start, std::size_t end) {
  return {static_cast<int>(start), static_cast<int>(end), 0, 0, 0, 0};
}

// Expands bar/space widths written as digits.
std::string Widths(std::string_view widths, char bar = '1') {
  // The result holds one character per module: '0' for a space and the given bar character for a
  // bar. Colours alternate from a bar, so "212" becomes "11011".
  std::string out;
  bool isBar = true;
  for (char w : widths) {
    // The digit is the run length. The colour flips after each digit, whatever its width, so a
    // table entry has to list bars and spaces strictly in turn.
    out.append(static_cast<std::size_t>(w - '0'), isBar ? bar : '0');
    isBar = !isBar;
  }
  return out;
}

// Expands N/W elements starting with a bar.
std::string Elements(std::string_view elements, std::size_t wide, char bar = '1') {
  // Works like Widths, but with two element sizes: 'W' takes the given number of modules and
  // anything else takes one. With wide = 2, "NWN" becomes "1001". No gap is appended, so callers
  // building discrete symbols add their own "0".
  std::string out;
  bool isBar = true;
  for (char e : elements) {
    out.append(e == 'W' ? wide : 1, isBar ? bar : '0');
    isBar = !isBar;
  }
  return out;
}

// --- Code 128 ---------------------------------------------------------------------------------

constexpr std::string_view kIso15417 = "ISO/IEC 15417: symbol widths, start, stop, mod 103 check";
// Rows citing this carry a verdict and no modules, so ExpectRow checks that the value is accepted
// and does not encode it. The same holds for the rows under the other zint citations below.
constexpr std::string_view kCode128Zint = "ISO/IEC 15417: the modules are compared with zint";
constexpr std::string_view kCharRule = "the library's rule: the type's character set";

// Takes a symbol value, not a character: "34" in set C is C128(34), while "3" in set B is
// C128(19), that is 51 - 32. Its bars are '1', unlike those of the start and stop patterns.
std::string C128(std::size_t value) {
  return Widths(kCode128Widths.at(value));
}
// Value 104 selects set B and 105 set C, and the same number opens the mod 103 sum. The bars are
// written as '2', and since modules are compared as exact strings, a start drawn with '1' bars
// would fail the row.
const std::string kStartB = Widths(kCode128Widths[104], '2');
const std::string kStartC = Widths(kCode128Widths[105], '2');
const std::string kStop128 = Widths(kCode128StopWidths, '2');

// Each row sets just the fields it wants checked; optional expectations left out are skipped by
// ExpectRow. Designators have to follow the order in which SymbolCase declares its fields, or the
// initializer does not compile.
std::vector<SymbolCase> BuildCode128() {
  // An even run of digits is expected in set C, two digits to a value, while "123" and "12A4" stay
  // in set B throughout. For "123" the sum is 104 + 17 + 36 + 57 = 214, and 214 mod 103 = 8. In
  // the row with FNC1, "12" and DEL the literal is split after \xE9 because a hex escape would
  // otherwise swallow the digits that follow it.
  std::vector<SymbolCase> rows = {
      // (105 + 1 x 12 + 2 x 34) mod 103 = 82; the text spans up to the module before the stop.
      {.type = bcCode128,
       .input = "1234",
       .modules = kStartC + C128(12) + C128(34) + C128(82) + kStop128,
       .marks = Group(12, 43),
       .text = std::vector<std::string>{"1234"},
       .citation = kIso15417},
      {.type = bcCode128,
       .input = "1234",
       .options = kNoCheck,
       .modules = kStartC + C128(12) + C128(34) + kStop128,
       .citation = kIso15417},
      // Values in set B are the characters' code minus 32.
      {.type = bcCode128,
       .input = "123",
       .modules =
           kStartB + C128(17) + C128(18) + C128(19) + C128((104 + 17 + 36 + 57) % 103) + kStop128,
       .citation = kIso15417},
      // A letter among digits: set B for the whole symbol; (104 + 17 + 36 + 99 + 80) mod 103.
      {.type = bcCode128,
       .input = "12A4",
       .modules = kStartB + C128(17) + C128(18) + C128(33) + C128(20) + C128(27) + kStop128,
       .citation = kIso15417},
      // FNC1 (0xE9) and DEL (0x9A) in set B.
      {.type = bcCode128,
       .input = "\xE9\x9A",
       .options = kNoCheck,
       .modules = kStartB + C128(102) + C128(95) + kStop128,
       .citation = kIso15417},
      // The byte for DEL is value 95, as DEL in set B: (104 + 95) mod 103 = 96.
      {.type = bcCode128,
       .input = "\x9A",
       .verdict = kAccepted,
       .modules = kStartB + C128(95) + C128(96) + kStop128,
       .citation = kIso15417},
      {.type = bcCode128,
       .input = "\xE9"
                "12\x9A",
       .verdict = kAccepted,
       .citation = kCharRule},
      {.type = bcCode128,
       .input = "\xC0",
       .verdict = Verdict{false, erCharOutOfSet, 1, '\xC0'},
       .citation = kCharRule},
      // (105 + 1 x 102 + 2 x 12) mod 103 = 25.
      {.type = bcEan128,
       .input = "12",
       .modules = kStartC + C128(102) + C128(12) + C128(25) + kStop128,
       .citation = "ISO/IEC 15417: FNC1 in first position (GS1-128)"},
      {.type = bcCode128, .input = "VORNA", .verdict = kAccepted, .citation = kCode128Zint},
      {.type = bcCode128,
       .input = kPrintable.substr(0, 48),
       .verdict = kAccepted,
       .citation = kCode128Zint},
      {.type = bcCode128,
       .input = kPrintable.substr(48),
       .verdict = kAccepted,
       .citation = kCode128Zint},
      {.type = bcCode128, .input = "Hello-128", .verdict = kAccepted, .citation = kIso15417},
      {.type = bcEan128,
       .input = "0109501101530003",
       .verdict = kAccepted,
       .citation = "GS1: the example GTIN 09501101530003 after AI 01"},
      {.type = bcEan128, .input = "1012", .verdict = kAccepted, .citation = kCode128Zint},
      {.type = bcEan128,
       .input = "0112345678901231",
       .verdict = kAccepted,
       .citation = kCode128Zint},
  };
  // Every value of set C, in two halves of fifty.
  std::string low, high;
  // Each number is written as two digits, 7 as "07", so every pair maps to one set C value. Both
  // halves come to 100 digits, an even count that keeps the pairs aligned.
  for (int n = 0; n <= 99; ++n)
    (n < 50 ? low : high) += std::to_string(n / 10) + std::to_string(n % 10);
  // These rows are appended here because their inputs are computed; they check acceptance alone.
  for (const std::string& digits : {low, high})
    rows.push_back(
        {.type = bcCode128, .input = digits, .verdict = kAccepted, .citation = kCode128Zint});
  return rows;
}

// --- Code 93 ----------------------------------------------------------------------------------

constexpr std::string_view kBc5 = "ANSI/AIM BC5 (Code 93): widths, start, stop, C and K";
constexpr std::string_view kCode93Zint = "ANSI/AIM BC5: the modules are compared with zint";

std::string C93(std::string_view chars) {
  std::string out = Widths(kCode93StartStopWidths, '2');
  // The position in kCode93Chars is the character's value and also selects its widths. A character
  // that is not listed makes find return npos, which the bounds-checked at() rejects.
  for (char c : chars)
    out += Widths(kCode93Widths.at(kCode93Chars.find(c)));
  // The last "2" is the single bar that closes the symbol after the stop pattern. Without it the
  // stop would end on a space.
  return out + Widths(kCode93StartStopWidths, '2') + "2";
}

// The weights in both sums count from the right, starting at 1, and K takes in C as its rightmost
// character. The marks of the first row follow from nine modules a character: start 9, then seven
// characters of 63, so 10 and 71. The Full ASCII row also expects the text to stay "a!$", although
// the modules are those of ")A(A$".
std::vector<SymbolCase> BuildCode93() {
  return {
      // C: 10x1 + 23x2 + 27x3 + 24x4 + 31x5 = 388, mod 47 = 12 "C";
      // K: 12x1 + 10x2 + 23x3 + 27x4 + 24x5 + 31x6 = 515, mod 47 = 45, the (/) shift.
      {.type = bcCode93Standard,
       .input = "VORNA",
       .modules = C93("VORNAC("),
       .marks = Group(10, 71),
       .citation = kBc5},
      // Without AutoCheckDigit only K, here over "VORNA" itself.
      {.type = bcCode93Standard,
       .input = "VORNA",
       .options = kNoCheck,
       .modules = C93("VORNAC"),
       .citation = kBc5},
      // The Full ASCII form ")A(A$", then C: 39 + 10x2 + 45x3 + 10x4 + 46x5 = 464, mod 47 = 41
      // "+"; K: 41 + 39x2 + 10x3 + 45x4 + 10x5 + 46x6 = 655, mod 47 = 44, the (%) shift.
      {.type = bcCode93Full,
       .input = "a!$",
       .modules = C93(")A(A$+\""),
       .text = std::vector<std::string>{"a!$"},
       .citation = "ANSI/AIM BC5: Full ASCII table"},
      // The standard set draws the Full ASCII form the same.
      {.type = bcCode93Standard, .input = ")A(A$", .modules = C93(")A(A$+\""), .citation = kBc5},
      {.type = bcCode93Standard,
       .input = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%",
       .verdict = kAccepted,
       .citation = kCode93Zint},
      {.type = bcCode93Standard, .input = "CODE 93", .verdict = kAccepted, .citation = kBc5},
      {.type = bcCode93Full, .input = "Vorna!", .verdict = kAccepted, .citation = kCode93Zint},
      {.type = bcCode93Full,
       .input = kPrintable.substr(0, 32),
       .verdict = kAccepted,
       .citation = kCode93Zint},
      {.type = bcCode93Full,
       .input = kPrintable.substr(32, 32),
       .verdict = kAccepted,
       .citation = kCode93Zint},
      {.type = bcCode93Full,
       .input = kPrintable.substr(64),
       .verdict = kAccepted,
       .citation = kCode93Zint},
  };
}

// --- Code 39 ----------------------------------------------------------------------------------

constexpr std::string_view kIso16388 = "ISO/IEC 16388 (Code 39): elements, narrow 1, wide 2, gap";
constexpr std::string_view kCode39Zint = "ISO/IEC 16388: the elements are compared with zint";
// The PZN rows combine two steps: CompleteCheckDigit appends the digit to a six-character value,
// and the encoder puts the "-" in front of what it draws.
constexpr std::string_view kPzn = "PZN: mod 11 with weights 2 to 7, drawn as Code 39 after \"-\"";

// A character is nine elements, three of them wide, so 12 modules, and the "0" is the gap to the
// next character. That makes the step of 13 used in the marks of the rows below.
std::string C39(char c) {
  return Elements(kCode39Elements.at(kCode39Chars.find(c)), 2) + "0";
}
// The start carries its gap and the stop has none, because nothing follows it. Both use '2' bars,
// whereas an asterisk inside the value goes through C39 and gets '1' bars.
const std::string kStart39 = Elements(kCode39Elements[39], 2, '2') + "0";
const std::string kStop39 = Elements(kCode39Elements[39], 2, '2');

// Adds no check character: the rows that use it expect none, even with the default options. Five
// characters give 13 + 5 x 13 + 12 = 90 modules.
std::string Code39(std::string_view chars) {
  std::string out = kStart39;
  for (char c : chars)
    out += C39(c);
  return out + kStop39;
}

// PZN weights run from 2 on the first digit to 7 on the sixth. "123456" gives 2 + 6 + 12 + 20 + 30
// + 42 = 112, and 112 mod 11 = 2. For "000003" the sum is 21 and the remainder 10, which becomes
// ":", the character after "9"; the completed value is then refused at position 7. A verdict of
// false with erOK is a refusal too, so the error code alone does not tell whether a value was
// accepted.
std::vector<SymbolCase> BuildCode39() {
  return {
      // An asterisk in the value is drawn as the start/stop character.
      {.type = bcCode39Standard,
       .input = "A*",
       .verdict = kAccepted,
       .modules = kStart39 + C39('A') + C39('*') + kStop39,
       .marks = Group(14, 13 + 2 * 13 - 1),
       .citation = kIso16388},
      {.type = bcCode39Standard,
       .input = "VORNA",
       .completed = "VORNA",
       .modules = Code39("VORNA"),
       .marks = Group(14, 13 + 5 * 13 - 1),
       .text = std::vector<std::string>{"VORNA"},
       .citation = kIso16388},
      // A refused value: no pattern and no marks.
      {.type = bcCode39Standard,
       .input = "vorna",
       .verdict = Verdict{false, erCharOutOfSet, 1, 'v'},
       .modules = "",
       .marks = LayoutMarks{},
       .citation = kCharRule},
      {.type = bcCode39Standard,
       .input = "ab",
       .verdict = Verdict{false, erCharOutOfSet, 1, 'a'},
       .citation = kCharRule},
      {.type = bcCode39Standard, .input = "A*B", .verdict = kAccepted, .citation = kCharRule},
      {.type = bcCode39Standard,
       .input = "CODE39-TEST",
       .verdict = kAccepted,
       .citation = kIso16388},
      {.type = bcCode39Full,
       .input = "a:",
       .modules = Code39("+A/Z"),
       .text = std::vector<std::string>{"a:"},
       .citation = "ISO/IEC 16388: Full ASCII table"},
      {.type = bcCode39Standard, .input = "+A/Z", .modules = Code39("+A/Z"), .citation = kIso16388},
      {.type = bcCode39Standard,
       .input = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%",
       .verdict = kAccepted,
       .citation = kCode39Zint},
      {.type = bcCode39Full,
       .input = kPrintable.substr(0, 32),
       .verdict = kAccepted,
       .citation = kCode39Zint},
      {.type = bcCode39Full,
       .input = kPrintable.substr(32, 32),
       .verdict = kAccepted,
       .citation = kCode39Zint},
      {.type = bcCode39Full,
       .input = kPrintable.substr(64),
       .verdict = kAccepted,
       .citation = kCode39Zint},
      // The byte 0x80 stands for DEL.
      {.type = bcCode39Full, .input = "A\x80", .verdict = kAccepted, .citation = kCode39Zint},
      // PZN: 5 x 7 = 35, remainder 2; remainder 10 gives ":"; only six or seven characters.
      {.type = bcPZN, .input = "000005", .completed = "0000052", .citation = kPzn},
      {.type = bcPZN, .input = "123456", .completed = "1234562", .citation = kPzn},
      {.type = bcPZN, .input = "000003", .completed = "000003:", .citation = kPzn},
      {.type = bcPZN,
       .input = "12345",
       .completed = "12345",
       .verdict = Verdict{false, erOK},  // refused without a code
       .citation = kPzn},
      {.type = bcPZN,
       .input = "000003:",
       .verdict = Verdict{false, erCharOutOfSet, 7, ':'},
       .citation = kPzn},
      {.type = bcPZN,
       .input = "1234562",
       .verdict = kAccepted,
       .display = "PZN - 1234562",
       .modules = Code39("-1234562"),
       .text = std::vector<std::string>{"PZN - 1234562"},
       .citation = kPzn},
  };
}

// --- Codabar ----------------------------------------------------------------------------------

constexpr std::string_view kEn798 = "EN 798 (Codabar): elements, narrow 1, wide 2, gap, mod 16";
constexpr std::string_view kCodabarZint = "EN 798: the elements are compared with zint";
constexpr std::string_view kAbcRule = "the library's rule: ABC Codabar frames itself with A to D";

// Yields the seven elements without the gap. Callers pass '2' for a frame the encoder adds and
// leave the default '1' for characters that belong to the value, even when these are A to D.
std::string Bar(char c, char bar = '1') {
  return Elements(kCodabarElements.at(kCodabarChars.find(c)), 2, bar);
}

// The two types differ in who supplies the frame. bcCodabar adds A at both ends, so a typed "A12A"
// ends up with four of them. bcABCCodabar draws the letters of the value with '1' bars, and each
// space in the value adds twelve blank modules to the usual gap, 13 in all between B and C.
std::vector<SymbolCase> BuildCodabar() {
  // The value frames itself; spaces separate concatenated symbols.
  const std::string abc = Bar('A') + "0" + Bar('1') + "0" + Bar('B') + "0" + std::string(12, '0') +
                          Bar('C') + "0" + Bar('2') + "0" + Bar('D') + "0";
  // Ten modules for A and one for the gap, which puts the first mark of the framed row at 12.
  const std::string start = Bar('A', '2') + "0";
  // Every character, the last one included, is followed by its gap, so the stop can be appended
  // directly. The second mark is the length of start and data minus one.
  const std::string data = Bar('A') + "0" + Bar('1') + "0" + Bar('2') + "0" + Bar('A') + "0";
  return {
      // Framed by the encoder's own start and stop A: four A characters in all.
      {.type = bcCodabar,
       .input = "A12A",
       .options = kNoCheck,
       .modules = start + data + Bar('A', '2'),
       .marks = Group(12, start.size() + data.size() - 1),
       .citation = kEn798},
      // The check character of "5" is "5".
      {.type = bcCodabar,
       .input = "5",
       .modules = Bar('A', '2') + "0" + Bar('5') + "0" + Bar('5') + "0" + Bar('A', '2'),
       .citation = kEn798},
      {.type = bcCodabar,
       .input = "0123456789-$:/.+",
       .options = kNoCheck,
       .verdict = kAccepted,
       .citation = kCodabarZint},
      {.type = bcCodabar,
       .input = "40156",
       .options = kNoCheck,
       .verdict = kAccepted,
       .citation = kCodabarZint},
      {.type = bcABCCodabar,
       .input = "A1B C2D",
       .modules = abc,
       .marks = Group(1, abc.size() - 1),
       .citation = kAbcRule},
      {.type = bcABCCodabar, .input = "A40156B", .verdict = kAccepted, .citation = kCodabarZint},
      {.type = bcABCCodabar,
       .input = "A1234",
       .verdict = Verdict{false, erOK},  // refused without a code
       .modules = "",
       .citation = kAbcRule},
      {.type = bcABCCodabar,
       .input = "1234A",
       .verdict = Verdict{false, erOK},
       .citation = kAbcRule},
      {.type = bcABCCodabar, .input = "A12B C34D", .verdict = kAccepted, .citation = kAbcRule},
  };
}

// --- Code 11 ----------------------------------------------------------------------------------

constexpr std::string_view kUss11 = "AIM USS Code 11: elements, C and K check characters";
constexpr std::string_view kCode11Zint = "AIM USS Code 11: the elements are compared with zint";

// Both check characters use weights that rise from 1 at the right. C: 6 + 10 + 12 + 12 + 10 + 6 =
// 56, mod 11 = 1. K takes in C: 1 + 12 + 15 + 16 + 15 + 12 + 7 = 78, mod 11 = 1.
std::vector<SymbolCase> BuildCode11() {
  // C over "123456" is 1, K over "1234561" is 1.
  std::string expected = Elements(kCode11StartStop, 2, '2') + "0";
  // The literal is the value followed by C and K, so a change of the input means working out both
  // again.
  for (char c : std::string("12345611"))
    expected += Elements(kCode11Elements.at(kCode11Chars.find(c)), 2) + "0";
  // The stop repeats the start elements but has no gap after it.
  expected += Elements(kCode11StartStop, 2, '2');
  return {
      {.type = bcCode11, .input = "123456", .modules = expected, .citation = kUss11},
      {.type = bcCode11, .input = "12-3", .verdict = kAccepted, .citation = kCharRule},
      {.type = bcCode11, .input = "0-9", .verdict = kAccepted, .citation = kCode11Zint},
      {.type = bcCode11, .input = "12345678", .verdict = kAccepted, .citation = kCode11Zint},
      {.type = bcCode11, .input = "0123456789-", .verdict = kAccepted, .citation = kCode11Zint},
  };
}

// --- 2 of 5 -----------------------------------------------------------------------------------

constexpr std::string_view kIso16390 = "ISO/IEC 16390 (Interleaved 2 of 5): widths, start, stop";
constexpr std::string_view kTwoOfFive =
    "2 of 5 width table; start, stop and element layout are the library's";
constexpr std::string_view kItfMod10 = "ISO/IEC 16390 with the GS1 mod 10 check digit";
constexpr std::string_view kTwoOfFiveZint = "2 of 5: the elements are compared with zint";
// These rows check the verdict for values of the wrong length. A bad character is reported ahead
// of a bad length: "1234a" has five characters, yet the expected error is erCharOutOfSet at
// position 5.
constexpr std::string_view kLengthRule = "the library's rule: the type's lengths";

// Returns the five N/W elements of one digit. The argument has to be '0' to '9', since the table
// is indexed by the distance from '0'.
std::string Digit25(char d) {
  return std::string(kTwoOfFiveWidths.at(static_cast<std::size_t>(d - '0')));
}

// For variants that carry data in the bars alone: each element becomes a bar followed by a
// one-module space. With wide = 2, "WN" becomes "11010". The closing space also serves as the gap
// before the next digit or the stop.
std::string BarsOnly(std::string_view elements, std::size_t wide) {
  std::string out;
  for (char e : elements)
    out += std::string(e == 'W' ? wide : 1, '1') + "0";
  return out;
}

// The inverse of BarsOnly: the spaces carry the data and a one-module bar closes each one. With
// wide = 3, "WN" becomes "000101". A start pattern placed before it therefore has to end on a bar.
std::string SpacesOnly(std::string_view elements, std::size_t wide) {
  std::string out;
  for (char e : elements)
    out += std::string(e == 'W' ? wide : 1, '0') + "1";
  return out;
}

// Bars of the first digit interleaved with spaces of the second.
std::string Pair(char bars, char spaces) {
  std::string out;
  // One element of each digit is drawn per turn, a bar and then a space. A digit has two wide
  // elements out of five, so it takes 7 modules and a pair 14. Pair('1', '2') gives
  // "11010010101100".
  for (std::size_t e = 0; e < 5; ++e) {
    out += std::string(Digit25(bars)[e] == 'W' ? 2 : 1, '1');
    out += std::string(Digit25(spaces)[e] == 'W' ? 2 : 1, '0');
  }
  return out;
}

// Quiet-zone modules are blanks, not '0', so the expected strings tell them apart from spaces
// inside the symbol.
const std::string kQuietZone(10, ' ');

// Builds the whole symbol with both quiet zones. Start and stop use '1' bars here, unlike in most
// other families. Fourteen digits give 10 + 4 + 7 x 14 + 4 + 10 = 126 modules, the figure used in
// the shipping marks below.
std::string Interleaved(std::string_view digits) {
  std::string out = kQuietZone + "1010";
  // Takes two digits a turn. The bound would drop an unpaired last digit, so callers pass an even
  // count with any check digit already included.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out += Pair(digits[i], digits[i + 1]);
  return out + "1101" + kQuietZone;
}

// A discrete variant of "19": start, the two digits, stop; the text spans the digits.
SymbolCase Discrete(TTypBarCode type, std::string start, std::string digits, std::string stop) {
  // The last module before the stop, counted from zero. For Datalogic the start has 4 modules and
  // the digits 2 x 8, so the marks are 5 and 19.
  const std::size_t end = start.size() + digits.size() - 1;
  // The input is fixed at "19", so callers have to pass the drawing of exactly those two digits,
  // each with its trailing gap.
  return {.type = type,
          .input = "19",
          .modules = start + digits + stop,
          .marks = Group(start.size() + 1, end),
          .citation = kTwoOfFive};
}

// A completion and a verdict in one row both start from the input: "12345" for bcITF completes to
// "123457", but the verdict is for the five digits as given. With assigned set, the completed
// value is judged instead: for "1540014128876" the mod 10 sum is 3 x 25 + 22 = 97, so the check
// digit is 3.
std::vector<SymbolCase> BuildTwoOfFive() {
  const std::string main = Interleaved("12345678901231");
  std::string addOn = Interleaved("123456");
  // Replaces a blank without changing the length, so the add-on keeps its 70 modules.
  addOn[0] = 'X';  // its first quiet-zone module starts the add-on zone
  // The discrete variants differ in where the widths sit: Datalogic, Matrix and Coop use bars and
  // spaces, Industrial and IATA bars alone, Invert spaces alone. IATA and Invert take three
  // modules for a wide element, the others two. In the shipping rows the fifth mark moves from 146
  // to 155 because the nine blanks before the add-on are counted in.
  std::vector<SymbolCase> rows = {
      Discrete(bc25Datalogic, "2020",
               Elements(Digit25('1'), 2) + "0" + Elements(Digit25('9'), 2) + "0", "2202"),
      Discrete(bc25Matrix, "22202020",
               Elements(Digit25('1'), 2) + "0" + Elements(Digit25('9'), 2) + "0", "2220202"),
      // Coop draws 1 with the widths of 7 and 9 with those of 5.
      Discrete(bc25Coop, "220220",
               Elements(Digit25('7'), 2) + "0" + Elements(Digit25('5'), 2) + "0", "20022"),
      Discrete(bc25Industrial, "22022020", BarsOnly(Digit25('1'), 2) + BarsOnly(Digit25('9'), 2),
               "2202022"),
      Discrete(bc25IATA, "2020", BarsOnly(Digit25('1'), 3) + BarsOnly(Digit25('9'), 3), "22202"),
      Discrete(bc25Invert, "20002000202", SpacesOnly(Digit25('1'), 3) + SpacesOnly(Digit25('9'), 3),
               "0002020002"),
      // 10 + 4 + 3 x 14 + 4 + 10 modules; start and stop are not lengthened. Pair 1 2: bars
      // W N N N W of 1, spaces N W N N W of 2.
      {.type = bc25Interleaved,
       .input = "123456",
       .modules = kQuietZone + "1010" + "11" + "0" + "1" + "00" + "1" + "0" + "1" + "0" + "11" +
                  "00" + Pair('3', '4') + Pair('5', '6') + "1101" + kQuietZone,
       .marks = Group(15, 55),
       .citation = kIso16390},
      {.type = bc25Interleaved,
       .input = "12345",
       .verdict = Verdict{false, erCountCharMustBeEven},
       .citation = kLengthRule},
      {.type = bc25Interleaved,
       .input = "1234a",
       .verdict = Verdict{false, erCharOutOfSet, 5, 'a'},
       .citation = kCharRule},
      {.type = bcITF,
       .input = "0977121010700",
       .completed = "09771210107001",
       .citation = kItfMod10},
      {.type = bcITF,
       .input = "12345",
       .completed = "123457",
       .verdict = Verdict{false, erBarcodeLengthInvalid},
       .citation = kItfMod10},
      {.type = bcITF, .input = "09771210107001", .verdict = kAccepted, .citation = kLengthRule},
      {.type = bcUPCShipping,
       .input = "1234567890123",
       .completed = "12345678901231",
       .citation = kItfMod10},
      {.type = bcUPCShipping,
       .input = "12345678901231",
       .modules = main,
       .marks = LayoutMarks{15, 111, 0, 0, 126 + 20, 0},
       .text = std::vector<std::string>{"1  23  45678  90123  1", ""},
       .citation = kIso16390},
      // The add-on after nine blanks.
      {.type = bcUPCShipping,
       .input = "12345678901231 123456",
       .verdict = kAccepted,
       .modules = main + std::string(9, ' ') + addOn,
       .marks = LayoutMarks{15, 111, 0, 0, 126 + 9 + 20, 0},
       .text = std::vector<std::string>{"1  23  45678  90123  1", "123456"},
       .citation = kIso16390},
      {.type = bcUPCShipping,
       .input = "123456789012312",
       .verdict = Verdict{false, erBarcodeLengthInvalid},
       .citation = kLengthRule},
      {.type = bcOPC,
       .input = "123456789",
       .completed = "1234567897",
       .citation = "Luhn mod 10 check digit"},
      {.type = bcOPC,
       .input = "1234567890",
       .completed = "1234567897",
       .citation = "Luhn mod 10 check digit"},
      {.type = bcOPC,
       .input = "1234567897",
       .modules = Interleaved("1234567897"),
       .text = std::vector<std::string>{"12345-6789-7"},
       .citation = kIso16390},
      {.type = bcOPC,
       .input = "123456789A",
       .verdict = Verdict{false, erCharOutOfSet, 10, 'A'},
       .citation = kCharRule},
      {.type = bc25Interleaved,
       .input = "0123456789",
       .verdict = kAccepted,
       .citation = kTwoOfFiveZint},
      {.type = bc25Interleaved, .input = "12345678", .verdict = kAccepted, .citation = kIso16390},
      {.type = bcITF,
       .input = "1540014128876",
       .assigned = true,
       .verdict = kAccepted,
       .citation = kTwoOfFiveZint},
  };
  // Ten digits run through the whole width table of each variant. The rows check acceptance; the
  // drawing of these types is checked by the "19" rows above.
  for (TTypBarCode type : {bc25Matrix, bc25IATA, bc25Datalogic, bc25Industrial})
    rows.push_back(
        {.type = type, .input = "0123456789", .verdict = kAccepted, .citation = kTwoOfFiveZint});
  return rows;
}

// --- MSI/Plessey ------------------------------------------------------------------------------

constexpr std::string_view kMsi = "MSI Plessey: four bits a character, mod 10 check digits";
constexpr std::string_view kMsiZint = "MSI Plessey: the elements are compared with zint";

// Start bit 1, four bits a character, stop bits 00; a 0 bit is a narrow bar and a wide space.
std::string Msi(std::string_view chars) {
  // Collects the complete bit string first, so start, data and stop all go through the same
  // expansion into modules.
  std::string bits = "1";
  // A character's place in "0123456789ABCDEF" is its index in kMsiBits. Check digits are not
  // computed here; the caller passes them as part of the characters.
  for (char c : chars)
    bits += kMsiBits.at(std::string_view("0123456789ABCDEF").find(c));
  bits += "00";
  std::string out;
  // Every bit takes five modules, whatever its value. A single character is 1 + 4 + 2 = 7 bits,
  // hence the 35 modules in the marks of the "7" row.
  for (char b : bits)
    out += b == '1' ? "11100" : "10000";
  return out;
}

// Marks a quarter of the pattern in from either end.
SymbolCase MsiRow(std::string input, std::string_view encoded) {
  // Input and encoded characters are separate arguments because the check digits appear in the
  // drawing but not in the value. "12" is drawn as "125": 15 bits, 75 modules.
  const std::string modules = Msi(encoded);
  // Integer division rounds down: 75 / 4 = 18, so the marks are 18 and 57. Subtracting the same
  // rounded quarter at the far end keeps them symmetric.
  const std::size_t quarter = modules.size() / 4;
  return {.type = bcMSIPlessey,
          .input = std::move(input),
          .modules = modules,
          .marks = Group(quarter, modules.size() - quarter),
          .citation = kMsi};
}

// The digits at even positions are read as one number, doubled, and its digits are summed. For
// "1234567890123" the odd positions give 29, and 246802 x 2 = 493604 gives 26; 55 needs 5. With
// that 5 appended, 2468025 x 2 = 4936050 gives 27, and 56 needs 4. The "1234" row expects
// CompleteCheckDigit to leave the value alone: MSI check digits come in while encoding.
std::vector<SymbolCase> BuildMsi() {
  return {
      // A single character has no check digit: start, 7 = 0111, stop.
      {.type = bcMSIPlessey,
       .input = "7",
       .modules = std::string("11100") + "10000" + "11100" + "11100" + "11100" + "10000" + "10000",
       .marks = Group(35 / 4, 35 - 35 / 4),
       .citation = kMsi},
      // Odd positions 1; "2" x 2 = 4: check 5.
      MsiRow("12", "125"),
      MsiRow("123456789012", "1234567890128"),
      // Thirteen digits get a second check digit over the fourteen.
      MsiRow("1234567890123", "123456789012354"),
      // Letters count 10 to 15 at odd positions: 10, then "1" x 2 = 2, check 8.
      MsiRow("A1", "A18"),
      MsiRow("A", "A"),
      // A letter at an even position is read as a decimal number.
      {.type = bcMSIPlessey,
       .input = "1A",
       .encodingThrows = Throws::kConversion,
       .citation = kMsi},
      {.type = bcMSIPlessey, .input = "1234", .completed = "1234", .citation = kMsi},
      {.type = bcMSIPlessey,
       .input = "12345678901234",
       .verdict = Verdict{false, erBarcodeLengthInvalid},
       .citation = kLengthRule},
      {.type = bcMSIPlessey,
       .input = "12G",
       .verdict = Verdict{false, erCharOutOfSet, 3, 'G'},
       .citation = kCharRule},
      {.type = bcMSIPlessey, .input = "123456", .verdict = kAccepted, .citation = kMsiZint},
      {.type = bcMSIPlessey, .input = "80523", .verdict = kAccepted, .citation = kMsiZint},
  };
}

// --- POSTNET ----------------------------------------------------------------------------------

constexpr std::string_view kPub25 = "USPS Publication 25 (POSTNET): bars, frame bars, mod 10";

// The expected pattern is built in two steps, bits first and then modules. The check digit brings
// the digit sum to a multiple of ten: 15 + 5 = 20.
std::vector<SymbolCase> BuildPostNet() {
  // 1+2+3+4+5 = 15: check 5.
  std::string bits = "1";
  // The literal holds the five digits of the value plus the check digit 5, which the input of the
  // row does not contain.
  for (char d : std::string("123455"))
    bits += kPostNetBars.at(static_cast<std::size_t>(d - '0'));
  // The closing frame bar, a tall one like the bar that opens the string.
  bits += "1";
  std::string expected;
  // The bits differ in bar height, not in width: each takes one bar module and one space, with 'M'
  // standing for the short bar.
  for (char b : bits)
    expected += b == '1' ? "10" : "M0";
  // Drops the space after the last bar, so the pattern ends on the frame bar. With five bars a
  // digit there are 32 bars and 63 modules.
  expected.pop_back();
  return {
      // No marks and no text.
      {.type = bcPostNet,
       .input = "12345",
       .modules = expected,
       .marks = LayoutMarks{},
       .text = std::vector<std::string>{},
       .citation = kPub25},
      {.type = bcPostNet,
       .input = "1234A",
       .verdict = Verdict{false, erCharOutOfSet, 5, 'A'},
       .citation = kCharRule},
      {.type = bcPostNet,
       .input = "1234",
       .verdict = Verdict{false, erBarcodeLengthInvalid},
       .citation = kLengthRule},
      {.type = bcPostNet, .input = "123456789", .verdict = kAccepted, .citation = kPub25},
      {.type = bcPostNet, .input = "12345678901", .verdict = kAccepted, .citation = kPub25},
      {.type = bcPostNet, .input = "90210", .verdict = kAccepted, .citation = kPub25},
  };
}

// --- PDF417 -----------------------------------------------------------------------------------

std::vector<SymbolCase> BuildPdf417() {
  // In "any \x01 bytes" the space after \x01 also ends the hex escape, which would otherwise take
  // in the "b" of "bytes".
  return {
      {.type = bcPDF417,
       .input = "",
       .verdict = Verdict{false, erEmptyCode},
       .citation = "the library's rule: an empty value"},
      // The encoder tests its own input: validation takes any bytes and draws no pattern.
      {.type = bcPDF417,
       .input = "any \x01 bytes",
       .verdict = kAccepted,
       .modules = "",
       .citation = "the library's rule: PDF417 checks its own input"},
  };
}

}  // namespace

// The table is built on the first call and lives until the program ends, so AllCases can hold its
// address. Building reads strings of this file that are set up at run time, such as kStartB, so
// the first call has to come after their initialization. The accessors below work the same way.
const std::vector<SymbolCase>& Code128Cases() {
  static const std::vector<SymbolCase> rows = BuildCode128();
  return rows;
}
const std::vector<SymbolCase>& Code93Cases() {
  static const std::vector<SymbolCase> rows = BuildCode93();
  return rows;
}
const std::vector<SymbolCase>& Code39Cases() {
  static const std::vector<SymbolCase> rows = BuildCode39();
  return rows;
}
const std::vector<SymbolCase>& CodabarCases() {
  static const std::vector<SymbolCase> rows = BuildCodabar();
  return rows;
}
const std::vector<SymbolCase>& Code11Cases() {
  static const std::vector<SymbolCase> rows = BuildCode11();
  return rows;
}
const std::vector<SymbolCase>& TwoOfFiveCases() {
  static const std::vector<SymbolCase> rows = BuildTwoOfFive();
  return rows;
}
const std::vector<SymbolCase>& MsiCases() {
  static const std::vector<SymbolCase> rows = BuildMsi();
  return rows;
}
const std::vector<SymbolCase>& PostNetCases() {
  static const std::vector<SymbolCase> rows = BuildPostNet();
  return rows;
}
// A new family needs an accessor like this one and an entry in the list in AllCases; without the
// entry its rows are left out of the combined table.
const std::vector<SymbolCase>& Pdf417Cases() {
  static const std::vector<SymbolCase> rows = BuildPdf417();
  return rows;
}

}  // namespace corvantile::testing
