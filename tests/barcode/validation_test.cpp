#include "core/barcode/Validation.h"

#include <gtest/gtest.h>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/CheckDigits.h"

namespace corvantile {
namespace {

TEST(CompleteCheckDigit, ByType) {
  struct Case {
    TTypBarCode type;
    std::string in, out;
  } cases[] = {
      // Published examples: EAN-13 4006381333931, EAN-8 96385074, UPC-A 036000291452,
      // UPC-E 04252614 (UPC-A 042100005264), ISBN 0-306-40615-2.
      {bcEan13, "400638133393", "4006381333931"},
      {bcEan13, "977121010700", "9771210107001"},
      {bcEan13, "9771210107005", "9771210107001"},  // a wrong check digit is replaced
      {bcEan13, "9771210107009 12", "9771210107001 12"},
      {bcEan8, "9638507", "96385074"},
      {bcEan8, "96385070", "96385074"},
      {bcUPCA, "03600029145", "036000291452"},
      {bcUPCE0, "0425261", "04252614"},
      {bcUPCE1, "425261", "04252614"},  // six digits get the leading 0
      {bcUPCE0, "0123456", "01234565"},
      {bcISBN, "0-306-40615", "0-306-40615-2"},
      {bcISBN, "80-7226-102", "80-7226-102-9"},
      {bcISSN, "80-7226-102-0 12", "80-7226-102-9 12"},
      {bcJAN8, "12123456", "49123456"},
      {bcJAN13, "001234567890", "4912345678904"},
      {bcITF, "0977121010700", "09771210107001"},
      {bcITF, "12345", "123457"},
      {bcUPCShipping, "1234567890123", "12345678901231"},
      {bcOPC, "123456789", "1234567897"},
      {bcOPC, "1234567890", "1234567897"},
      {bcPZN, "000005", "0000052"},  // 5 x 7 = 35, remainder 2
      {bcPZN, "123456", "1234562"},
      {bcPZN, "000003", "000003:"},  // remainder 10
      {bcPZN, "12345", "12345"},     // only six or seven characters are completed
      {bcCode39Standard, "VORNA", "VORNA"},
      {bcMSIPlessey, "1234", "1234"},  // its check digits are added when encoding
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompleteCheckDigit(c.type, c.in), c.out) << c.type << " " << c.in;
}

TEST(CompleteCheckDigit, IsbnTenIsX) {
  EXPECT_EQ(IsbnCheck("000000006"), 'X');  // 9 x 6 = 54, remainder 10
  EXPECT_EQ(IsbnCheck("000000019"), '1');  // 8 + 81 = 89, remainder 1
}

TEST(CompleteCheckDigit, ShortIsbnBodyIsARangeFailure) {
  EXPECT_THROW(CompleteCheckDigit(bcISBN, "--------- ---"), BarcodeRangeFailure);
}

TEST(ValidateBarCode, ResultCodes) {
  struct Case {
    TTypBarCode type;
    std::string value;
    bool accepted;
    TLastPaintError error;
    int position = 0;
    char c = '\0';
  } cases[] = {
      {bcEan13, "", false, erEmptyCode},
      {bcPDF417, "", false, erEmptyCode},
      {bcEan13, "97712101070011", false, erBarcodeLengthInvalid},
      {bcEan13, "9771210107001A12", false, erCharMustBeSpace, 14},
      {bcEan13, "97712101070A1", false, erCharOutOfSet, 12, 'A'},
      {bcEan13, "9771210107001 1A", false, erCharOutOfSet, 15, 'A'},  // position in tested text
      {bcEan13, "977121010700", true, erOK},
      {bcEan13, "9771210107001 12345", true, erOK},
      {bcJAN13, "4912345678904", true, erOK},
      {bcEan8, "1234567", true, erOK},
      {bcEan8, "12345670x12", false, erCharMustBeSpace, 9},
      {bcEan8, "123456", false, erBarcodeLengthInvalid},
      {bcUPCA, "012345678905 12", true, erOK},
      {bcUPCA, "012345678905-12", false, erCharMustBeSpace, 13},
      {bcUPCE0, "11234565", false, erFirstCharMustBeZero},
      {bcUPCE1, "0123456", false, erBarcodeLengthInvalid},
      {bcUPCE0, "01234565x12", true, erOK},  // character 9 is neither tested nor required
      {bcISBN, "80-7226-102-X 12", true, erOK},
      {bcISBN, "80-7226-102-9", true, erOK},
      {bcISBN, "80-7226-102-9x12", false, erCharMustBeSpace, 11},
      {bcISBN, "80-7226-10", false, erBarcodeLengthInvalid},
      {bcISBN, "80-7226-1X2-9", false, erCharOutOfSet, 8, 'X'},
      {bc25Interleaved, "12345", false, erCountCharMustBeEven},
      {bc25Interleaved, "1234a", false, erCharOutOfSet, 5, 'a'},
      {bcITF, "12345", false, erBarcodeLengthInvalid},
      {bcITF, "09771210107001", true, erOK},
      {bcUPCShipping, "12345678901231 123456", true, erOK},
      {bcUPCShipping, "123456789012312", false, erBarcodeLengthInvalid},
      {bcMSIPlessey, "12345678901234", false, erBarcodeLengthInvalid},
      {bcMSIPlessey, "12G", false, erCharOutOfSet, 3, 'G'},
      {bcPostNet, "1234A", false, erCharOutOfSet, 5, 'A'},
      {bcPostNet, "1234", false, erBarcodeLengthInvalid},
      {bcOPC, "123456789A", false, erCharOutOfSet, 10, 'A'},
      {bcCode39Standard, "ab", false, erCharOutOfSet, 1, 'a'},
      {bcCode39Standard, "A*B", true, erOK},
      {bcABCCodabar, "A1234", false, erOK},  // refused without a code
      {bcABCCodabar, "1234A", false, erOK},
      {bcABCCodabar, "A12B C34D", true, erOK},
      {bcPZN, "12345", false, erOK},
      {bcPZN, "000003:", false, erCharOutOfSet, 7, ':'},
      {bcPZN, "1234562", true, erOK},
      {bcCode128,
       "\xE9"
       "12\x9A",
       true, erOK},
      {bcCode128, "\xC0", false, erCharOutOfSet, 1, '\xC0'},
      {bcCode11, "12-3", true, erOK},
      {bcPDF417, "any \x01 bytes", true, erOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int{c.type}) + " \"" + c.value + "\"");
    const Validation v = ValidateBarCode(c.type, c.value);
    EXPECT_EQ(v.accepted, c.accepted);
    EXPECT_EQ(v.error, c.error);
    if (c.error == erCharOutOfSet || c.error == erCharMustBeSpace) {
      EXPECT_EQ(v.errorPosition, c.position);
    }
    if (c.error == erCharOutOfSet) {
      EXPECT_EQ(v.errorChar, c.c);
    }
  }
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
