/*
 * Builds, at compile time, a constant table that says how each symbology is validated, completed
 * with a check character, encoded, captioned and drawn, and answers lookups into it. Rows are put
 * together from the named rules defined first, so a change to a shared rule reaches every type
 * whose row names it. The validation, check and text rules of a row describe the same value by
 * position, so moving a check digit or an add-on in one of them means adjusting the others. A
 * row's index is its enum value, which static assertions enforce and the lookup functions rely on.
 * The table is never modified, so references to it can be kept.
 */
#include "core/barcode/Catalogue.h"

#include <string>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Codabar.h"
#include "core/barcode/CodabarTable.h"
#include "core/barcode/Code11.h"
#include "core/barcode/Code11Table.h"
#include "core/barcode/Code128.h"
#include "core/barcode/Code128Table.h"
#include "core/barcode/Code39.h"
#include "core/barcode/Code39Tables.h"
#include "core/barcode/Code93.h"
#include "core/barcode/Code93Tables.h"
#include "core/barcode/EanUpc.h"
#include "core/barcode/Msi.h"
#include "core/barcode/MsiTable.h"
#include "core/barcode/PostNet.h"
#include "core/barcode/TwoOfFive.h"

namespace corvantile {
namespace {

constexpr std::string_view kDigits = kDigitChars;

using enum ValueTest;
using enum CheckScheme;
using enum TextPlace;

// --- Validation rules -------------------------------------------------------------------------

constexpr ValidationRule kCharsOnly{.tests = {kChars}};
// With no tests listed, validation has nothing to refuse; the row that uses this rule must
// therefore carry checksChars = false, or CharacterChecksAgree stops the build.
constexpr ValidationRule kOwnCheck{};  // PDF417 tests its input while it encodes

// Body, check digit, then an optional add-on after a space; the add-on is tested too.
constexpr ValidationRule EanLike(Lengths lengths, std::size_t body) {
  // The length is tested first, so the later tests run only on a value of a known shape. For body
  // 13 the add-on covers characters 15 to 19 and Separator() gives 14. A two-digit add-on ends at
  // 16, before addOnLast.
  return {.tests = {kLength, kChars, kSeparator},
          .length = {.accepted = lengths},
          .layout = {.body = body, .addOnFirst = body + 2, .addOnLast = body + 6}};
}
// 12 is the body without its check digit, 13 the full symbol, 16 = 13 + space + 2 and 19 = 13 +
// space + 5.
constexpr ValidationRule kEan13Rule = EanLike({12, 13, 16, 19}, 13);
// The same pattern one size down: 7 or 8 digits, then 8 + 1 + 2 = 11 and 8 + 1 + 5 = 14 with an
// add-on.
constexpr ValidationRule kEan8Rule = EanLike({7, 8, 11, 14}, 8);
// 11 or 12 digits, then 12 + 1 + 2 = 15 and 12 + 1 + 5 = 18 with an add-on.
constexpr ValidationRule kUpcARule = EanLike({11, 12, 15, 18}, 12);

// Character 9 stands between the symbol and its add-on but is neither tested nor required.
constexpr ValidationRule kUpcERule{.tests = {kLength, kChars, kLeadingZero},
                                   .length = {.accepted = {8, 11, 14}},
                                   .layout = {.body = 8, .addOnFirst = 10, .addOnLast = 14}};

// Dash-free: nine digits, the check character (which may be "X") and an optional add-on.
constexpr ValidationRule kBookNumberRule{
    .tests = {kSeparator, kLength, kChars},
    .length = {.accepted = {10, 13, 16}},
    .layout = {.ignored = '-', .body = 9, .addOnFirst = 12, .addOnLast = 16}};

// The add-on has six characters here: 14 + 1 + 6 = 21. Only the completed length is accepted, so a
// 13-digit value depends on kUpcShippingCheck to bring it to 14 first.
constexpr ValidationRule kUpcShippingRule{
    .tests = {kLength, kChars},
    .length = {.accepted = {14, 21}},
    .layout = {.body = 14, .addOnFirst = 16, .addOnLast = 21}};

// Interleaved 2 of 5 encodes digits in pairs, one in the bars and one in the spaces, so an odd
// count cannot be drawn. It gets its own error code instead of the general length error.
constexpr ValidationRule kInterleavedRule{
    .tests = {kChars, kLength}, .length = {.even = true, .failure = erCountCharMustBeEven}};
// These lengths include the check digit and match the positions in kItfCheck; the two lists have
// to be changed together.
constexpr ValidationRule kItfRule{.tests = {kChars, kLength}, .length = {.accepted = {6, 14, 16}}};
// Sets an upper limit only. The check digit is appended by the encoder and does not count towards
// the 13.
constexpr ValidationRule kMsiRule{.tests = {kLength, kChars}, .length = {.longest = 13}};
// The digit counts of a ZIP code, ZIP+4 and the delivery point form, without the check digit that
// the encoder appends.
constexpr ValidationRule kPostNetRule{.tests = {kLength, kChars},
                                      .length = {.accepted = {5, 9, 11}}};
// Nine digits and the check digit that kOpcCheck writes at position 10.
constexpr ValidationRule kOpcRule{.tests = {kLength, kChars}, .length = {.accepted = {10}}};
// The value brings its own start and stop characters, in either case, as in "ABCCBA"; they are not
// added for it.
constexpr ValidationRule kAbcCodabarRule{.tests = {kChars, kFraming}, .framing = "ABCDabcd"};
// A wrong length refuses the value while the code stays erOK, so the code alone does not show that
// the value was refused.
constexpr ValidationRule kPznRule{.tests = {kChars, kLength},
                                  .length = {.accepted = {6, 7}, .failure = erOK}};

// --- Check rules ------------------------------------------------------------------------------

constexpr CheckRule kNoCheck{};

// For types with a single check position. Because withAddOn is set, a value longer than that
// position also has its check digit rewritten there and keeps its add-on. One digit short, the
// value is first padded with the default filler, a space, which the check digit then replaces.
constexpr CheckRule InValue(CheckScheme scheme, std::size_t position) {
  return {
      .scheme = scheme, .place = CheckPlace::kInValue, .positions = {position}, .withAddOn = true};
}
// The last digit before the check must have weight 3. Twelve digits therefore start with weight 1,
// while the odd bodies of 7, 11 and 13 digits below start with 3. For 977121010700 the sum is 18 +
// 3 * 17 = 69, so the check digit is 1.
constexpr CheckRule kEan13Check = InValue(kMod10Weight1, 13);
// For 1234567 the sum is 3 * 16 + 12 = 60, so the check digit is 0.
constexpr CheckRule kEan8Check = InValue(kMod10Weight3, 8);
constexpr CheckRule kUpcACheck = InValue(kMod10Weight3, 12);
constexpr CheckRule kUpcShippingCheck = InValue(kMod10Weight3, 14);
// Luhn doubles every second digit, starting with the one next to the check: 123456789 adds up to
// 43 and gets 7, as in the catalogue example.
constexpr CheckRule kOpcCheck = InValue(kLuhn, 10);

// The prefix overwrites the leading digits instead of being inserted, so the length stays the
// same, and it is in place before the check digit is computed. 491234567890 sums to 29 + 3 * 29 =
// 116 and gets 4.
constexpr CheckRule kJan13Check{.scheme = kMod10Weight1,
                                .place = CheckPlace::kInValue,
                                .positions = {13},
                                .withAddOn = true,
                                .prefix = "49"};
// As for JAN 13, but with the weights of EAN 8. 4912345 sums to 3 * 13 + 15 = 54 and gets 6, so
// the example 49123456 is already complete.
constexpr CheckRule kJan8Check{.scheme = kMod10Weight3,
                               .place = CheckPlace::kInValue,
                               .positions = {8},
                               .withAddOn = true,
                               .prefix = "49"};
// Six digits first get the number system 0 in front, which the leading-zero test later requires.
// 123456 becomes 0123456, which expands to the UPC-A body 01234500006; its sum is 3 * 12 + 9 = 45,
// so the stored value is 01234565.
constexpr CheckRule kUpcECheck{.scheme = kUpcEMod10,
                               .place = CheckPlace::kInValue,
                               .positions = {8},
                               .withAddOn = true,
                               .numberSystem = '0'};
// Nine digits with two dashes get a third dash before the check character.
constexpr CheckRule kBookNumberCheck{.scheme = kIsbnMod11,
                                     .place = CheckPlace::kInValue,
                                     .positions = {13},
                                     .withAddOn = true,
                                     .filler = "- "};
// ITF-6, ITF-14 and ITF-16: the last digit.
constexpr CheckRule kItfCheck{
    .scheme = kMod10Weight3, .place = CheckPlace::kInValue, .positions = {6, 14, 16}};
// Six weights, 2 to 7, for six digits: 123456 gives 2 + 6 + 12 + 20 + 30 + 42 = 112, and 112 mod
// 11 = 2, so the value becomes 1234562.
constexpr CheckRule kPznCheck{.scheme = kPznMod11, .place = CheckPlace::kInValue, .positions = {7}};

// The stored value never contains this check character, so length rules must not count it. Pass
// optional = true only where AutoCheckDigit may leave the character out; with false the setting
// has no effect on it.
constexpr CheckRule Appended(CheckScheme scheme, bool optional) {
  return {.scheme = scheme, .place = CheckPlace::kAppended, .optional = optional};
}

// --- Text rules -------------------------------------------------------------------------------

constexpr TextRule kWholeValue{.pieces = {{}}};
// An empty list, unlike the {{}} of kWholeValue, which holds one default piece covering the whole
// text.
constexpr TextRule kNoText{.pieces = {}};

// The spans follow kEan13Rule: 9771210107001 prints as 9, 771210 and 107001, and the add-on starts
// at 15 because 14 is the separator. The reference span is the six digits of the first group.
constexpr TextRule kEan13Text{.reference = {2, 7},
                              .pieces = {{.place = kLeftEdge, .spans = {{1, 1}}},
                                         {.place = kFirstGroup, .spans = {{2, 7}}},
                                         {.place = kSecondGroup, .spans = {{8, 13}}},
                                         {.place = kAddOn, .spans = {{15, 19}}}}};

// The spans of kEan13Text fit because the EAN 13 form is printed, not the dashed value. The
// caption does use the dashed value, whose first 13 characters include the check: 80-7226-102 is
// completed to 80-7226-102-9 and captioned "ISBN 80-7226-102-9".
constexpr TextRule BookNumberText(std::string_view prefix, std::string_view caption) {
  TextRule rule = kEan13Text;
  rule.ean13Prefix = prefix;
  rule.captionPrefix = caption;
  return rule;
}

// Both halves stand under the bars, so there is no left-edge piece; the separator at 9 is skipped.
constexpr TextRule kEan8Text{.reference = {1, 4},
                             .pieces = {{.place = kFirstGroup, .spans = {{1, 4}}},
                                        {.place = kSecondGroup, .spans = {{5, 8}}},
                                        {.place = kAddOn, .spans = {{10, 14}}}}};

// The first and the check digit stand outside the bars: 012345678905 prints as 0, 12345, 67890 and
// 5. The separator at 13 belongs to no piece.
constexpr TextRule kUpcAText{.reference = {2, 6},
                             .pieces = {{.place = kLeftEdge, .spans = {{1, 1}}},
                                        {.place = kFirstGroup, .spans = {{2, 6}}},
                                        {.place = kSecondGroup, .spans = {{7, 11}}},
                                        {.place = kAddOn, .spans = {{14, 18}}},
                                        {.place = kTrailer, .spans = {{12, 12}}}}};

// The number-system and check digits stand outside the symbol in a smaller font.
constexpr TextRule kUpcEText{.reference = {2, 7},
                             .pieces = {{.place = kFirstGroup, .spans = {{2, 7}}},
                                        {.place = kAddOn, .spans = {{10, 14}}},
                                        {.place = kLeftEdge, .spans = {{1, 1}}, .fontScale = 0.75},
                                        {.place = kTrailer, .spans = {{8, 8}}, .fontScale = 0.75}}};

// Grouped as the shipping container code is read: 1, 2-3, 4-8, 9-13, 14; no mask.
constexpr TextRule kUpcShippingText{
    .referenceTail = "     ",
    .pieces = {{.place = kFirstGroup,
                .spans = {{1, 1}, {2, 3}, {4, 8}, {9, 13}, {14, 14}},
                .joiner = "  ",
                .masked = false},
               {.place = kAddOn, .spans = {{16, 21}}, .masked = false}}};

// 1234567897 prints as 12345-6789-7. The tail stands for the two dashes, so the font is fitted to
// 12 characters and not to the 10 of the value.
constexpr TextRule kOpcText{
    .referenceTail = "--",
    .pieces = {{.place = kFirstGroup, .spans = {{1, 5}, {6, 9}, {10, 10}}, .joiner = "-"}}};

// A completed 1234562 prints as "PZN - 1234562"; the prefix is not part of the value and so is
// neither validated nor encoded.
constexpr TextRule kPznText{.prefix = "PZN - ", .pieces = {{}}};

// --- Bar rules --------------------------------------------------------------------------------

constexpr BarRule kPlainBars{};
constexpr BarRule kUpcBars{.guardsToHalfText = true};
// Used by ITF alone; the other rows that share EncodeInterleaved25 are drawn without these bars.
constexpr BarRule kBearerBars{.bearerBars = true};

// Ordinal order; the PDF417 encoder paints its own symbol and checks its own input.
constexpr CatalogueTable kCatalogue = {{
    {bcEan8,
     {"EAN 8", "EAN-8, 8 digits", "1234567", kDigits},
     true,
     EncodeEan8,
     kEan8Rule,
     kEan8Check,
     kEan8Text,
     kPlainBars},
    {bcEan13,
     {"EAN 13", "EAN-13, 13 digits", "9771210107001", kDigits},
     true,
     EncodeEan13,
     kEan13Rule,
     kEan13Check,
     kEan13Text,
     kPlainBars},
    {bcCodabar,
     {"Codabar", "Codabar", "A0123+-$/:68A", kCodabarChars},
     true,
     EncodeCodabar,
     kCharsOnly,
     Appended(kCodabarMod16, true),
     kWholeValue,
     kPlainBars},
    {bcCode39Standard,
     {"Code 39 Standard", "Code 39", "VORNA", kCode39Chars},
     true,
     EncodeCode39,
     kCharsOnly,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bcCode39Full,
     {"Code 39 Extended", "Code 39 Full ASCII", "VORNA", kCode39FullChars},
     true,
     EncodeCode39Full,
     kCharsOnly,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bcCode93Standard,
     {"Code 93 Standard", "Code 93", "VORNA", kCode93Chars},
     true,
     EncodeCode93,
     kCharsOnly,
     Appended(kCode93CK, true),
     kWholeValue,
     kPlainBars},
    {bcCode93Full,
     {"Code 93 Extended", "Code 93 Full ASCII", "VORNA", kPrintableAscii},
     true,
     EncodeCode93Full,
     kCharsOnly,
     Appended(kCode93CK, true),
     kWholeValue,
     kPlainBars},
    {bcCode128,
     {"Code 128", "Code 128", "VORNA", kCode128Chars},
     true,
     EncodeCode128,
     kCharsOnly,
     Appended(kCode128Mod103, true),
     kWholeValue,
     kPlainBars},
    {bcABCCodabar,
     {"AbcCodabar", "Codabar framed by the value", "ABCCBA", kAbcCodabarChars},
     true,
     EncodeAbcCodabar,
     kAbcCodabarRule,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bc25Datalogic,
     {"2/5 Datalogic", "Datalogic 2 of 5", "123456", kDigits},
     true,
     Encode25Datalogic,
     kCharsOnly,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bc25Interleaved,
     {"2/5 Interleaved (ITF)", "Interleaved 2 of 5", "123456", kDigits},
     true,
     EncodeInterleaved25,
     kInterleavedRule,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bc25Matrix,
     {"2/5 Matrix ", "Matrix 2 of 5", "123456", kDigits},
     true,
     Encode25Matrix,
     kCharsOnly,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bc25Industrial,
     {"2/5 Industrial", "Industrial 2 of 5", "123456", kDigits},
     true,
     Encode25Industrial,
     kCharsOnly,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bc25IATA,
     {"2/5 IATA", "IATA 2 of 5", "123456", kDigits},
     true,
     Encode25Iata,
     kCharsOnly,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bc25Invert,
     {"2/5 INVERT", "Inverted 2 of 5", "123456", kDigits},
     true,
     Encode25Invert,
     kCharsOnly,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bcITF,
     {"ITF", "ITF-14 and ITF-6/16", "0977121010700", kDigits},
     true,
     EncodeInterleaved25,
     kItfRule,
     kItfCheck,
     kWholeValue,
     kBearerBars},
    {bcISBN,
     {"ISBN (Bookland)", "ISBN as EAN 13", "80-7226-102", kDigits},
     true,
     EncodeIsbn,
     kBookNumberRule,
     kBookNumberCheck,
     BookNumberText(kIsbnPrefix, "ISBN "),
     kPlainBars},
    {bcISSN,
     {"ISSN", "ISSN as EAN 13", "80-7226-102", kDigits},
     true,
     EncodeIssn,
     kBookNumberRule,
     kBookNumberCheck,
     BookNumberText(kIssnPrefix, "ISSN "),
     kPlainBars},
    {bcISMN,
     {"ISMN", "ISMN as EAN 13", "80-7226-102", kDigits},
     true,
     EncodeIsmn,
     kBookNumberRule,
     kBookNumberCheck,
     BookNumberText(kIsmnPrefix, "ISMN "),
     kPlainBars},
    {bcUPCA,
     {"UPC-A", "UPC-A, 12 digits", "01234567890", kDigits},
     true,
     EncodeUpcA,
     kUpcARule,
     kUpcACheck,
     kUpcAText,
     kUpcBars},
    {bcUPCE0,
     {"UPC-E0", "UPC-E, number system 0", "0123456", kDigits},
     true,
     EncodeUpcE0,
     kUpcERule,
     kUpcECheck,
     kUpcEText,
     kUpcBars},
    {bcUPCE1,
     {"UPC-E1", "UPC-E, number system 1", "0123456", kDigits},
     true,
     EncodeUpcE1,
     kUpcERule,
     kUpcECheck,
     kUpcEText,
     kUpcBars},
    {bcUPCShipping,
     {"UPC-Shipping", "Shipping container code", "1234567890123", kDigits},
     true,
     EncodeUpcShipping,
     kUpcShippingRule,
     kUpcShippingCheck,
     kUpcShippingText,
     kPlainBars},
    {bcJAN8,
     {"JAN8", "JAN as EAN 8", "49123456", kDigits},
     true,
     EncodeEan8,
     kEan8Rule,
     kJan8Check,
     kEan8Text,
     kPlainBars},
    {bcJAN13,
     {"JAN13", "JAN as EAN 13", "491234567890", kDigits},
     true,
     EncodeJan13,
     kEan13Rule,
     kJan13Check,
     kEan13Text,
     kPlainBars},
    {bcMSIPlessey,
     {"MSI/Plessey", "MSI/Plessey", "", kMsiChars},
     true,
     EncodeMsi,
     kMsiRule,
     Appended(kMsiMod10, false),
     kWholeValue,
     kPlainBars},
    {bcPostNet,
     {"PostNet", "USPS POSTNET", "123456789", kDigits},
     true,
     EncodePostNet,
     kPostNetRule,
     Appended(kPostNetMod10, false),
     kNoText,
     kPlainBars},
    {bcOPC,
     {"OPC", "Optical Industry Association code", "1234567897", kDigits},
     true,
     EncodeInterleaved25,
     kOpcRule,
     kOpcCheck,
     kOpcText,
     kPlainBars},
    {bcEan128,
     {"UCC/EAN 128", "GS1-128", "EAN 128", kCode128Chars},
     true,
     EncodeEan128,
     kCharsOnly,
     Appended(kCode128Mod103, true),
     kWholeValue,
     kPlainBars},
    {bc25Coop,
     {"2/5 Coop", "Coop 2 of 5", "123456", kDigits},
     true,
     Encode25Coop,
     kCharsOnly,
     kNoCheck,
     kWholeValue,
     kPlainBars},
    {bcCode11,
     {"Code 11", "Code 11", "123456", kCode11Chars},
     true,
     EncodeCode11,
     kCharsOnly,
     Appended(kCode11CK, false),
     kWholeValue,
     kPlainBars},
    {bcPZN,
     {"PZN", "Pharmazentralnummer", "123456", kDigits},
     true,
     EncodePzn,
     kPznRule,
     kPznCheck,
     kPznText,
     kPlainBars},
    {bcPDF417,
     {"PDF417", "PDF417 (two-dimensional)", "PDF417 sample", ""},
     false,
     nullptr,
     kOwnCheck,
     kNoCheck,
     kNoText,
     kPlainBars},
}};

// The lookups index the table directly, so a row in the wrong place would silently hand out
// another type's rules. A row left out is caught as well: the array's tail would be zero-filled,
// and its type would read as bcEan8.
constexpr bool OrdinalsInOrder() {
  for (int i = 0; i < kBarCodeTypeCount; ++i)
    if (kCatalogue[static_cast<std::size_t>(i)].type != i) return false;
  return true;
}
static_assert(OrdinalsInOrder());

// checksChars says what the validation rule does; the automation reference reads the former.
constexpr bool CharacterChecksAgree() {
  // Flag and test list are written separately in each row; changing one without the other stops
  // the build.
  for (const CatalogueEntry& e : kCatalogue)
    if (e.checksChars != e.validation.tests.Contains(kChars)) return false;
  return true;
}
static_assert(CharacterChecksAgree());

// Derives the sets from the Chars strings so the two cannot drift apart. Code that depends on the
// order of the characters has to read Chars itself.
constexpr std::array<CharSet, kBarCodeTypeCount> CharSets() {
  std::array<CharSet, kBarCodeTypeCount> sets{};
  for (std::size_t i = 0; i < sets.size(); ++i)
    sets[i] = CharSet(kCatalogue[i].info.Chars);
  return sets;
}
constexpr std::array<CharSet, kBarCodeTypeCount> kCharSets = CharSets();

}  // namespace

const CatalogueTable& Catalogue() {
  return kCatalogue;
}

const CatalogueEntry& CatalogueEntryOf(TTypBarCode type) {
  // The enum has int as its underlying type, so a cast can produce a value outside the
  // enumerators. Without the test a negative one would turn into a huge index in the conversion to
  // size_t.
  if (type < 0 || type >= kBarCodeTypeCount)
    throw BarcodeRangeFailure("barcode type out of range: " + std::to_string(int{type}));
  return kCatalogue[static_cast<std::size_t>(type)];
}

std::optional<TBarCodeInfo> BarCodeInfo(int ordinal) {
  // Takes a plain int and returns nothing instead of throwing, so a caller can probe ordinals
  // without handling an exception.
  if (ordinal < 0 || ordinal >= kBarCodeTypeCount) return std::nullopt;
  // The record is copied, but its string views still point to static text and stay valid for the
  // whole run.
  return kCatalogue[static_cast<std::size_t>(ordinal)].info;
}

std::string_view SetOfChars(TTypBarCode type) {
  return CatalogueEntryOf(type).info.Chars;
}

const CharSet& CharSetOf(TTypBarCode type) {
  // Goes through CatalogueEntryOf for its range check; the type it returns equals the index, as
  // OrdinalsInOrder guarantees.
  return kCharSets[static_cast<std::size_t>(CatalogueEntryOf(type).type)];
}

}  // namespace corvantile
