// Our patterns against the independent encoder zint: exact modules where both programs draw the
// same widths, narrow/wide element classes where they choose other ratios. Quiet zones, text room
// and trailing blanks are trimmed on both sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZintDump.h"
#include "core/barcode/Encoder.h"
#include "core/barcode/Validation.h"

namespace corvantile {
namespace {

using testing::BarBits;
using testing::ElementClasses;
using testing::Trimmed;
using testing::ZintRows;

// How module runs are compared: exactly, or as narrow/wide classes with the widths up to which
// each program's bars and spaces count as narrow.
struct Classes {
  int ourBar = 1, ourSpace = 1, zintBar = 1, zintSpace = 1;
};

struct Case {
  TTypBarCode type;
  std::string value;  // completed with CompleteCheckDigit before encoding
  std::vector<std::string> zint;
  bool exact = true;
  Classes classes = {};
  bool autoCheckDigit = true;
};

std::string OurBits(const Case& c) {
  const std::string value = CompleteCheckDigit(c.type, c.value);
  const Encoding e =
      EncodePattern(c.type, value, {.showLabels = true, .autoCheckDigit = c.autoCheckDigit});
  EXPECT_TRUE(e.validation.accepted) << value;
  EXPECT_FALSE(e.pattern.modules.empty()) << value;
  return BarBits(e.pattern.modules);
}

void ExpectSameAsZint(const Case& c) {
  SCOPED_TRACE("type " + std::to_string(int{c.type}) + " value \"" + c.value + "\"");
  const std::string ours = OurBits(c);
  std::vector<std::string> rows;
  try {
    rows = ZintRows(c.zint);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
  }
  ASSERT_EQ(rows.size(), 1u);
  if (c.exact) {
    EXPECT_EQ(Trimmed(ours), Trimmed(rows[0]));
  } else {
    EXPECT_EQ(ElementClasses(ours, c.classes.ourBar, c.classes.ourSpace),
              ElementClasses(rows[0], c.classes.zintBar, c.classes.zintSpace));
  }
}

std::vector<std::string> Z(std::string type, std::string data, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"-b", std::move(type), "-d", std::move(data)};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// zint leaves seven to nine modules before an add-on; ours leaves ten.
const std::vector<std::string> kAddOnGap = {"--addongap=10"};

TEST(ZintCrossCheck, EanUpc) {
  const Case cases[] = {
      {bcEan13, "977121010700", Z("13", "977121010700")},
      {bcEan13, "400638133393", Z("13", "400638133393")},
      {bcEan13, "9771210107001 12", Z("13", "977121010700+12", kAddOnGap)},
      {bcEan13, "9771210107001 13", Z("13", "977121010700+13", kAddOnGap)},
      {bcEan13, "9771210107001 14", Z("13", "977121010700+14", kAddOnGap)},
      {bcEan13, "9771210107001 15", Z("13", "977121010700+15", kAddOnGap)},
      {bcEan13, "9771210107001 52495", Z("13", "977121010700+52495", kAddOnGap)},
      {bcEan8, "1234567", Z("13", "1234567")},
      {bcEan8, "9638507", Z("13", "9638507")},
      {bcEan8, "12345670 12", Z("13", "1234567+12", kAddOnGap)},
      {bcEan8, "12345670 90000", Z("13", "1234567+90000", kAddOnGap)},
      {bcJAN8, "49123456", Z("13", "4912345")},
      {bcJAN13, "491234567890", Z("13", "491234567890")},
      {bcUPCA, "01234567890", Z("34", "01234567890")},
      {bcUPCA, "03600029145", Z("34", "03600029145")},
      {bcUPCA, "012345678905 12345", Z("34", "01234567890+12345", kAddOnGap)},
      {bcUPCE0, "0123456", Z("37", "0123456")},
      {bcUPCE0, "0425261", Z("37", "0425261")},
      {bcUPCE0, "0014562", Z("37", "0014562")},
      {bcUPCE0, "01234565 12", Z("37", "0123456+12", kAddOnGap)},
      {bcISBN, "80-7226-102", Z("69", "8072261029")},
      {bcISSN, "80-7226-102", Z("13", "977807226102")},
      {bcISMN, "80-7226-102", Z("13", "979807226102")},
  };
  for (const Case& c : cases)
    ExpectSameAsZint(c);
}

TEST(ZintCrossCheck, EveryEan13ParityAndAddOnParity) {
  for (char lead = '0'; lead <= '9'; ++lead) {
    const std::string body = std::string(1, lead) + "12345678901";
    ExpectSameAsZint({bcEan13, body, Z("13", body)});
    // 3 x the last digit runs through every residue mod 10: all ten 5-digit parity rows.
    const std::string addOn = "0000" + std::string(1, lead);
    ExpectSameAsZint({bcEan13, CompleteCheckDigit(bcEan13, body) + " " + addOn,
                      Z("13", body + "+" + addOn, kAddOnGap)});
  }
}

TEST(ZintCrossCheck, EveryUpcEExpansionAndParity) {
  // The last digit selects the expansion; the check digits run through many parity rows.
  for (char last = '0'; last <= '9'; ++last) {
    for (const std::string head : {"012345", "054321", "098761"}) {
      const std::string value = head + last;
      ExpectSameAsZint({bcUPCE0, value, Z("37", value)});
    }
  }
}

TEST(ZintCrossCheck, Code128) {
  // zint takes at most 60 symbol characters: every value of set C in two halves.
  std::string low, high;
  for (int n = 0; n <= 99; ++n)
    (n < 50 ? low : high) += std::to_string(n / 10) + std::to_string(n % 10);
  const std::string printable =
      " !\"#$%&'()*+,-./"
      "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  const Case cases[] = {
      {bcCode128, "1234", Z("20", "1234")},
      {bcCode128, low, Z("20", low)},
      {bcCode128, high, Z("20", high)},
      {bcCode128, "VORNA", Z("60", "VORNA")},
      {bcCode128, "123", Z("60", "123")},
      {bcCode128, "12A4", Z("60", "12A4")},
      {bcCode128, printable.substr(0, 48), Z("60", printable.substr(0, 48))},
      {bcCode128, printable.substr(48), Z("60", printable.substr(48))},
      {bcCode128, "\x9A", Z("60", "\x7F")},  // the byte for DEL is value 95, as DEL in set B
      {bcEan128, "1012", Z("16", "[10]12")},
      {bcEan128, "0112345678901231", Z("16", "[01]12345678901231")},
  };
  for (const Case& c : cases)
    ExpectSameAsZint(c);
}

TEST(ZintCrossCheck, Code93) {
  const std::string printable =
      " !\"#$%&'()*+,-./"
      "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  const Case cases[] = {
      {bcCode93Standard, "VORNA", Z("25", "VORNA")},
      {bcCode93Standard, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%",
       Z("25", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%")},
      {bcCode93Full, "Vorna!", Z("25", "Vorna!")},
      {bcCode93Full, printable.substr(0, 32), Z("25", printable.substr(0, 32))},
      {bcCode93Full, printable.substr(32, 32), Z("25", printable.substr(32, 32))},
      {bcCode93Full, printable.substr(64), Z("25", printable.substr(64))},
  };
  for (const Case& c : cases)
    ExpectSameAsZint(c);
}

TEST(ZintCrossCheck, Code39) {
  const std::string printable =
      " !\"#$%&'()*+,-./"
      "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  const Classes twoToOne;  // both programs draw wide elements two modules wide here
  const Case cases[] = {
      {bcCode39Standard, "VORNA", Z("8", "VORNA"), false, twoToOne},
      {bcCode39Standard, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%",
       Z("8", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"), false, twoToOne},
      {bcCode39Full, "a:", Z("9", "a:"), false, twoToOne},
      {bcCode39Full, printable.substr(0, 32), Z("9", printable.substr(0, 32)), false, twoToOne},
      {bcCode39Full, printable.substr(32, 32), Z("9", printable.substr(32, 32)), false, twoToOne},
      {bcCode39Full, printable.substr(64), Z("9", printable.substr(64)), false, twoToOne},
      {bcCode39Full, "A\x80", Z("9", "A\x7F"), false, twoToOne},
      {bcPZN, "123456", Z("8", "-1234562"), false, twoToOne},
  };
  for (const Case& c : cases)
    ExpectSameAsZint(c);
}

TEST(ZintCrossCheck, CodabarWithoutCheckCharacter) {
  // zint takes the start and stop characters from the data; ours adds start and stop A.
  const Case cases[] = {
      {bcCodabar, "0123456789-$:/.+", Z("18", "A0123456789-$:/.+A"), false, {}, false},
      {bcCodabar, "40156", Z("18", "A40156A"), false, {}, false},
  };
  for (const Case& c : cases)
    ExpectSameAsZint(c);
}

TEST(ZintCrossCheck, TwoOfFiveFamily) {
  const Case cases[] = {
      {bc25Interleaved, "123456", Z("3", "123456"), false},
      {bc25Interleaved, "0123456789", Z("3", "0123456789"), false},
      {bcITF, "0977121010700", Z("89", "0977121010700"), false},
      {bcITF, "1540014128876", Z("89", "1540014128876"), false},
      {bcOPC, "123456789", Z("3", "1234567897"), false},
      {bcUPCShipping, "1234567890123", Z("3", "12345678901231"), false},
      {bc25Matrix, "0123456789", Z("2", "0123456789"), false},
      {bc25IATA, "0123456789", Z("4", "0123456789"), false},
      {bc25Datalogic, "0123456789", Z("6", "0123456789"), false},
      {bc25Industrial, "0123456789", Z("7", "0123456789"), false},
  };
  for (const Case& c : cases)
    ExpectSameAsZint(c);
}

TEST(ZintCrossCheck, Code11) {
  const Case cases[] = {
      // Up to eight characters the check weights never reach the point where zint wraps them.
      {bcCode11, "123456", Z("1", "123456"), false},
      {bcCode11, "0-9", Z("1", "0-9"), false},
      {bcCode11, "12345678", Z("1", "12345678"), false},
      // Longer values: our own C and K (unwrapped weights), bars compared without zint's checks.
      {bcCode11, "0123456789-", Z("1", "0123456789-00", {"--vers=2"}), false},
  };
  for (const Case& c : cases)
    ExpectSameAsZint(c);
}

TEST(ZintCrossCheck, Msi) {
  // Our bars are 1 or 3 modules, spaces 2 or 4; zint draws 1 or 2 of each.
  const Classes msi{1, 2, 1, 1};
  const Case cases[] = {
      // Even lengths: our check digit agrees with the published mod 10.
      {bcMSIPlessey, "123456", Z("47", "123456", {"--vers=1"}), false, msi},
      {bcMSIPlessey, "80523", Z("47", "805230"), false, msi},
      {bcMSIPlessey, "1234", Z("47", "1234", {"--vers=1"}), false, msi},
      {bcMSIPlessey, "7", Z("47", "7"), false, msi},
      {bcMSIPlessey, "1234567890123", Z("47", "123456789012354"), false, msi},
  };
  for (const Case& c : cases)
    ExpectSameAsZint(c);
}

TEST(ZintCrossCheck, PostNet) {
  for (const std::string value : {"12345", "123456789", "12345678901", "90210"}) {
    SCOPED_TRACE(value);
    const Encoding e = EncodePattern(bcPostNet, value, {});
    ASSERT_TRUE(e.validation.accepted);
    std::string full;  // full bars only: zint's upper row
    for (char m : e.pattern.modules)
      full += m == '1' ? '1' : '0';
    std::vector<std::string> rows;
    try {
      rows = ZintRows(Z("40", value));
    } catch (const std::exception& failure) {
      FAIL() << failure.what();
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Trimmed(full), Trimmed(rows[0]));
    EXPECT_EQ(Trimmed(BarBits(e.pattern.modules)), Trimmed(rows[1]));
  }
}

}  // namespace
}  // namespace corvantile
