// PDF417: the symbol character tables and Reed-Solomon coefficients of ISO/IEC 15438, our
// compaction and grid rules, and symbols read back by the independent reader ZXingReader.
#include "core/barcode/Pdf417.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <random>
#include <set>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Pdf417ReedSolomon.h"
#include "core/barcode/Pdf417Tables.h"
#include "pdf417_zxing.h"

namespace corvantile {
namespace {

using testing::ZxingDecode;

std::vector<int> Widths(std::uint32_t entry) {
  std::vector<int> w(8);
  for (std::size_t i = 8; i-- > 0;) {
    w[i] = static_cast<int>(entry % 10);
    entry /= 10;
  }
  return w;
}

const Pdf417Cluster& Cluster(int k) {
  return k == 0 ? kPdf417Cluster0 : k == 3 ? kPdf417Cluster3 : kPdf417Cluster6;
}

// Codewords of a value with the defaults except the mode.
Pdf417Codewords Codewords(std::string_view value, psPDF417Mode mode = psPDF417Alphanumeric,
                          int cols = 10, int rows = 0,
                          psPDF417ErrorCorrection level = psPDF417AutoEC) {
  return BuildPdf417Codewords(value, cols, rows, level, mode);
}

// The data part, latch included: after the length descriptor, before padding.
std::vector<int> Data(std::string_view value, psPDF417Mode mode = psPDF417Alphanumeric) {
  return Pdf417DataCodewords(value, mode);
}

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b)
    s += static_cast<char>(b);
  return s;
}

TEST(Pdf417Tables, EveryEntryIsFourBarsAndFourSpacesOfSeventeenModules) {
  for (int k : {0, 3, 6}) {
    for (std::size_t cw = 0; cw < 929; ++cw) {
      const std::vector<int> w = Widths(Cluster(k)[cw]);
      int sum = 0;
      for (int x : w) {
        EXPECT_GE(x, 1) << k << " " << cw;
        EXPECT_LE(x, 6) << k << " " << cw;
        sum += x;
      }
      EXPECT_EQ(sum, 17) << k << " " << cw;
      // The cluster number from the bar widths, (b1 - b2 + b3 - b4 + 9) mod 9.
      EXPECT_EQ((w[0] - w[2] + w[4] - w[6] + 9) % 9, k) << cw;
    }
  }
}

TEST(Pdf417Tables, NoPatternServesTwoCodewords) {
  std::set<std::uint32_t> seen;
  for (int k : {0, 3, 6})
    for (std::uint32_t e : Cluster(k))
      seen.insert(e);
  EXPECT_EQ(seen.size(), 3u * 929u);
}

TEST(Pdf417Tables, FirstAndLastEntriesAsTheStandardListsThem) {
  EXPECT_EQ(kPdf417Cluster0[0], 31111136u);
  EXPECT_EQ(kPdf417Cluster3[0], 51111125u);
  EXPECT_EQ(kPdf417Cluster6[0], 21111155u);
  EXPECT_EQ(kPdf417Cluster0[1], 41111144u);
  EXPECT_EQ(kPdf417Cluster0[928], 21514112u);
  EXPECT_EQ(kPdf417Cluster3[928], 12621221u);
  EXPECT_EQ(kPdf417Cluster6[928], 33611111u);
  EXPECT_EQ(Pdf417CodewordModules(0, 0), "11101010111000000");
  EXPECT_EQ(kPdf417Start.size(), 17u);
  EXPECT_EQ(kPdf417Stop.size(), 18u);
}

TEST(Pdf417ReedSolomon, CoefficientsOfTheLowLevelsAsPublished) {
  EXPECT_EQ(Pdf417GeneratorCoefficients(0), (std::vector<int>{27, 917}));
  EXPECT_EQ(Pdf417GeneratorCoefficients(1), (std::vector<int>{522, 568, 723, 809}));
  EXPECT_EQ(Pdf417GeneratorCoefficients(2),
            (std::vector<int>{237, 308, 436, 284, 646, 653, 428, 379}));
  EXPECT_EQ(Pdf417GeneratorCoefficients(3),
            (std::vector<int>{274, 562, 232, 755, 599, 524, 801, 132, 295, 116, 442, 428, 295, 42,
                              176, 65}));
  for (int level = 0; level <= 8; ++level)
    EXPECT_EQ(Pdf417GeneratorCoefficients(level).size(), static_cast<std::size_t>(2 << level));
  EXPECT_THROW(Pdf417GeneratorCoefficients(9), BarcodeRangeFailure);
  EXPECT_THROW(Pdf417GeneratorCoefficients(-1), BarcodeRangeFailure);
}

TEST(Pdf417ReedSolomon, StandardExampleAtLevelOne) {
  const std::vector<int> data{5, 453, 178, 121, 239};
  EXPECT_EQ(Pdf417ErrorCorrection(data, 1), (std::vector<int>{452, 327, 657, 619}));
}

