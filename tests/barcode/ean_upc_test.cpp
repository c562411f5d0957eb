// EAN/UPC patterns built from named pieces: the ISO/IEC 15420 number sets and guards, our text
// room, gaps and marks.
#include <gtest/gtest.h>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/EanUpc.h"
#include "core/barcode/EanUpcTables.h"
#include "core/barcode/Encoder.h"

namespace corvantile {
namespace {

std::string A(char d) {
  return std::string(kEanSetA.at(static_cast<std::size_t>(d - '0')));
}
std::string B(char d) {
  return std::string(kEanSetB.at(static_cast<std::size_t>(d - '0')));
}
std::string C(std::string_view digits) {
  std::string out;
  for (char d : digits)
    out += kEanSetC.at(static_cast<std::size_t>(d - '0'));
  return out;
}
std::string Lengthened(std::string modules) {
  for (char& m : modules)
    if (m == '1') m = '2';
  return modules;
}

const std::string kGuard = "202";
const std::string kCentre = "02020";
const std::string kUpcEGuard = "020202";
const std::string kTextRoom(8, ' ');
const std::string kAddOnHead = "000000000X1011";  // nine-module gap, zone marker, start guard

ModulePattern Encode(TTypBarCode type, std::string_view value, bool showLabels = true) {
  Encoding e = EncodePattern(type, value, {.showLabels = showLabels});
  EXPECT_TRUE(e.validation.accepted) << value;
  return e.pattern;
}

// Leading 9 selects ABBABA for 7 7 1 2 1 0.
const std::string kEan13Body =
    kGuard + A('7') + B('7') + B('1') + A('2') + B('1') + A('0') + kCentre + C("107001") + kGuard;

TEST(Ean13, WithTextRoom) {
  const ModulePattern p = Encode(bcEan13, "9771210107001");
  EXPECT_EQ(p.modules, kTextRoom + kEan13Body);
  EXPECT_EQ(p.modules.size(), 103u);
  // Every mark moves by the text room, those still unset included.
  EXPECT_EQ(p.marks, (LayoutMarks{12, 52, 59, 99, 8, 8}));
}

TEST(Ean13, WithoutTextRoom) {
  const ModulePattern p = Encode(bcEan13, "9771210107001", false);
  EXPECT_EQ(p.modules, kEan13Body);
  EXPECT_EQ(p.modules.size(), 95u);
  EXPECT_EQ(p.marks, (LayoutMarks{4, 44, 51, 91, 0, 0}));
}

TEST(Ean13, TwoDigitAddOn) {
  // 12 mod 4 = 0 selects AA.
  const ModulePattern p = Encode(bcEan13, "9771210107001 12", false);
  EXPECT_EQ(p.modules, kEan13Body + kAddOnHead + A('1') + "01" + A('2'));
  EXPECT_EQ(p.modules.size(), 125u);
  EXPECT_EQ(p.marks.AddOnStart, 105);
  EXPECT_EQ(Encode(bcEan13, "9771210107001 12").marks.AddOnStart, 113);
}

TEST(Ean13, TwoDigitAddOnParities) {
  const struct {
    std::string addOn, tail;
  } cases[] = {
      {"13", A('1') + "01" + B('3')},
      {"14", B('1') + "01" + A('4')},
      {"15", B('1') + "01" + B('5')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Encode(bcEan13, "9771210107001 " + c.addOn, false).modules,
              kEan13Body + kAddOnHead + c.tail);
}

TEST(Ean13, FiveDigitAddOn) {
  // 3 x (5 + 4 + 5) + 9 x (2 + 9) = 141: row 1, BABAA.
  const ModulePattern p = Encode(bcEan13, "9771210107001 52495", false);
  EXPECT_EQ(p.modules, kEan13Body + kAddOnHead + B('5') + "01" + A('2') + "01" + B('4') + "01" +
                           A('9') + "01" + A('5'));
}

TEST(Ean13, ValueWithoutCheckDigitIsARangeFailure) {
  // Validation admits twelve digits because the component completes them first.
  EXPECT_THROW(EncodePattern(bcEan13, "977121010700", {}), BarcodeRangeFailure);
}

TEST(Ean8, PatternAndMarks) {
  const std::string body =
      kGuard + A('1') + A('2') + A('3') + A('4') + kCentre + C("5670") + kGuard;
  const ModulePattern p = Encode(bcEan8, "12345670");  // no text room even with labels
  EXPECT_EQ(p.modules, body);
  EXPECT_EQ(p.modules.size(), 67u);
  EXPECT_EQ(p.marks, (LayoutMarks{4, 30, 37, 63, 0, 0}));
  const ModulePattern addOn = Encode(bcEan8, "12345670 12");
  EXPECT_EQ(addOn.modules, body + kAddOnHead + A('1') + "01" + A('2'));
  EXPECT_EQ(addOn.marks.AddOnStart, 77);
  EXPECT_TRUE(EncodeEan8("1234567", {}).modules.empty());
  EXPECT_EQ(EncodeEan8("1234567", {}).marks, LayoutMarks{});
}

TEST(UpcA, TrailingRoomAndGuardLengthDigits) {
  const std::string body = kGuard + Lengthened(A('0')) + A('1') + A('2') + A('3') + A('4') +
                           A('5') + kCentre + C("67890") + Lengthened(C("5")) + kGuard;
  const ModulePattern p = Encode(bcUPCA, "012345678905");
  EXPECT_EQ(p.modules, kTextRoom + body + std::string(9, ' '));
  EXPECT_EQ(p.modules.size(), 112u);
  EXPECT_EQ(p.marks, (LayoutMarks{19, 52, 59, 92, 8, 104}));
  const ModulePattern bare = Encode(bcUPCA, "012345678905", false);
  EXPECT_EQ(bare.modules, body);
  EXPECT_EQ(bare.marks, (LayoutMarks{11, 44, 51, 84, 0, 96}));
  // An add-on takes the place of the trailing room.
  EXPECT_EQ(Encode(bcUPCA, "012345678905 12").modules,
            kTextRoom + body + kAddOnHead + A('1') + "01" + A('2'));
}

TEST(UpcE, CheckDigitZeroGivesEvenEvenEvenOddOddOdd) {
  const ModulePattern e0 = Encode(bcUPCE0, "00145620", false);
  EXPECT_EQ(e0.modules, kGuard + B('0') + B('1') + B('4') + A('5') + A('6') + A('2') + kUpcEGuard);
  EXPECT_EQ(e0.marks, (LayoutMarks{4, 44, 0, 0, 0, 52}));
  // Number system 1 takes the complementary row.
  const ModulePattern e1 = Encode(bcUPCE1, "00145620", false);
  EXPECT_EQ(e1.modules, kGuard + A('0') + A('1') + A('4') + B('5') + B('6') + B('2') + kUpcEGuard);
}

TEST(UpcE, RoomAndAddOn) {
  const std::string body =
      kGuard + B('1') + A('2') + A('3') + B('4') + B('5') + A('6') + kUpcEGuard;  // check 5: EOOEEO
  const ModulePattern p = Encode(bcUPCE0, "01234565");
  EXPECT_EQ(p.modules, kTextRoom + body + std::string(5, ' '));
  EXPECT_EQ(p.marks, (LayoutMarks{12, 52, 8, 8, 8, 60}));
  EXPECT_EQ(Encode(bcUPCE0, "01234565 12", false).modules,
            body + kAddOnHead + A('1') + "01" + A('2'));
}

TEST(BookNumbers, DrawnAsEan13) {
  const struct {
    TTypBarCode type;
    std::string ean13;
  } cases[] = {
      {bcISBN, "9788072261024"},
      {bcISSN, "9778072261025"},
      {bcISMN, "9798072261023"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HumanReadableEan13Form(c.type, "80-7226-102-9"), c.ean13);
    EXPECT_EQ(Encode(c.type, "80-7226-102-9").modules, Encode(bcEan13, c.ean13).modules);
  }
  EXPECT_EQ(HumanReadableEan13Form(bcISBN, "80-7226-102-X 12"), "9788072261024 12");
  EXPECT_EQ(HumanReadableEan13Form(bcEan13, "80-7226"), "80-7226");
  EXPECT_EQ(Encode(bcISBN, "80-7226-102-X 12").modules,
            Encode(bcEan13, "9788072261024 12").modules);
}

TEST(Jan, ThirteenDigitsTakeTheEanCheck) {
  EXPECT_EQ(Ean13Form("", "491234567890"), "4912345678904");
  EXPECT_EQ(Encode(bcJAN13, "491234567890").modules, Encode(bcEan13, "4912345678904").modules);
  EXPECT_EQ(Encode(bcJAN8, "49123456").modules, Encode(bcEan8, "49123456").modules);
}

}  // namespace
}  // namespace corvantile
