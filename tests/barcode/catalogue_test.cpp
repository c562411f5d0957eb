#include "core/barcode/Catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "core/barcode/Encoder.h"
#include "core/barcode/Validation.h"

namespace corvantile {
namespace {

TEST(Catalogue, NamesAndExamplesByOrdinal) {
  struct Expected {
    TTypBarCode type;
    std::string_view name, example;
  } expected[] = {
      {bcEan8, "EAN 8", "1234567"},
      {bcEan13, "EAN 13", "9771210107001"},
      {bcCodabar, "Codabar", "A0123+-$/:68A"},
      {bcCode39Standard, "Code 39 Standard", "VORNA"},
      {bcCode39Full, "Code 39 Extended", "VORNA"},
      {bcCode93Standard, "Code 93 Standard", "VORNA"},
      {bcCode93Full, "Code 93 Extended", "VORNA"},
      {bcCode128, "Code 128", "VORNA"},
      {bcABCCodabar, "AbcCodabar", "ABCCBA"},
      {bc25Datalogic, "2/5 Datalogic", "123456"},
      {bc25Interleaved, "2/5 Interleaved (ITF)", "123456"},
      {bc25Matrix, "2/5 Matrix ", "123456"},
      {bc25Industrial, "2/5 Industrial", "123456"},
      {bc25IATA, "2/5 IATA", "123456"},
      {bc25Invert, "2/5 INVERT", "123456"},
      {bcITF, "ITF", "0977121010700"},
      {bcISBN, "ISBN (Bookland)", "80-7226-102"},
      {bcISSN, "ISSN", "80-7226-102"},
      {bcISMN, "ISMN", "80-7226-102"},
      {bcUPCA, "UPC-A", "01234567890"},
      {bcUPCE0, "UPC-E0", "0123456"},
      {bcUPCE1, "UPC-E1", "0123456"},
      {bcUPCShipping, "UPC-Shipping", "1234567890123"},
      {bcJAN8, "JAN8", "49123456"},
      {bcJAN13, "JAN13", "491234567890"},
      {bcMSIPlessey, "MSI/Plessey", ""},
      {bcPostNet, "PostNet", "123456789"},
      {bcOPC, "OPC", "1234567897"},
      {bcEan128, "UCC/EAN 128", "EAN 128"},
      {bc25Coop, "2/5 Coop", "123456"},
      {bcCode11, "Code 11", "123456"},
      {bcPZN, "PZN", "123456"},
  };
  ASSERT_EQ(Catalogue().size(), 33u);
  for (const Expected& e : expected) {
    const auto info = BarCodeInfo(e.type);
    ASSERT_TRUE(info.has_value()) << e.type;
    EXPECT_EQ(info->Name, e.name);
    EXPECT_EQ(info->Example, e.example) << e.name;
  }
  EXPECT_EQ(BarCodeInfo(bcPDF417)->Name, "PDF417");
  EXPECT_FALSE(BarCodeInfo(bcPDF417)->Example.empty());
  EXPECT_FALSE(BarCodeInfo(-1).has_value());
  EXPECT_FALSE(BarCodeInfo(33).has_value());
  EXPECT_THROW(CatalogueEntryOf(static_cast<TTypBarCode>(33)), std::exception);
}

TEST(Catalogue, CharacterSets) {
  const std::string printable =
      " !\"#$%&'()*+,-./"
      "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  struct Expected {
    TTypBarCode type;
    std::string chars;
  } expected[] = {
      {bcCodabar, "0123456789-$:/.+ABCD"},
      {bcABCCodabar, "0123456789-$:/.+ABCD "},
      {bcCode39Standard, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%"},
      {bcCode39Full, printable + "\x80"},
      {bcCode93Standard, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%&\"()"},
      {bcCode93Full, printable},
      {bcCode128, printable + "\x9A\xE8\x9D\x9E\xFD\xE1\xED\xE9"},
      {bcEan128, printable + "\x9A\xE8\x9D\x9E\xFD\xE1\xED\xE9"},
      {bcMSIPlessey, "0123456789ABCDEF"},
      {bcCode11, "0123456789-"},
      {bcPDF417, ""},
  };
  for (const Expected& e : expected)
    EXPECT_EQ(SetOfChars(e.type), e.chars) << e.type;
  for (TTypBarCode t :
       {bcEan8,     bcEan13,  bc25Datalogic, bc25Interleaved, bc25Matrix, bc25Industrial, bc25IATA,
        bc25Invert, bc25Coop, bcITF,         bcISBN,          bcISSN,     bcISMN,         bcUPCA,
        bcUPCE0,    bcUPCE1,  bcUPCShipping, bcJAN8,          bcJAN13,    bcPostNet,      bcOPC,
        bcPZN})
    EXPECT_EQ(SetOfChars(t), "0123456789") << t;
}

// Every example as a type change loads it: completed, validated and encoded.
TEST(Catalogue, EveryExampleCompletesValidatesAndEncodes) {
  for (const CatalogueEntry& entry : Catalogue()) {
    SCOPED_TRACE(std::string(entry.info.Name));
    const std::string value = CompleteCheckDigit(entry.type, entry.info.Example);
    const Encoding e = EncodePattern(entry.type, value, {});
    if (entry.type == bcMSIPlessey) {
      // The catalogue gives MSI/Plessey no example: it is refused as empty, without a pattern.
      EXPECT_EQ(e.validation.error, erEmptyCode);
      EXPECT_TRUE(e.pattern.modules.empty());
      continue;
    }
    EXPECT_TRUE(e.validation.accepted) << value << " " << e.validation.error;
    EXPECT_EQ(e.validation.error, erOK);
    if (entry.type == bcPDF417) {
      EXPECT_TRUE(e.pattern.modules.empty());  // painted by the PDF417 encoder, not a pattern
      continue;
    }
    EXPECT_FALSE(e.pattern.modules.empty()) << value;
    for (char m : e.pattern.modules)
      EXPECT_NE(std::string_view("12M0 X").find(m), std::string_view::npos) << value;
    // At least one bar, and the text group inside the pattern.
    EXPECT_NE(e.pattern.modules.find_first_of("12M"), std::string::npos);
    EXPECT_LE(e.pattern.marks.FirstGroupEnd, static_cast<int>(e.pattern.modules.size()));
  }
}

// AutoCheckDigit changes the symbol exactly where the catalogue calls the appended check
// character optional.
TEST(Catalogue, OptionalCheckCharactersFollowAutoCheckDigit) {
  for (const CatalogueEntry& entry : Catalogue()) {
    if (!entry.Linear()) continue;
    SCOPED_TRACE(std::string(entry.info.Name));
    const std::string value = CompleteCheckDigit(entry.type, entry.info.Example);
    const Encoding on = EncodePattern(entry.type, value, {.autoCheckDigit = true});
    const Encoding off = EncodePattern(entry.type, value, {.autoCheckDigit = false});
    const bool optional = entry.check.place == CheckPlace::kAppended && entry.check.optional;
    EXPECT_EQ(on.pattern.modules != off.pattern.modules, optional);
  }
}

// A check character written into the value stands at one of the rule's positions: whatever is
// put there, completion writes it again.
TEST(Catalogue, CompletionRewritesTheCheckPosition) {
  std::set<TTypBarCode> checked;
  for (const CatalogueEntry& entry : Catalogue()) {
    if (entry.check.place != CheckPlace::kInValue) continue;
    SCOPED_TRACE(std::string(entry.info.Name));
    const std::string completed = CompleteCheckDigit(entry.type, entry.info.Example);
    bool placed = false;
    for (std::size_t position : entry.check.positions) {
      const bool written =
          position == completed.size() || (entry.check.withAddOn && position < completed.size());
      if (!written) continue;
      std::string damaged = completed;
      damaged[position - 1] = damaged[position - 1] == '0' ? '1' : '0';
      EXPECT_EQ(CompleteCheckDigit(entry.type, damaged), completed) << position;
      placed = true;
    }
    EXPECT_TRUE(placed) << completed;
    if (placed) checked.insert(entry.type);
  }
  EXPECT_EQ(checked,
            (std::set<TTypBarCode>{bcEan8, bcEan13, bcITF, bcISBN, bcISSN, bcISMN, bcUPCA, bcUPCE0,
                                   bcUPCE1, bcUPCShipping, bcJAN8, bcJAN13, bcOPC, bcPZN}));
}

// A type without text pieces draws no text line; every other linear type prints its value.
TEST(Catalogue, TextLinesFollowTheTextRules) {
  for (const CatalogueEntry& entry : Catalogue()) {
    if (!entry.Linear()) continue;
    SCOPED_TRACE(std::string(entry.info.Name));
    const std::string value = CompleteCheckDigit(entry.type, entry.info.Example);
    const Encoding e = EncodePattern(entry.type, value, {});
    if (!e.validation.accepted) continue;
    EXPECT_EQ(e.text.line, !entry.text.pieces.empty());
    EXPECT_EQ(e.text.pieces.size(), entry.text.pieces.size());
    std::string printed;
    for (const TextPiece& piece : e.text.pieces)
      printed += piece.text;
    EXPECT_EQ(printed.empty(), entry.text.pieces.empty()) << value;
  }
}

}  // namespace
}  // namespace corvantile
