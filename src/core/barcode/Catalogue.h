// The catalogue of the 33 symbologies: one descriptor each with the names, the example, the
// permitted characters, the tests validation runs, the check character and where it goes, the
// human-readable text and where it stands, and the bars the painter adds or shortens.
// Validation, check-digit completion, the encoder dispatch, the painter's text layout and the
// tests all read this one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/barcode/Modules.h"
#include "core/barcode/ResultCodes.h"

namespace corvantile {

enum TTypBarCode : int {
  bcEan8,
  bcEan13,
  bcCodabar,
  bcCode39Standard,
  bcCode39Full,
  bcCode93Standard,
  bcCode93Full,
  bcCode128,
  bcABCCodabar,
  bc25Datalogic,
  bc25Interleaved,
  bc25Matrix,
  bc25Industrial,
  bc25IATA,
  bc25Invert,
  bcITF,
  bcISBN,
  bcISSN,
  bcISMN,
  bcUPCA,
  bcUPCE0,
  bcUPCE1,
  bcUPCShipping,
  bcJAN8,
  bcJAN13,
  bcMSIPlessey,
  bcPostNet,
  bcOPC,
  bcEan128,
  bc25Coop,
  bcCode11,
  bcPZN,
  bcPDF417,
};

inline constexpr int kBarCodeTypeCount = 33;

// DrawBarcode's BarCodeType n from 1 to this selects ordinal n - 1; the rest of the catalogue is
// drawn only through the component.
inline constexpr int kDrawBarcodeTypes = 29;

struct TBarCodeInfo {
  std::string_view Name;
  std::string_view Description;
  std::string_view Example;
  std::string_view Chars;  // in an order that for some types gives the characters' values
};

// Turns a validated, completed value into its module pattern.
using PatternEncoder = ModulePattern (*)(std::string_view value, const EncodeOptions& options);

// A few values of a rule, held in the constant table itself.
template <typename T, std::size_t N>
class ShortList {
 public:
  constexpr ShortList() = default;
  constexpr ShortList(std::initializer_list<T> items) {
    for (const T& item : items) {
      if (count_ == N) throw std::length_error("too many values in a catalogue rule");
      items_[count_++] = item;
    }
  }
  constexpr const T* begin() const { return items_.data(); }
  constexpr const T* end() const { return items_.data() + count_; }
  constexpr std::size_t size() const { return count_; }
  constexpr bool empty() const { return count_ == 0; }
  constexpr bool Contains(const T& value) const {
    for (const T& item : *this)
      if (item == value) return true;
    return false;
  }