// Every complete codeword sequence has the roots 3^1 .. 3^k of its generator: short random
// sequences, and the largest codeword filling the sequence's room, where the division's sums
// run highest.
TEST(Pdf417ReedSolomon, CodewordPolynomialVanishesAtTheGeneratorRoots) {
  std::mt19937 random(417);
  std::uniform_int_distribution<int> codeword(0, 928);
  for (int level = 0; level <= 8; ++level) {
    const std::size_t full = static_cast<std::size_t>(kPdf417Capacity - Pdf417EcCount(level));
    std::vector<int> randomData(40);
    for (int& c : randomData)
      c = codeword(random);
    for (std::vector<int> all : {randomData, std::vector<int>(full, 928)}) {
      const std::size_t dataCount = all.size();
      const std::vector<int> ec = Pdf417ErrorCorrection(all, level);
      all.insert(all.end(), ec.begin(), ec.end());
      std::int64_t root = 1;
      for (std::size_t i = 1; i <= ec.size(); ++i) {
        root = root * 3 % 929;
        std::int64_t v = 0;
        for (int c : all)
          v = (v * root + c) % 929;
        EXPECT_EQ(v, 0) << "level " << level << ", " << dataCount << " codewords, root " << i;
      }
    }
  }
}

TEST(Pdf417Settings, InitialValuesAndNotifications) {
  TpsPDF417 s;
  EXPECT_EQ(s.Mode(), psPDF417Alphanumeric);
  EXPECT_EQ(s.Rows(), 0);
  EXPECT_EQ(s.Cols(), 10);
  EXPECT_EQ(s.SecurityLevel(), psPDF417AutoEC);
  EXPECT_FALSE(s.Truncated());
  EXPECT_TRUE(s.PaintIfSmall());

  int repaints = 0;
  int changes = 0;
  s.SetRepaintRequest([&] { ++repaints; });
  s.OnChange = [&](TpsPDF417&) { ++changes; };
  s.SetCols(10);  // unchanged: nothing happens
  s.SetTruncated(false);
  EXPECT_EQ(changes, 0);
  s.SetCols(4);
  s.SetMode(psPDF417Numeric);
  s.SetSecurityLevel(psPDF417Error8);
  s.SetRows(3);
  s.SetTruncated(true);
  s.SetPaintIfSmall(false);
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(repaints, 6);
  EXPECT_EQ(s.Cols(), 4);
  EXPECT_EQ(s.SecurityLevel(), psPDF417Error8);
  s.Assign(Pdf417Settings{});
  EXPECT_EQ(changes, 7);
  EXPECT_EQ(s.Settings(), Pdf417Settings{});
  EXPECT_THROW(s.SetMode(static_cast<psPDF417Mode>(5)), BarcodeRangeFailure);
  EXPECT_THROW(s.SetSecurityLevel(static_cast<psPDF417ErrorCorrection>(10)), BarcodeRangeFailure);
  EXPECT_EQ(changes, 7);
}

TEST(Pdf417Check, AllowedBytesPerMode) {
  EXPECT_NO_THROW(CheckPdf417Value("", psPDF417Numeric));
  EXPECT_NO_THROW(CheckPdf417Value("\t\r\n ~Az", psPDF417Alphanumeric));
  EXPECT_NO_THROW(CheckPdf417Value("09afAF", psPDF417BinaryHex));
  EXPECT_NO_THROW(CheckPdf417Value(AllBytes(), psPDF417Binary));
  EXPECT_NO_THROW(CheckPdf417Value(AllBytes(), psPDF417AutoCode));
  EXPECT_THROW(CheckPdf417Value("\x7f", psPDF417Alphanumeric), Pdf417CharFailure);
  EXPECT_THROW(CheckPdf417Value("\x0b", psPDF417Alphanumeric), Pdf417CharFailure);
  EXPECT_THROW(CheckPdf417Value("0g", psPDF417BinaryHex), Pdf417CharFailure);
  EXPECT_THROW(CheckPdf417Value(" 1", psPDF417Numeric), Pdf417CharFailure);
}

TEST(Pdf417Check, CyrillicLetterInTextFailsAtPositionOne) {
  const std::string zhe = "\xC6";  // Ж in Windows-1251
  try {
    int cols = 10, rows = 0;
    EncodeRows(zhe, cols, rows, psPDF417AutoEC, psPDF417Alphanumeric, false);
    FAIL() << "no failure";
  } catch (const Pdf417CharFailure& f) {
    EXPECT_EQ(std::string(f.what()), "Bad char in PDF417, position 1, char : " + zhe);
    EXPECT_EQ(f.Position(), 1);
    EXPECT_EQ(f.Byte(), '\xC6');
  }
}

TEST(Pdf417Check, LetterInNumericFailsAtPositionThree) {
  try {
    SymbolWidth("12a", 10, 0, psPDF417AutoEC, psPDF417Numeric, false);
    FAIL() << "no failure";
  } catch (const Pdf417CharFailure& f) {
    EXPECT_STREQ(f.what(), "Bad char in PDF417, position 3, char : a");
  }
}

TEST(Pdf417Text, EmptyValueIsDescriptorAndOnePad) {
  const Pdf417Codewords p = Codewords("");
  EXPECT_EQ(p.level, 2);
  EXPECT_EQ(p.dataCount, 2);
  ASSERT_EQ(p.codewords.size(), 10u);
  EXPECT_EQ(p.codewords[0], 2);
  EXPECT_EQ(p.codewords[1], 900);
  EXPECT_EQ(p.cols, 10);
  EXPECT_EQ(p.rows, 1);
}

