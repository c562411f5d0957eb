// Structural properties the published tables must have; a mistyped entry breaks one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>

#include "core/barcode/CodabarTable.h"
#include "core/barcode/Code11Table.h"
#include "core/barcode/Code128Table.h"
#include "core/barcode/Code39Tables.h"
#include "core/barcode/Code93Tables.h"
#include "core/barcode/EanUpcTables.h"
#include "core/barcode/MsiTable.h"
#include "core/barcode/PostNetTable.h"
#include "core/barcode/TwoOfFiveTable.h"

namespace corvantile {
namespace {

int Modules(std::string_view widths) {
  return std::accumulate(widths.begin(), widths.end(), 0,
                         [](int s, char c) { return s + c - '0'; });
}

int BarModules(std::string_view widths) {
  int sum = 0;
  for (std::size_t i = 0; i < widths.size(); i += 2)
    sum += widths[i] - '0';
  return sum;
}

template <typename Table>
bool AllDistinct(const Table& table) {
  return std::set<std::string_view>(table.begin(), table.end()).size() == table.size();
}

std::size_t Wides(std::string_view elements) {
  return static_cast<std::size_t>(std::count(elements.begin(), elements.end(), 'W'));
}

TEST(Tables, Code128CharactersAreElevenModulesWithEvenBars) {
  for (std::size_t v = 0; v < kCode128Widths.size(); ++v) {
    SCOPED_TRACE(v);
    ASSERT_EQ(kCode128Widths[v].size(), 6u);
    EXPECT_EQ(Modules(kCode128Widths[v]), 11);
    EXPECT_EQ(BarModules(kCode128Widths[v]) % 2, 0);  // the symbology's parity rule
  }
  EXPECT_TRUE(AllDistinct(kCode128Widths));
  EXPECT_EQ(Modules(kCode128StopWidths), 13);
}

TEST(Tables, Code93CharactersAreNineModules) {
  for (std::string_view w : kCode93Widths) {
    ASSERT_EQ(w.size(), 6u) << w;
    EXPECT_EQ(Modules(w), 9) << w;
  }
  EXPECT_TRUE(AllDistinct(kCode93Widths));
  EXPECT_EQ(Modules(kCode93StartStopWidths), 9);
}

TEST(Tables, Code39CharactersHaveThreeWideOfNine) {
  for (std::string_view e : kCode39Elements) {
    ASSERT_EQ(e.size(), 9u) << e;
    EXPECT_EQ(Wides(e), 3u) << e;
  }
  EXPECT_TRUE(AllDistinct(kCode39Elements));
}

TEST(Tables, CodabarCharacters) {
  // Digits, "-" and "$" have two wide elements; ":/.+" and the letters A to D three.
  for (std::size_t i = 0; i < kCodabarElements.size(); ++i) {
    ASSERT_EQ(kCodabarElements[i].size(), 7u) << i;
    EXPECT_EQ(Wides(kCodabarElements[i]), i < 12 ? 2u : 3u) << kCodabarChars[i];
  }
  EXPECT_TRUE(AllDistinct(kCodabarElements));
  EXPECT_EQ(kAbcCodabarChars, std::string(kCodabarChars) + " ");
}

TEST(Tables, Code11Characters) {
  for (std::size_t i = 0; i < kCode11Elements.size(); ++i) {
    const char c = kCode11Chars[i];
    const bool oneWide = c == '0' || c == '9' || c == '-';
    EXPECT_EQ(Wides(kCode11Elements[i]), oneWide ? 1u : 2u) << c;
  }
  EXPECT_TRUE(AllDistinct(kCode11Elements));
}

TEST(Tables, TwoOfFiveDigitsHaveTwoWideOfFive) {
  for (std::string_view w : kTwoOfFiveWidths)
    EXPECT_EQ(Wides(w), 2u) << w;
  EXPECT_TRUE(AllDistinct(kTwoOfFiveWidths));
}

TEST(Tables, EanNumberSetsDeriveFromSetA) {
  for (std::size_t d = 0; d < 10; ++d) {
    std::string complement(kEanSetA[d]);
    for (char& c : complement)
      c = c == '1' ? '0' : '1';
    EXPECT_EQ(kEanSetC[d], complement) << d;
    EXPECT_EQ(kEanSetB[d], std::string(kEanSetC[d].rbegin(), kEanSetC[d].rend())) << d;
    EXPECT_EQ(std::count(kEanSetA[d].begin(), kEanSetA[d].end(), '1') % 2, 1) << d;  // odd
    EXPECT_EQ(std::count(kEanSetB[d].begin(), kEanSetB[d].end(), '1') % 2, 0) << d;  // even
  }
}

TEST(Tables, ParityTables) {
  for (std::size_t d = 0; d < 10; ++d) {
    EXPECT_EQ(kEan13Parity[d][0], 'A');
    EXPECT_EQ(std::count(kUpcE0Parity[d].begin(), kUpcE0Parity[d].end(), 'B'), 3);
    std::string complement(kUpcE0Parity[d]);
    for (char& c : complement)
      c = c == 'A' ? 'B' : 'A';
    EXPECT_EQ(kUpcE1Parity[d], complement) << d;
  }
  EXPECT_TRUE(AllDistinct(kEan13Parity));
  EXPECT_TRUE(AllDistinct(kAddOn5Parity));
}

TEST(Tables, FullAsciiTablesUseOnlyTheBaseCharacters) {
  for (std::size_t code = 0; code < 128; ++code) {
    SCOPED_TRACE(code);
    const std::string_view c39 = kCode39FullAscii[code];
    const std::string_view c93 = kCode93FullAscii[code];
    ASSERT_FALSE(c39.empty());
    ASSERT_FALSE(c93.empty());
    for (char c : c39)
      EXPECT_NE(kCode39Chars.find(c), std::string_view::npos);
    for (char c : c93)
      EXPECT_NE(kCode93Chars.find(c), std::string_view::npos);
    const bool plain = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                       code == ' ' || code == '-' || code == '.';
    if (plain) {
      EXPECT_EQ(c39, std::string(1, static_cast<char>(code)));
    }
    // Code 93 shifts with its own four characters where Code 39 reuses $ % / +, and draws those
    // four directly.
    const bool direct93 = code == '$' || code == '%' || code == '/' || code == '+';
    std::string expected(c39);
    if (direct93) {
      expected = std::string(1, static_cast<char>(code));
    } else if (expected.size() == 2) {
      const std::string_view shifts = "$%/+";
      expected[0] = "&\"()"[shifts.find(expected[0])];
    }
    EXPECT_EQ(c93, expected);
  }
}

TEST(Tables, PostNetDigitsHaveTwoFullBars) {
  for (std::string_view bars : kPostNetBars)
    EXPECT_EQ(std::count(bars.begin(), bars.end(), '1'), 2);
  EXPECT_TRUE(AllDistinct(kPostNetBars));
}

TEST(Tables, MsiBitsAreBinary) {
  for (std::size_t v = 0; v < kMsiBits.size(); ++v)
    EXPECT_EQ(std::stoul(std::string(kMsiBits[v]), nullptr, 2), v);
}

}  // namespace
}  // namespace corvantile
