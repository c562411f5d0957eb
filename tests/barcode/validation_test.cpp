// The check-character functions and the texts of the result codes. Completion and validation of
// values are rows of the family tables.
#include "core/barcode/Validation.h"

#include <gtest/gtest.h>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/CheckDigits.h"
#include "core/barcode/Codabar.h"
#include "core/barcode/Code11.h"
#include "core/barcode/Code93.h"
#include "core/barcode/Msi.h"

namespace corvantile {
namespace {

TEST(CheckCharacters, ByScheme) {
  const struct {
    const char* what;
    char (*check)();
    char expected;
    const char* citation;
  } cases[] = {
      {"ISBN 9 x 6 = 54, remainder 10", [] { return IsbnCheck("000000006"); }, 'X', "ISO 2108"},
      {"ISBN 8 + 81 = 89, remainder 1", [] { return IsbnCheck("000000019"); }, '1', "ISO 2108"},
      {"Code 93 C of VORNA", [] { return Code93Check("VORNA", 20); }, 'C', "ANSI/AIM BC5"},
      {"Code 93 K of VORNAC", [] { return Code93Check("VORNAC", 15); }, '(', "ANSI/AIM BC5"},
      // C weights run 1..20 and start again: the 21st character from the right weighs 1.
      {"Code 93 C weight 21 is 1", [] { return Code93Check("1" + std::string(20, '0'), 20); }, '1',
       "ANSI/AIM BC5"},
      {"Code 93 K weight 15", [] { return Code93Check("1" + std::string(14, '0'), 15); }, 'F',
       "ANSI/AIM BC5"},
      {"Code 93 K weight 16 is 1", [] { return Code93Check("1" + std::string(15, '0'), 15); }, '1',
       "ANSI/AIM BC5"},
      // 16 + 0 + 1 + 2 + 3 + 15 + 10 + 11 + 13 + 12 + 6 + 8 + 16 = 113, mod 16 = 1.
      {"Codabar mod 16", [] { return CodabarCheck("A0123+-$/:68A"); }, '1', "EN 798"},
      // C: 6x1 + 5x2 + 4x3 + 3x4 + 2x5 + 1x6 = 56, mod 11 = 1; K over "1234561": 78, mod 11 = 1.
      {"Code 11 C", [] { return Code11Check("123456"); }, '1', "AIM USS Code 11"},
      {"Code 11 K", [] { return Code11Check("1234561"); }, '1', "AIM USS Code 11"},
      // "-" weighs 10 x 1, then 9 x 2 ... 0 x 11: 220, mod 11 = 0; no wrapping of the weights.
      {"Code 11 unwrapped", [] { return Code11Check("0123456789-"); }, '0', "AIM USS Code 11"},
      // Odd positions 1+3+5 = 9; "246" x 2 = 492 gives 15; (10 - 24 mod 10) mod 10 = 6.
      {"MSI even length", [] { return MsiCheckDigit("123456"); }, '6', "MSI Plessey mod 10"},
      // Counted from the left also for odd lengths: 1+3+5+7 = 16, "246" x 2 = 492: 15, check 9.
      {"MSI odd length", [] { return MsiCheckDigit("1234567"); }, '9', "MSI Plessey mod 10"},
      {"Luhn", [] { return LuhnCheck("123456789"); }, '7', "Luhn mod 10"},
      {"PZN remainder 10", [] { return PznCheck("000003"); }, ':', "PZN mod 11"},
      {"EAN 13 weights 1, 3", [] { return Mod10Check("400638133393", 1); }, '1', "ISO/IEC 15420"},
      {"UPC-E over 04210000526", [] { return CheckCharacter(CheckScheme::kUpcEMod10, "0425261"); },
       '4', "ISO/IEC 15420"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.check(), c.expected) << c.what << " (" << c.citation << ")";
  EXPECT_EQ(ExpandUpcE("0425261"), "04210000526");
  EXPECT_THROW(CheckCharacter(CheckScheme::kCode128Mod103, "12"), BarcodeRangeFailure);
}

TEST(LastPaintErrorText, Texts) {
  struct Case {
    TLastPaintError error;
    std::string text;
  } cases[] = {
      {erOK, "O.K"},
      {erMustBe, "(must be %d)"},
      {erErrorInBarCode, "Unspecified error."},
      {erCharOutOfSet, "Unvailable char for this type of barcode.(1.char - a)"},
      {erSmallPaintBox, "Rectangle for painting is very small."},
      {erOutOfSecurityBox, "Rectangle for secure painting is very small."},
      {erBarcodeLengthInvalid, "Invalid length of barcode."},
      {erFirstCharMustBeZero, "ITF14 - first char must be 0."},
      {erCharMustBeSpace, "1. char must be space."},
      {erCountCharMustBeEven, "2of5 Interleaved/ITF - count of digits must be even."},
      {erEmptyCode, "Empty code."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LastPaintErrorText(c.error, 1, 'a'), c.text) << c.error;
  EXPECT_EQ(LastPaintErrorText(erCharMustBeSpace, 14, '\0'), "14. char must be space.");
  EXPECT_THROW(LastPaintErrorText(static_cast<TLastPaintError>(11), 0, '\0'), BarcodeRangeFailure);
}

}  // namespace
}  // namespace corvantile