 private:
  std::array<T, N> items_{};
  std::size_t count_ = 0;
};

using Lengths = ShortList<std::size_t, 4>;

// --- Validation -------------------------------------------------------------------------------

// The tests of ValidateBarCode. Each type runs its own in its own order; the first failure
// refuses the value.
enum class ValueTest : std::uint8_t {
  kLength,       // the length rule
  kChars,        // every tested character is one of the type's characters
  kSeparator,    // a space stands before the add-on
  kLeadingZero,  // the number-system digit is 0
  kFraming,      // the first and the last character are framing characters
};

struct LengthRule {
  Lengths accepted;         // none: any length
  std::size_t longest = 0;  // 0: no limit
  bool even = false;
  TLastPaintError failure = erBarcodeLengthInvalid;  // erOK: refused without a code
};

// The characters of a value the tests look at (1-based positions).
struct ValueLayout {
  char ignored = '\0';   // left out before every test (the dashes of a book number)
  std::size_t body = 0;  // 0: every character is tested; else characters 1 .. body ...
  std::size_t addOnFirst = 0, addOnLast = 0;  // ... and the add-on after its separator
  constexpr std::size_t Separator() const { return addOnFirst - 1; }
};

struct ValidationRule {
  ShortList<ValueTest, 3> tests;
  LengthRule length;
  ValueLayout layout;
  std::string_view framing;  // the characters that may begin and end a value
};

// --- Check characters -------------------------------------------------------------------------

enum class CheckScheme : std::uint8_t {
  kNone,
  kMod10Weight3,   // mod 10, weights 3, 1, 3 ... from the left
  kMod10Weight1,   // mod 10, weights 1, 3, 1 ... from the left
  kUpcEMod10,      // mod 10 (3, 1) over the UPC-A body the value expands to
  kIsbnMod11,      // ISBN mod 11 over the dash-free body, 10 written as "X"
  kLuhn,           // Luhn mod 10
  kPznMod11,       // PZN mod 11, weights 2 to 7
  kCodabarMod16,   // mod 16 over the characters' values
  kCode93CK,       // mod 47: C (weights up to 20) and K (up to 15)
  kCode128Mod103,  // mod 103 over the symbol values
  kCode11CK,       // mod 11: C and K, weights not wrapped
  kMsiMod10,       // mod 10 over odd digits and the doubled even ones; a second at 14 digits
  kPostNetMod10,   // mod 10 over the digit sum
};

enum class CheckPlace : std::uint8_t {
  kNone,
  kInValue,   // written into the value on assignment, over whatever stands there
  kAppended,  // added by the encoder after the data, never part of the value
};

struct CheckRule {
  CheckScheme scheme = CheckScheme::kNone;
  CheckPlace place = CheckPlace::kNone;
  // kInValue: the check positions, one per body length. A value one short of a position (or as
  // many short as `filler` has characters) is filled up to it; a value of exactly that length
  // gets its check there, and with `withAddOn` so does every longer one (at the first position).
  Lengths positions;
  bool withAddOn = false;
  std::string_view filler = " ";
  std::string_view prefix;   // replaces the value's first characters before anything else
  char numberSystem = '\0';  // put in front of a value two short of the check position
  // kAppended: AutoCheckDigit switches the (first) check character off.
  bool optional = false;
};

// --- Human-readable text ----------------------------------------------------------------------

// Where a piece of text stands. Group pieces are centred under the bars between their two
// marks; the others start at a mark, outside the bars or above the add-on.
enum class TextPlace : std::uint8_t {
  kFirstGroup,   // FirstGroupStart .. FirstGroupEnd
  kSecondGroup,  // SecondGroupStart .. SecondGroupEnd
  kLeftEdge,     // the left edge of the symbol's room, left of the bars
  kTrailer,      // TrailerPos, right of the bars
  kAddOn,        // AddOnStart; above the add-on bars with Ean13AddUp
};

// Characters first .. last of a text (1-based, cut short at its end); last 0 runs to the end.
struct TextSpan {
  std::size_t first = 1;
  std::size_t last = 0;
  friend constexpr bool operator==(const TextSpan&, const TextSpan&) = default;
};

struct TextPieceRule {
  TextPlace place = TextPlace::kFirstGroup;
  ShortList<TextSpan, 5> spans = {TextSpan{}};  // joined by `joiner`
  std::string_view joiner;
  bool masked = true;      // the label mask applies; false: the display text as it stands
  double fontScale = 1.0;  // of the font size the text line is drawn in
};

struct TextRule {
  std::string_view prefix;       // printed before the value
  std::string_view ean13Prefix;  // not empty: the value's EAN 13 form with it is printed
  // What FontAutoSize fits into the first group's span: a span of the display text and a tail.
  TextSpan reference = {};
  std::string_view referenceTail;
  // In the order they are drawn; none: the type has no text line and its bars reach the bottom.
  ShortList<TextPieceRule, 5> pieces;
  std::string_view captionPrefix;  // AutoCaption: this and the value's first 13 characters
};

// --- Bars -------------------------------------------------------------------------------------

struct BarRule {
  bool guardsToHalfText = false;  // with StartStopLines guard bars end half a text line higher
  bool bearerBars = false;        // bars across the top and the bottom of the symbol
};

struct CatalogueEntry {
  TTypBarCode type;
  TBarCodeInfo info;
  bool checksChars;        // false: the type checks its own input (PDF417)
  PatternEncoder encoder;  // nullptr: not drawn from a linear pattern (PDF417)
  ValidationRule validation;
  CheckRule check;
  TextRule text;
  BarRule bars;

  constexpr bool Linear() const { return encoder != nullptr; }
};

using CatalogueTable = std::array<CatalogueEntry, kBarCodeTypeCount>;
const CatalogueTable& Catalogue();

// Throws BarcodeRangeFailure for a value outside the enumeration.
const CatalogueEntry& CatalogueEntryOf(TTypBarCode type);

// The catalogue record of an ordinal; nothing for ordinals outside 0..32.
std::optional<TBarCodeInfo> BarCodeInfo(int ordinal);

std::string_view SetOfChars(TTypBarCode type);

// SetOfChars as a set, for the test run on every character; throws as CatalogueEntryOf does.
const CharSet& CharSetOf(TTypBarCode type);

}  // namespace corvantile