TEST(Pdf417Text, OneLetterGivesOneRowOf239Modules) {
  const Pdf417Codewords p = Codewords("A");
  EXPECT_EQ(std::vector<int>(p.codewords.begin(), p.codewords.begin() + 2),
            (std::vector<int>{2, 29}));
  EXPECT_EQ(p.codewords.size(), 10u);
  EXPECT_EQ(p.level, 2);
  int cols = 10, rows = 0;
  const std::vector<std::string> r =
      EncodeRows("A", cols, rows, psPDF417AutoEC, psPDF417Alphanumeric, false);
  EXPECT_EQ(cols, 10);
  EXPECT_EQ(rows, 1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 239u);
  EXPECT_EQ(r[0].substr(0, 17), std::string(kPdf417Start));
  EXPECT_EQ(r[0].substr(r[0].size() - 18), std::string(kPdf417Stop));
  EXPECT_EQ(SymbolWidth("A", 10, 0, psPDF417AutoEC, psPDF417Alphanumeric, false), 239);

  const std::vector<std::string> t = EncodeRows("A", Pdf417Settings{.Truncated = true});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].size(), 205u);
  EXPECT_EQ(t[0].back(), '1');
  EXPECT_EQ(t[0].substr(0, 204), r[0].substr(0, 204));
  EXPECT_EQ(SymbolWidth("A", Pdf417Settings{.Truncated = true}), 205);
}

TEST(Pdf417Text, SubModeSwitches) {
  EXPECT_EQ(Pdf417TextValues("ab"), (std::vector<int>{27, 0, 1, 29}));
  EXPECT_EQ(Data("ab"), (std::vector<int>{810, 59}));
  EXPECT_EQ(Pdf417TextValues("aB"), (std::vector<int>{27, 0, 27, 1}));
  EXPECT_EQ(Data("aB"), (std::vector<int>{810, 811}));
  EXPECT_EQ(Pdf417TextValues("aBC"), (std::vector<int>{27, 0, 28, 28, 1, 2}));
  EXPECT_EQ(Pdf417TextValues("A;"), (std::vector<int>{0, 29, 0, 29}));
  EXPECT_EQ(Data("A;"), (std::vector<int>{29, 29}));
  EXPECT_EQ(Pdf417TextValues("A;;"), (std::vector<int>{0, 28, 25, 0, 0, 29}));
  EXPECT_EQ(Data("A;;"), (std::vector<int>{28, 750, 29}));
}

// One row per line of the switching table.
TEST(Pdf417Text, EveryLineOfTheSwitchingTable) {
  // From Alpha.
  EXPECT_EQ(Pdf417TextValues("A1"), (std::vector<int>{0, 28, 1, 29}));
  EXPECT_EQ(Pdf417TextValues("A,"), (std::vector<int>{0, 28, 13, 29}));  // Mixed before Punctuation
  EXPECT_EQ(Pdf417TextValues("A;!"), (std::vector<int>{0, 28, 25, 0, 10, 29}));
  EXPECT_EQ(Pdf417TextValues(";A"), (std::vector<int>{29, 0, 0, 29}));
  EXPECT_EQ(Pdf417TextValues("Aa"), (std::vector<int>{0, 27, 0, 29}));
  // From Lower.
  EXPECT_EQ(Pdf417TextValues("aAB"), (std::vector<int>{27, 0, 28, 28, 0, 1}));
  EXPECT_EQ(Pdf417TextValues("aA1"), (std::vector<int>{27, 0, 27, 0, 28, 1}));
  EXPECT_EQ(Pdf417TextValues("a1"), (std::vector<int>{27, 0, 28, 1}));
  EXPECT_EQ(Pdf417TextValues("a;\n"), (std::vector<int>{27, 0, 28, 25, 0, 15}));
  EXPECT_EQ(Pdf417TextValues("a;b"), (std::vector<int>{27, 0, 29, 0, 1, 29}));
  // From Mixed.
  EXPECT_EQ(Pdf417TextValues("1A"), (std::vector<int>{28, 1, 28, 0}));
  EXPECT_EQ(Pdf417TextValues("1a"), (std::vector<int>{28, 1, 27, 0}));
  EXPECT_EQ(Pdf417TextValues("1@,"), (std::vector<int>{28, 1, 25, 3, 13, 29}));
  EXPECT_EQ(Pdf417TextValues("1@2"), (std::vector<int>{28, 1, 29, 3, 2, 29}));
  // From Punctuation.
  EXPECT_EQ(Pdf417TextValues("A;;B"), (std::vector<int>{0, 28, 25, 0, 0, 29, 1, 29}));
  EXPECT_EQ(Pdf417TextValues("A;;b"), (std::vector<int>{0, 28, 25, 0, 0, 29, 27, 1}));
  EXPECT_EQ(Pdf417TextValues("A;;1"), (std::vector<int>{0, 28, 25, 0, 0, 29, 28, 1}));
  EXPECT_EQ(Pdf417TextValues("A;; "), (std::vector<int>{0, 28, 25, 0, 0, 29, 26, 29}));
  // The blank needs no switch in Alpha, Lower or Mixed.
  EXPECT_EQ(Pdf417TextValues("a 1 "), (std::vector<int>{27, 0, 26, 28, 1, 26}));
  EXPECT_EQ(Pdf417TextValues(""), (std::vector<int>{}));
}

