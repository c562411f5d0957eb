// Patterns of the other linear symbologies, built from the published character tables and our
// own start, stop, gap and quiet-zone choices.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Codabar.h"
#include "core/barcode/CodabarTable.h"
#include "core/barcode/Code11.h"
#include "core/barcode/Code11Table.h"
#include "core/barcode/Code128Table.h"
#include "core/barcode/Code39.h"
#include "core/barcode/Code39Tables.h"
#include "core/barcode/Code93.h"
#include "core/barcode/Code93Tables.h"
#include "core/barcode/Encoder.h"
#include "core/barcode/Msi.h"
#include "core/barcode/PostNetTable.h"
#include "core/barcode/TwoOfFiveTable.h"

namespace corvantile {
namespace {

// Expands bar/space widths written as digits.
std::string Widths(std::string_view widths, char bar = '1') {
  std::string out;
  bool isBar = true;
  for (char w : widths) {
    out.append(static_cast<std::size_t>(w - '0'), isBar ? bar : '0');
    isBar = !isBar;
  }
  return out;
}

// Expands N/W elements starting with a bar.
std::string Elements(std::string_view elements, std::size_t wide, char bar = '1') {
  std::string out;
  bool isBar = true;
  for (char e : elements) {
    out.append(e == 'W' ? wide : 1, isBar ? bar : '0');
    isBar = !isBar;
  }
  return out;
}

ModulePattern Encode(TTypBarCode type, std::string_view value, bool autoCheckDigit = true) {
  Encoding e = EncodePattern(type, value, {.showLabels = true, .autoCheckDigit = autoCheckDigit});
  EXPECT_TRUE(e.validation.accepted) << value;
  return e.pattern;
}

std::string C128(std::size_t value) {
  return Widths(kCode128Widths.at(value));
}
const std::string kStartB = Widths(kCode128Widths[104], '2');
const std::string kStartC = Widths(kCode128Widths[105], '2');
const std::string kStop128 = Widths(kCode128StopWidths, '2');

TEST(Code128, DigitsInSetC) {
  // (105 + 1 x 12 + 2 x 34) mod 103 = 82.
  const ModulePattern p = Encode(bcCode128, "1234");
  EXPECT_EQ(p.modules, kStartC + C128(12) + C128(34) + C128(82) + kStop128);
  EXPECT_EQ(p.modules.size(), 57u);
  EXPECT_EQ(p.marks.FirstGroupStart, 12);
  EXPECT_EQ(p.marks.FirstGroupEnd, 43);  // the module before the stop character
  EXPECT_EQ(kStartC, "22020022200");
  EXPECT_EQ(kStop128, "2200022202022");
}

TEST(Code128, AnythingElseInSetB) {
  // Values in set B are the characters' code minus 32.
  EXPECT_EQ(Encode(bcCode128, "123").modules,
            kStartB + C128(17) + C128(18) + C128(19) + C128((104 + 17 + 36 + 57) % 103) + kStop128);
  EXPECT_EQ(Encode(bcCode128, "12A4").modules.substr(0, 11), kStartB);
  EXPECT_EQ(kStartB, "22020020000");
}

TEST(Code128, WithoutCheckCharacter) {
  EXPECT_EQ(Encode(bcCode128, "1234", false).modules, kStartC + C128(12) + C128(34) + kStop128);
}

TEST(Code128, SpecialBytesAreTheirValues) {
  // FNC1 (0xE9) and DEL (0x9A) in set B.
  EXPECT_EQ(Encode(bcCode128, "\xE9\x9A", false).modules,
            kStartB + C128(102) + C128(95) + kStop128);
}

TEST(Ean128, Fnc1First) {
  // (105 + 1 x 102 + 2 x 12) mod 103 = 25.
  EXPECT_EQ(Encode(bcEan128, "12").modules, kStartC + C128(102) + C128(12) + C128(25) + kStop128);
}

std::string C93(std::string_view chars) {
  std::string out = Widths(kCode93StartStopWidths, '2');
  for (char c : chars)
    out += Widths(kCode93Widths.at(kCode93Chars.find(c)));
  return out + Widths(kCode93StartStopWidths, '2') + "2";
}

TEST(Code93, CheckCharacters) {
  // C: 10x1 + 23x2 + 27x3 + 24x4 + 31x5 = 388, mod 47 = 12 "C";
  // K: 12x1 + 10x2 + 23x3 + 27x4 + 24x5 + 31x6 = 515, mod 47 = 45, the (/) shift.
  EXPECT_EQ(Code93Check("VORNA", 20), 'C');
  EXPECT_EQ(Code93Check("VORNAC", 15), '(');
  const ModulePattern p = Encode(bcCode93Standard, "VORNA");
  EXPECT_EQ(p.modules, C93("VORNAC("));
  EXPECT_EQ(p.modules.size(), 82u);
  EXPECT_EQ(p.marks.FirstGroupStart, 10);
  EXPECT_EQ(p.marks.FirstGroupEnd, 71);
  // Without AutoCheckDigit only K, here over "VORNA" itself.
  EXPECT_EQ(Encode(bcCode93Standard, "VORNA", false).modules, C93("VORNAC"));
}

TEST(Code93, WeightsWrap) {
  // C weights run 1..20 and start again: the 21st character from the right weighs 1.
  const std::string value = "1" + std::string(20, '0');
  EXPECT_EQ(Code93Check(value, 20), '1');
  EXPECT_EQ(Code93Check("1" + std::string(14, '0'), 15), 'F');  // weight 15
  EXPECT_EQ(Code93Check("1" + std::string(15, '0'), 15), '1');  // weight 1 again
}

TEST(Code93, FullAscii) {
  EXPECT_EQ(Code93FullAsciiForm("a!$"), ")A(A$");
  EXPECT_EQ(Encode(bcCode93Full, "a!$").modules, Encode(bcCode93Standard, ")A(A$").modules);
}

std::string C39(char c) {
  return Elements(kCode39Elements.at(kCode39Chars.find(c)), 2) + "0";
}
const std::string kStart39 = Elements(kCode39Elements[39], 2, '2') + "0";
const std::string kStop39 = Elements(kCode39Elements[39], 2, '2');

TEST(Code39, StartStopAndGaps) {
  const ModulePattern p = Encode(bcCode39Standard, "A*");
  EXPECT_EQ(p.modules, kStart39 + C39('A') + C39('*') + kStop39);
  EXPECT_EQ(kStart39, "2002022022020");
  EXPECT_EQ(p.marks.FirstGroupStart, 14);
  EXPECT_EQ(p.marks.FirstGroupEnd, 13 + 2 * 13 - 1);
}

TEST(Code39, FullAscii) {
  EXPECT_EQ(Code39FullAsciiForm("a:"), "+A/Z");
  EXPECT_EQ(Code39FullAsciiForm("!@\x80"), "/A%V%T");
  EXPECT_EQ(Encode(bcCode39Full, "a:").modules, Encode(bcCode39Standard, "+A/Z").modules);
}

TEST(Pzn, Code39WithDash) {
  EXPECT_EQ(Encode(bcPZN, "1234562").modules, Encode(bcCode39Standard, "-1234562").modules);
}

std::string Bar(char c, char bar = '1') {
  return Elements(kCodabarElements.at(kCodabarChars.find(c)), 2, bar);
}

TEST(Codabar, FramedByItsOwnStartAndStopA) {
  const ModulePattern p = Encode(bcCodabar, "A12A", false);
  const std::string expected = Bar('A', '2') + "0" + Bar('A') + "0" + Bar('1') + "0" + Bar('2') +
                               "0" + Bar('A') + "0" + Bar('A', '2');
  EXPECT_EQ(p.modules, expected);
  EXPECT_EQ(p.marks.FirstGroupStart, 12);
  EXPECT_EQ(Bar('A', '2') + "0", "20220020020");
}

TEST(Codabar, CheckCharacter) {
  // 16 + 0 + 1 + 2 + 3 + 15 + 10 + 11 + 13 + 12 + 6 + 8 + 16 = 113, mod 16 = 1.
  EXPECT_EQ(CodabarCheck("A0123+-$/:68A"), '1');
  const ModulePattern p = Encode(bcCodabar, "5");
  EXPECT_EQ(p.modules, Bar('A', '2') + "0" + Bar('5') + "0" + Bar('5') + "0" + Bar('A', '2'));
}

TEST(AbcCodabar, ValueFramesItselfAndSpacesSeparate) {
  const ModulePattern p = Encode(bcABCCodabar, "A1B C2D");
  const std::string expected = Bar('A') + "0" + Bar('1') + "0" + Bar('B') + "0" +
                               std::string(12, '0') + Bar('C') + "0" + Bar('2') + "0" + Bar('D') +
                               "0";
  EXPECT_EQ(p.modules, expected);
  EXPECT_EQ(p.modules.find('2'), std::string::npos);
  EXPECT_EQ(p.marks.FirstGroupStart, 1);
  EXPECT_EQ(p.marks.FirstGroupEnd, static_cast<int>(expected.size()) - 1);
}

TEST(Code11, TwoCheckCharactersWithoutWrapping) {
  // C: 6x1 + 5x2 + 4x3 + 3x4 + 2x5 + 1x6 = 56, mod 11 = 1; K over "1234561": 78, mod 11 = 1.
  EXPECT_EQ(Code11Check("123456"), '1');
  EXPECT_EQ(Code11Check("1234561"), '1');
  // "-" weighs 10 x 1, then 9 x 2 ... 0 x 11: 220, mod 11 = 0.
  EXPECT_EQ(Code11Check("0123456789-"), '0');
  std::string expected = Elements(kCode11StartStop, 2, '2') + "0";
  for (char c : std::string("12345611"))
    expected += Elements(kCode11Elements.at(kCode11Chars.find(c)), 2) + "0";
  expected += Elements(kCode11StartStop, 2, '2');
  EXPECT_EQ(Encode(bcCode11, "123456").modules, expected);
  EXPECT_EQ(expected.substr(0, 8), "20220020");
}

std::string Digit25(char d) {
  return std::string(kTwoOfFiveWidths.at(static_cast<std::size_t>(d - '0')));
}

TEST(TwoOfFive, DiscreteVariants) {
  auto barsOnly = [](std::string_view elements, std::size_t wide) {
    std::string out;
    for (char e : elements)
      out += std::string(e == 'W' ? wide : 1, '1') + "0";
    return out;
  };
  auto spacesOnly = [](std::string_view elements, std::size_t wide) {
    std::string out;
    for (char e : elements)
      out += std::string(e == 'W' ? wide : 1, '0') + "1";
    return out;
  };
  const struct {
    TTypBarCode type;
    std::string expected;
  } cases[] = {
      {bc25Datalogic,
       "2020" + Elements(Digit25('1'), 2) + "0" + Elements(Digit25('9'), 2) + "0" + "2202"},
      {bc25Matrix,
       "22202020" + Elements(Digit25('1'), 2) + "0" + Elements(Digit25('9'), 2) + "0" + "2220202"},
      // Coop draws 1 with the widths of 7 and 9 with those of 5.
      {bc25Coop,
       "220220" + Elements(Digit25('7'), 2) + "0" + Elements(Digit25('5'), 2) + "0" + "20022"},
      {bc25Industrial,
       "22022020" + barsOnly(Digit25('1'), 2) + barsOnly(Digit25('9'), 2) + "2202022"},
      {bc25IATA, "2020" + barsOnly(Digit25('1'), 3) + barsOnly(Digit25('9'), 3) + "22202"},
      {bc25Invert,
       "20002000202" + spacesOnly(Digit25('1'), 3) + spacesOnly(Digit25('9'), 3) + "0002020002"},
  };
  for (const auto& c : cases) {
    const ModulePattern p = Encode(c.type, "19");
    EXPECT_EQ(p.modules, c.expected) << c.type;
    EXPECT_GT(p.marks.FirstGroupStart, 1) << c.type;
  }
}

TEST(TwoOfFive, Interleaved) {
  const ModulePattern p = Encode(bc25Interleaved, "123456");
  EXPECT_EQ(p.modules.size(), 70u);  // 10 + 4 + 3 x 14 + 4 + 10
  EXPECT_EQ(p.modules.substr(0, 14), std::string(10, ' ') + "1010");
  EXPECT_EQ(p.modules.substr(56), "1101" + std::string(10, ' '));
  EXPECT_EQ(p.modules.find('2'), std::string::npos);  // start and stop are not lengthened
  EXPECT_EQ(p.marks.FirstGroupStart, 15);
  EXPECT_EQ(p.marks.FirstGroupEnd, 55);
  // Pair 1 2: bars W N N N W of 1, spaces N W N N W of 2.
  EXPECT_EQ(p.modules.substr(14, 14),
            "11"
            "0"
            "1"
            "00"
            "1"
            "0"
            "1"
            "0"
            "11"
            "00");
}

TEST(UpcShipping, AddOnAfterNineBlanks) {
  const ModulePattern main = Encode(bcUPCShipping, "12345678901231");
  EXPECT_EQ(main.modules, Encode(bc25Interleaved, "12345678901231").modules);
  EXPECT_EQ(main.marks.AddOnStart, 126 + 20);
  const ModulePattern p = Encode(bcUPCShipping, "12345678901231 123456");
  std::string addOn = Encode(bc25Interleaved, "123456").modules;
  addOn[0] = 'X';
  EXPECT_EQ(p.modules, main.modules + std::string(9, ' ') + addOn);
  EXPECT_EQ(p.marks.AddOnStart, 126 + 9 + 20);
  EXPECT_EQ(p.marks.FirstGroupStart, 15);
  EXPECT_EQ(p.marks.FirstGroupEnd, main.marks.FirstGroupEnd);
}

TEST(Msi, CheckDigits) {
  // Odd positions 1+3+5 = 9; "246" x 2 = 492 gives 15; (10 - 24 mod 10) mod 10 = 6.
  EXPECT_EQ(MsiCheckDigit("123456"), '6');
  // Counted from the left also for odd lengths: 1+3+5+7 = 16, "246" x 2 = 492: 15, check 9.
  EXPECT_EQ(MsiCheckDigit("1234567"), '9');
  const struct {
    std::string value;
    std::size_t characters;
  } cases[] = {{"7", 1}, {"12", 3}, {"123456789012", 13}, {"1234567890123", 15}};
  for (const auto& c : cases) {
    const ModulePattern p = Encode(bcMSIPlessey, c.value);
    EXPECT_EQ(p.modules.size(), (1 + 4 * c.characters + 2) * 5) << c.value;
    const int length = static_cast<int>(p.modules.size());
    EXPECT_EQ(p.marks.FirstGroupStart, length / 4);
    EXPECT_EQ(p.marks.FirstGroupEnd, length - length / 4);
  }
  // Start bit 1, then 7 = 0111, then stop 00.
  EXPECT_EQ(Encode(bcMSIPlessey, "7").modules,
            std::string("11100") + "10000" + "11100" + "11100" + "11100" + "10000" + "10000");
}

TEST(Msi, LetterAtAnEvenPositionIsANumberConversionFailure) {
  EXPECT_THROW(EncodePattern(bcMSIPlessey, "1A", {}), BarcodeConversionFailure);
  EXPECT_NO_THROW(EncodePattern(bcMSIPlessey, "A1", {}));
  EXPECT_NO_THROW(EncodePattern(bcMSIPlessey, "A", {}));  // a single character has no check
}

TEST(PostNet, FrameBarsAndCheckDigit) {
  const ModulePattern p = Encode(bcPostNet, "12345");
  std::string bits = "1";
  for (char d : std::string("123455"))
    bits += kPostNetBars.at(static_cast<std::size_t>(d - '0'));
  bits += "1";  // 1+2+3+4+5 = 15: check 5
  std::string expected;
  for (char b : bits)
    expected += b == '1' ? "10" : "M0";
  expected.pop_back();
  EXPECT_EQ(p.modules, expected);
  EXPECT_EQ(p.modules.size(), 63u);
  EXPECT_EQ(p.marks, LayoutMarks{});
}

TEST(Encoder, MarksAreFreshForEveryEncoding) {
  EXPECT_EQ(Encode(bcEan13, "9771210107001").marks.SecondGroupStart, 59);
  EXPECT_EQ(Encode(bcCode39Standard, "VORNA").marks.SecondGroupStart, 0);
  const Encoding refused = EncodePattern(bcCode39Standard, "vorna", {});
  EXPECT_TRUE(refused.pattern.modules.empty());
  EXPECT_EQ(refused.pattern.marks, LayoutMarks{});
  EXPECT_THROW(EncodePattern(static_cast<TTypBarCode>(-1), "1", {}), BarcodeRangeFailure);
}

}  // namespace
}  // namespace corvantile
