// The tables of the other linear families, the Full ASCII forms and the start and stop
// patterns as the library draws them.
#include <gtest/gtest.h>

#include "SymbolCases.h"
#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Code39.h"
#include "core/barcode/Code93.h"
#include "core/barcode/Encoder.h"

namespace corvantile {
namespace {

TEST(Code128, EveryRow) {
  testing::ExpectRows(testing::Code128Cases());
}

TEST(Code93, EveryRow) {
  testing::ExpectRows(testing::Code93Cases());
}

TEST(Code39, EveryRow) {
  testing::ExpectRows(testing::Code39Cases());
}

TEST(Codabar, EveryRow) {
  testing::ExpectRows(testing::CodabarCases());
}

TEST(Code11, EveryRow) {
  testing::ExpectRows(testing::Code11Cases());
}

TEST(TwoOfFive, EveryRow) {
  testing::ExpectRows(testing::TwoOfFiveCases());
}

TEST(Msi, EveryRow) {
  testing::ExpectRows(testing::MsiCases());
}

TEST(PostNet, EveryRow) {
  testing::ExpectRows(testing::PostNetCases());
}

TEST(Pdf417, EveryRow) {
  testing::ExpectRows(testing::Pdf417Cases());
}

TEST(FullAscii, Forms) {
  const struct {
    std::string (*form)(std::string_view);
    std::string_view value, form39or93;
    std::string_view citation;
  } cases[] = {
      {Code93FullAsciiForm, "a!$", ")A(A$", "ANSI/AIM BC5 Full ASCII, shifts as & \" ( )"},
      {Code39FullAsciiForm, "a:", "+A/Z", "ISO/IEC 16388 Full ASCII"},
      {Code39FullAsciiForm, "!@\x80", "/A%V%T", "ISO/IEC 16388 Full ASCII, 0x80 for DEL"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.form(c.value), c.form39or93) << c.value << " (" << c.citation << ")";
  EXPECT_THROW(Code93FullAsciiForm("\x80"), BarcodeRangeFailure);
}

// The published start and stop characters in the library's module letters: "2" bars may reach
// into the text zone, Interleaved 2 of 5 keeps "1".
TEST(StartStop, AsDrawn) {
  const struct {
    TTypBarCode type;
    std::string_view value, start, stop;
  } cases[] = {
      {bcCode128, "1234", "22020022200", "2200022202022"},  // start C; stop and termination bar
      {bcCode128, "123", "22020020000", "2200022202022"},   // start B
      {bcCode93Standard, "VORNA", "202022220", "2020222202"},
      {bcCode39Standard, "A", "2002022022020", "200202202202"},  // "*" with and without gap
      {bcCodabar, "1", "20220020020", "2022002002"},             // "A" with and without gap
      {bcCode11, "1", "20220020", "2022002"},
      {bc25Interleaved, "12", "          1010", "1101          "},
  };
  for (const auto& c : cases) {
    const std::string modules = EncodePattern(c.type, c.value, {}).pattern.modules;
    ASSERT_GE(modules.size(), c.start.size() + c.stop.size()) << c.type;
    EXPECT_EQ(modules.substr(0, c.start.size()), c.start) << c.type;
    EXPECT_EQ(modules.substr(modules.size() - c.stop.size()), c.stop) << c.type;
  }
}

TEST(Encoder, AnUnknownTypeIsARangeFailure) {
  EXPECT_THROW(EncodePattern(static_cast<TTypBarCode>(-1), "1", {}), BarcodeRangeFailure);
}

}  // namespace
}  // namespace corvantile