TEST(Pdf417Numeric, FourDigitsAfterTheLatch) {
  const Pdf417Codewords p = Codewords("1234", psPDF417Numeric, 1);
  EXPECT_EQ(std::vector<int>(p.codewords.begin(), p.codewords.begin() + 4),
            (std::vector<int>{4, 902, 12, 434}));  // 11234 in base 900
  EXPECT_EQ(p.dataCount, 4);
}

TEST(Pdf417Numeric, FiftyDigitsFormGroupsOf44And6) {
  const std::string digits = "12345678901234567890123456789012345678901234567890";
  const std::vector<int> d = Data(digits, psPDF417Numeric);
  // 1 followed by 44 digits is below 900^15, 1 followed by 6 digits below 900^3.
  ASSERT_EQ(d.size(), 1u + 15u + 3u);
  EXPECT_EQ(d[0], 902);
  // 1567890 = 1 * 900^2 + 842 * 900 + 90.
  EXPECT_EQ(std::vector<int>(d.end() - 3, d.end()), (std::vector<int>{1, 842, 90}));
  // The first group read back from base 900 in decimal, digit by digit.
  std::vector<int> decimal{0};
  for (std::size_t i = 1; i <= 15; ++i) {
    int carry = d[i];
    for (std::size_t j = decimal.size(); j-- > 0;) {
      const int v = decimal[j] * 900 + carry;
      decimal[j] = v % 10;
      carry = v / 10;
    }
    while (carry > 0) {
      decimal.insert(decimal.begin(), carry % 10);
      carry /= 10;
    }
  }
  std::string text;
  for (int x : decimal)
    text += static_cast<char>('0' + x);
  text.erase(0, text.find_first_not_of('0'));
  EXPECT_EQ(text, "1" + digits.substr(0, 44));
}

TEST(Pdf417Bytes, HexDigitsBecomeBytes) {
  EXPECT_EQ(Data("4a", psPDF417BinaryHex), (std::vector<int>{901, 0x4A}));
  EXPECT_EQ(Data("ABC", psPDF417BinaryHex), (std::vector<int>{901, 0x0A, 0xBC}));
  EXPECT_EQ(Data("", psPDF417BinaryHex), (std::vector<int>{924}));
}

TEST(Pdf417Bytes, GroupsOfSixAndSingleBytes) {
  // "ABCDEF" = 0x414243444546 = 71752852194630 = 109, 326, 368, 127, 330 in base 900.
  const std::vector<int> six = Data("ABCDEF", psPDF417Binary);
  EXPECT_EQ(six, (std::vector<int>{924, 109, 326, 368, 127, 330}));
  std::uint64_t v = 0;
  for (std::size_t i = 1; i < 6; ++i)
    v = v * 900 + static_cast<std::uint64_t>(six[i]);
  EXPECT_EQ(v, 0x414243444546u);
  const std::vector<int> seven = Data("ABCDEFG", psPDF417Binary);
  ASSERT_EQ(seven.size(), 7u);
  EXPECT_EQ(seven[0], 901);
  EXPECT_EQ(std::vector<int>(seven.begin() + 1, seven.begin() + 6),
            std::vector<int>(six.begin() + 1, six.end()));
  EXPECT_EQ(seven[6], 71);
  EXPECT_EQ(Data("ABCDEFG", psPDF417AutoCode), seven);
  EXPECT_EQ(Data("", psPDF417Binary), (std::vector<int>{924}));
}

TEST(Pdf417Level, AutomaticLevelByCodewordCount) {
  EXPECT_EQ(Pdf417AutoLevel(1), 2);
  EXPECT_EQ(Pdf417AutoLevel(40), 2);
  EXPECT_EQ(Pdf417AutoLevel(41), 3);
  EXPECT_EQ(Pdf417AutoLevel(160), 3);
  EXPECT_EQ(Pdf417AutoLevel(161), 4);
  EXPECT_EQ(Pdf417AutoLevel(320), 4);
  EXPECT_EQ(Pdf417AutoLevel(321), 5);
  EXPECT_EQ(Pdf417AutoLevel(863), 5);
  EXPECT_EQ(Pdf417AutoLevel(864), 6);
  // Counted before padding: 40 codewords stay at level 2 however wide the grid.
  const Pdf417Codewords p = Codewords(std::string(78, 'A'), psPDF417Alphanumeric, 30);
  EXPECT_EQ(p.level, 2);
  EXPECT_EQ(Codewords(std::string(80, 'A')).level, 3);
  EXPECT_EQ(Codewords("A", psPDF417Alphanumeric, 10, 0, psPDF417Error0).codewords.size(), 10u);
  EXPECT_EQ(Codewords("A", psPDF417Alphanumeric, 10, 0, psPDF417Error8).level, 8);
}

TEST(Pdf417Grid, ColumnsAndRows) {
  // Cols 0 and Rows 0: twenty columns.
  Pdf417Codewords p = Codewords("A", psPDF417Alphanumeric, 0, 0);
  EXPECT_EQ(p.cols, 20);
  EXPECT_EQ(p.rows, 1);
  EXPECT_EQ(p.dataCount, 12);
  EXPECT_EQ(SymbolWidth("A", 0, 0, psPDF417AutoEC, psPDF417Alphanumeric, false), 17 * 20 + 69);
  // Cols 0 and Rows 4: the count padded to a multiple of 4, the columns follow.
  p = Codewords("ABCDEFGHIJ", psPDF417Alphanumeric, 0, 4);  // 1 + 5 + 8 = 14 -> 16
  EXPECT_EQ(p.rows, 4);
  EXPECT_EQ(p.cols, 4);
  EXPECT_EQ(p.dataCount, 8);
  EXPECT_EQ(p.codewords[6], 900);
  EXPECT_EQ(p.codewords[7], 900);
  // Rows are ignored when Cols is given.
  p = Codewords("ABCDEFGHIJ", psPDF417Alphanumeric, 3, 4);
  EXPECT_EQ(p.cols, 3);
  EXPECT_EQ(p.rows, 5);
  int cols = 0, rows = 4;
  const std::vector<std::string> r =
      EncodeRows("ABCDEFGHIJ", cols, rows, psPDF417AutoEC, psPDF417Alphanumeric, false);
  EXPECT_EQ(cols, 4);
  EXPECT_EQ(rows, 4);
  ASSERT_EQ(r.size(), 4u);
  for (const std::string& row : r)
    EXPECT_EQ(row.size(), 17u * 4u + 69u);
}

TEST(Pdf417Rows, IndicatorsAndClusters) {
  // 9 rows of 2 columns at level 1: the standard's indicator formulas.
  EXPECT_EQ(Pdf417Indicators(0, 9, 2, 1).left, 2);   // (rows - 1) / 3
  EXPECT_EQ(Pdf417Indicators(0, 9, 2, 1).right, 1);  // cols - 1
  EXPECT_EQ(Pdf417Indicators(1, 9, 2, 1).left, 5);   // 3 * level + (rows - 1) mod 3
  EXPECT_EQ(Pdf417Indicators(1, 9, 2, 1).right, 2);
  EXPECT_EQ(Pdf417Indicators(2, 9, 2, 1).left, 1);
  EXPECT_EQ(Pdf417Indicators(2, 9, 2, 1).right, 5);
  EXPECT_EQ(Pdf417Indicators(3, 9, 2, 1).left, 32);
  EXPECT_EQ(Pdf417Indicators(8, 9, 2, 1).right, 65);

  const Pdf417Settings s{.Cols = 2, .SecurityLevel = psPDF417Error1};
  const std::string value = "ABCDEFGHIJKLMNOPQRSTUVWX";  // 1 + 12 + 4 = 18 = 9 x 2
  const Pdf417Codewords p = BuildPdf417Codewords(value, 2, 0, psPDF417Error1, psPDF417Alphanumeric);
  ASSERT_EQ(p.rows, 9);
  const std::vector<std::string> rows = EncodeRows(value, s);
  ASSERT_EQ(rows.size(), 9u);
  for (int r = 0; r < 9; ++r) {
    const int k = 3 * (r % 3);
    const Pdf417RowIndicators ind = Pdf417Indicators(r, 9, 2, 1);
    const std::string expected =
        std::string(kPdf417Start) + Pdf417CodewordModules(ind.left, k) +
        Pdf417CodewordModules(p.codewords[static_cast<std::size_t>(2 * r)], k) +
        Pdf417CodewordModules(p.codewords[static_cast<std::size_t>(2 * r + 1)], k) +
        Pdf417CodewordModules(ind.right, k) + std::string(kPdf417Stop);
    EXPECT_EQ(rows[static_cast<std::size_t>(r)], expected) << r;
  }
}

TEST(Pdf417Storage, ValuesBeyondTheRoomAreRefused) {
  // Data alone beyond the 2001 places.
  EXPECT_THROW(Codewords(std::string(5000, 'A'), psPDF417Alphanumeric), BarcodeRangeFailure);
  EXPECT_THROW(Codewords(std::string(4000, 'A'), psPDF417Alphanumeric), BarcodeRangeFailure);
  // Padding beyond the room: one row of 3000 columns.
  EXPECT_THROW(Codewords("A", psPDF417Alphanumeric, 3000), BarcodeRangeFailure);
  EXPECT_THROW(SymbolWidth("A", 3000, 0, psPDF417AutoEC, psPDF417Alphanumeric, false),
               BarcodeRangeFailure);
  // Huge grids do not overflow.
  EXPECT_THROW(Codewords("A", psPDF417Alphanumeric, 2147483647), BarcodeRangeFailure);
  EXPECT_THROW(Codewords("A", psPDF417Alphanumeric, 0, 2147483647), BarcodeRangeFailure);
}

TEST(Pdf417Storage, LengthDescriptorUpTo928) {
  // 927 text codewords and the descriptor: 928, at level 6 (128) 1056 = 33 x 32.
  const Pdf417Codewords p = Codewords(std::string(1854, 'A'), psPDF417Alphanumeric, 32);
  EXPECT_EQ(p.dataCount, 928);
  EXPECT_EQ(p.level, 6);
  EXPECT_EQ(p.rows, 33);
  EXPECT_EQ(p.codewords.size(), 1056u);
  EXPECT_THROW(Codewords(std::string(1856, 'A'), psPDF417Alphanumeric, 32), BarcodeRangeFailure);
  // Padding alone can push the descriptor past it.
  EXPECT_THROW(Codewords("A", psPDF417Alphanumeric, 1000), BarcodeRangeFailure);
}

TEST(Pdf417Storage, RowIndicatorsBeyondTheLargestCodewordAreRefused) {
  // 100 rows of one column: row 99 would need 30 * 33 + ... > 928.
  EXPECT_THROW(Codewords(std::string(180, 'A'), psPDF417Alphanumeric, 1, 0, psPDF417Error1),
               BarcodeRangeFailure);
  // 90 rows still fit.
  EXPECT_NO_THROW(Codewords(std::string(170, 'A'), psPDF417Alphanumeric, 1, 0, psPDF417Error1));
}

TEST(Pdf417Paint, RowHeightsFillTheBoxTallerFirst) {
  EXPECT_EQ(Pdf417RowHeights(100, 3), (std::vector<int>{34, 33, 33}));
  EXPECT_EQ(Pdf417RowHeights(99, 3), (std::vector<int>{33, 33, 33}));
  EXPECT_EQ(Pdf417RowHeights(2, 3), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(Pdf417RowHeights(10, 1), (std::vector<int>{10}));
  EXPECT_EQ(Pdf417RowHeights(0, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(Pdf417RowHeights(10, 0), (std::vector<int>{}));
  const std::vector<int> h = Pdf417RowHeights(1000, 7);
  int sum = 0;
  for (int x : h)
    sum += x;
  EXPECT_EQ(sum, 1000);
}

// ---- Read back by ZXingReader ----

struct DecodeCase {
  const char* name;
  std::string value;
  psPDF417Mode mode;
  int cols;
  int rows;
  psPDF417ErrorCorrection level;
  std::string expected;  // the bytes the symbol carries
  bool truncated = false;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Unhex(std::string_view hex) {
  std::string bytes;
  std::string digits = hex.size() % 2 ? "0" + std::string(hex) : std::string(hex);
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string HexOf(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<DecodeCase> DecodeCases() {
  const std::string text =
      "Hello, World! Mixed CASE text; with (punctuation) & digits 0123456789.\r\n"
      "Second line:\ttab, \"quotes\", 'apostrophes', {braces} [brackets] <angles> @#$%^*+=/"
      "\\|~`_?\nthird line ending in a blank ";
  std::string lower;
  for (char c = 'a'; c <= 'z'; ++c)
    lower += c;
  const std::string all = AllBytes();
  std::string digits60;
  for (int i = 0; i < 60; ++i)
    digits60 += static_cast<char>('0' + (i * 7 + 3) % 10);
  std::string digits200;
  for (int i = 0; i < 200; ++i)
    digits200 += static_cast<char>('0' + (i * 13 + 1) % 10);
  std::string hexAll = HexOf(all);
  std::string hexLower = hexAll;
  std::transform(hexLower.begin(), hexLower.end(), hexLower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string printable;
  for (int c = 0x20; c <= 0x7E; ++c)
    printable += static_cast<char>(c);
  return {
      {"text_mixed", text, psPDF417Alphanumeric, 10, 0, psPDF417AutoEC, text},
      {"text_cols3", text, psPDF417Alphanumeric, 3, 0, psPDF417Error2, text},
      {"text_cols6", "aB1;;x\ty\nZ", psPDF417Alphanumeric, 6, 0, psPDF417Error0, "aB1;;x\ty\nZ"},
      {"text_printable", printable, psPDF417Alphanumeric, 12, 0, psPDF417Error5, printable},
      {"text_alphabet", lower + "ABC", psPDF417Alphanumeric, 2, 0, psPDF417Error3, lower + "ABC"},
      {"text_rows", text, psPDF417Alphanumeric, 0, 12, psPDF417AutoEC, text},
      {"binary_all", all, psPDF417Binary, 10, 0, psPDF417AutoEC, all},
      {"binary_all_cols20", all, psPDF417Binary, 20, 0, psPDF417Error4, all},
      {"binary_abcdef", "ABCDEF", psPDF417Binary, 1, 0, psPDF417Error1, "ABCDEF"},
      {"binary_abcdefg", "ABCDEFG", psPDF417Binary, 2, 0, psPDF417Error1, "ABCDEFG"},
      {"binary_11", "0123456789A", psPDF417Binary, 2, 0, psPDF417Error1, "0123456789A"},
      {"autocode", "Auto\x01\xff\x80", psPDF417AutoCode, 4, 0, psPDF417AutoEC, "Auto\x01\xff\x80"},
      {"hex_upper", hexAll, psPDF417BinaryHex, 8, 0, psPDF417AutoEC, all},
      {"hex_lower", hexLower, psPDF417BinaryHex, 16, 0, psPDF417Error6, all},
      {"hex_odd", "ABC", psPDF417BinaryHex, 1, 0, psPDF417Error1, Unhex("0ABC")},
      {"numeric_1234", "1234", psPDF417Numeric, 1, 0, psPDF417Error1, "1234"},
      {"numeric_60", digits60, psPDF417Numeric, 5, 0, psPDF417AutoEC, digits60},
      {"numeric_200", digits200, psPDF417Numeric, 7, 0, psPDF417Error7, digits200},
      {"numeric_leading_zeros", "000000000000000000000000000000000000000000000000012",
       psPDF417Numeric, 3, 0, psPDF417Error2,
       "000000000000000000000000000000000000000000000000012"},
      {"level8", "Level eight", psPDF417Alphanumeric, 30, 0, psPDF417Error8, "Level eight"},
      {"truncated_text", text, psPDF417Alphanumeric, 5, 0, psPDF417AutoEC, text, true},
      {"truncated_cols2", "Short, truncated.", psPDF417Alphanumeric, 2, 0, psPDF417Error0,
       "Short, truncated.", true},
      {"truncated_binary", all, psPDF417Binary, 12, 0, psPDF417Error4, all, true},
      {"truncated_numeric", digits60, psPDF417Numeric, 3, 0, psPDF417Error3, digits60, true},
  };
}

class Pdf417Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Pdf417Decode, ZxingReadsTheValue) {
  const DecodeCase& c = GetParam();
  int cols = c.cols;
  int rows = c.rows;
  const std::vector<std::string> symbol =
      EncodeRows(c.value, cols, rows, c.level, c.mode, c.truncated);
  ASSERT_GE(rows, 3) << "the reader needs three rows";
  ASSERT_LE(rows, 90);
  ASSERT_LE(cols, 30);
  const std::optional<std::string> read = ZxingDecode(symbol);
  ASSERT_TRUE(read.has_value()) << c.name << ": not read (" << cols << " x " << rows << ")";
  EXPECT_EQ(HexOf(*read), HexOf(c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pdf417, Pdf417Decode, ::testing::ValuesIn(DecodeCases()),
                         [](const ::testing::TestParamInfo<DecodeCase>& param) {
                           return std::string(param.param.name);
                         });

// Every codeword value of every cluster in one sequence of symbols, each checked by the reader
// at level 0, where a pattern read as another codeword cannot be corrected away.
// Every data codeword value (0..899) of every cluster read back, at level 0, where a pattern
// read as another codeword cannot be corrected away.
TEST(Pdf417DecodeTables, EveryDataCodewordOfEveryClusterReadsBack) {
  // A group of 6 bytes below 2 * 900^4 is written as 1 and four free base-900 digits.
  std::vector<std::string> groups;
  for (int v = 0; v < 900; v += 4) {
    std::uint64_t g = 1;
    for (int j = 0; j < 4; ++j)
      g = g * 900 + static_cast<std::uint64_t>((v + j) % 900);
    std::string bytes;
    for (int j = 5; j >= 0; --j)
      bytes += static_cast<char>((g >> (8 * j)) & 0xFF);
    groups.push_back(bytes);
  }
  std::mt19937 random(15438);
  for (std::size_t chunk = 0; chunk < 3; ++chunk) {
    std::string bytes;
    for (std::size_t i = chunk * 75; i < std::min(groups.size(), (chunk + 1) * 75); ++i)
      bytes += groups[i];
    // Prefixing whole rows (30 codewords, 6 groups) moves every codeword into the next cluster.
    for (int shift = 0; shift < 3; ++shift) {
      std::string value;
      for (int j = 0; j < 36 * shift; ++j)
        value += static_cast<char>(random() & 0xFF);
      value += bytes;
      int cols = 30;
      int rows = 0;
      const std::vector<std::string> symbol =
          EncodeRows(value, cols, rows, psPDF417Error0, psPDF417Binary, false);
      ASSERT_LE(rows, 90);
      const std::optional<std::string> read = ZxingDecode(symbol);
      ASSERT_TRUE(read.has_value()) << "chunk " << chunk << " shift " << shift;
      EXPECT_EQ(HexOf(*read), HexOf(value)) << "chunk " << chunk << " shift " << shift;
    }
  }
}

// The reader is a real check: no symbol and a damaged symbol are not read as the value.
TEST(Pdf417DecodeControl, BlankAndDamagedSymbolsAreNotRead) {
  EXPECT_FALSE(ZxingDecode(std::vector<std::string>(9, std::string(120, '0'))).has_value());

  const std::string value = "Damaged beyond level 0";
  int cols = 4;
  int rows = 0;
  std::vector<std::string> symbol =
      EncodeRows(value, cols, rows, psPDF417Error0, psPDF417Alphanumeric, false);
  ASSERT_TRUE(ZxingDecode(symbol).has_value());
  // Two data codewords of the first row replaced by others of the same cluster: more than the
  // two error-correction codewords of level 0 can correct.
  symbol[0].replace(34, 17, Pdf417CodewordModules(100, 0));
  symbol[0].replace(51, 17, Pdf417CodewordModules(200, 0));
  symbol[3].replace(34, 17, Pdf417CodewordModules(300, 0));
  const std::optional<std::string> read = ZxingDecode(symbol);
  EXPECT_TRUE(!read.has_value() || *read != value);
}

// ---- Symbols within the standard's limits: ECI and compaction by segments ----

TEST(Pdf417Eci, DesignatorsOfEachRange) {
  struct Case {
    int eci;
    std::vector<int> codewords;
  };
  const Case cases[] = {
      {0, {927, 0}},      {26, {927, 26}},           {899, {927, 899}},  {900, {926, 0, 0}},
      {901, {926, 0, 1}}, {810899, {926, 899, 899}}, {810900, {925, 0}}, {811799, {925, 899}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Pdf417EciCodewords(c.eci), c.codewords) << c.eci;
  EXPECT_THROW(Pdf417EciCodewords(811800), BarcodeRangeFailure);
  EXPECT_THROW(Pdf417EciCodewords(-1), BarcodeRangeFailure);
}

// The rows of the codewords at level 2 in 10 columns (30 when 10 would need too many rows).
std::vector<std::string> SymbolOf(const std::vector<int>& data) {
  const int total = static_cast<int>(data.size()) + 1 + Pdf417EcCount(2);
  const int cols = total > 10 * kPdf417MaxRows ? kPdf417MaxColumns : 10;
  return Pdf417SymbolRows(data, 2, cols, std::max(kPdf417MinRows, (total + cols - 1) / cols),
                          false);
}

// Values that switch between the compactions at every kind of boundary, read back whole; the
// codewords never more than one mode for the whole value gives.
TEST(Pdf417Segments, EveryMixOfDigitsTextAndBytesReadsBack) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    all.push_back(static_cast<char>(b));
  std::vector<std::string> values = {
      "A",
      "  AB  ",
      "AB\r\n",
      "1234567890123",                                            // 13 digits: numeric compaction
      "123456789012",                                             // 12: text compaction
      "ID 12345678901234567890 END",                              // digits amid text
      "12345678901234567890123456789012345678901234567890 tail",  // two numeric groups
      "ABC\x80"
      "DEF",  // one byte amid text: shift 913
      "ABCDE\x80"
      "FGHIJ",  // after an odd count of text values
      "abcd\x80"
      "efgh",  // the shift in lower case
      "a1b2\xFF"
      "c3d4",  // the shift in mixed
      "!!!!!\x80"
      "?????",  // the shift in punctuation
      "Text!\x80\x81"
      "more text",                     // two bytes: byte compaction
      "\x80\x81\x82\x83\x84\x85",      // six bytes: 924
      "\x80\x81\x82\x83\x84\x85\x86",  // seven: 901
      "\x80\x81\x82"
      "12345678901234567890\x83",                 // bytes, digits, bytes
      "12345678901234567890\x80\x81 text after",  // digits, bytes, text
      "Gr\xFC\xDF"
      "e caf\xE9",
      all,
  };
  std::mt19937 random(417);
  const std::string pieces[] = {"HELLO ",
                                "world",
                                "12345678901234",
                                "42",
                                "\x01\x02",
                                "\xE9",
                                "!?#",
                                "\t",
                                "\xC3\xA9\xC3\xA9",
                                "0000000000000000"};
  for (int n = 0; n < 60; ++n) {
    std::string v;
    for (int k = 0; k < 8; ++k)
      v += pieces[random() % std::size(pieces)];
    values.push_back(v);
  }
  for (const std::string& value : values) {
    SCOPED_TRACE(HexOf(value));
    const std::vector<int> segmented = Pdf417SegmentedCodewords(value);
    EXPECT_LE(segmented.size(), Pdf417DataCodewords(value, psPDF417Binary).size());
    const bool text = std::all_of(value.begin(), value.end(), [](char c) {
      return Pdf417Allows(psPDF417Alphanumeric, static_cast<unsigned char>(c));
    });
    if (text) {
      EXPECT_LE(segmented.size(), Pdf417DataCodewords(value, psPDF417Alphanumeric).size());
    }
    const std::optional<std::string> read = ZxingDecode(SymbolOf(segmented));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(HexOf(*read), HexOf(value));
  }
}

// The grid is exactly the one asked for; one the codewords do not fit, or beyond the standard's
// limits, is refused.
TEST(Pdf417Segments, RowsOfTheGridAskedFor) {
  const std::vector<int> data = Pdf417SegmentedCodewords("GRID 3 x 10");
  const std::vector<std::string> rows = Pdf417SymbolRows(data, 1, 3, 10, false);
  EXPECT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows.front().size(), static_cast<size_t>(Pdf417RowModules(3, false)));
  EXPECT_EQ(ZxingDecode(rows), std::optional<std::string>("GRID 3 x 10"));
  EXPECT_EQ(Pdf417SymbolRows(data, 1, 3, 10, true).front().size(),
            static_cast<size_t>(Pdf417RowModules(3, true)));
  EXPECT_THROW(Pdf417SymbolRows(data, 5, 3, 10, false), BarcodeRangeFailure);  // 64 > 30
  EXPECT_THROW(Pdf417SymbolRows(data, 1, 31, 3, false), BarcodeRangeFailure);
  EXPECT_THROW(Pdf417SymbolRows(data, 1, 3, 2, false), BarcodeRangeFailure);
  EXPECT_THROW(Pdf417SymbolRows(data, 1, 3, 91, false), BarcodeRangeFailure);
  EXPECT_THROW(Pdf417SymbolRows(data, 1, 30, 31, false), BarcodeRangeFailure);  // 930 > 928
}

}  // namespace
}  // namespace corvantile
