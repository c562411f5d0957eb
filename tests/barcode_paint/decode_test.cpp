// Labels drawn by DrawBarcode at 8 dots per millimetre, reduced to the printer's one-bit raster
// and read back by an independent decoder.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "PaintTesting.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/LabelPicture.h"
#include "core/Codec.h"

namespace corvantile {
namespace {

using testing::DecodeWithZXing;
using testing::PrinterRaster;
using testing::WithMargin;

struct DecodeCase {
  const char* name;
  int32_t barCodeType;
  const char16_t* value;
  const char* format;    // as ZXingReader names it
  const char* expected;  // the decoded text, with the check characters the symbology sends
};

// Values of the standards' own examples where they have one; expected texts carry the check
// digits the symbology transmits (EAN/UPC, ITF-14) and drop those it does not (Code 93, 128).
const DecodeCase kCases[] = {
    {"Ean13", 2, u"590123412345", "EAN-13", "5901234123457"},
    {"Ean8", 1, u"9638507", "EAN-8", "96385074"},
    {"UpcA", 20, u"03600029145", "UPC-A", "036000291452"},
    {"UpcE", 21, u"0425261", "UPC-E", "04252614"},
    {"Code128", 8, u"Hello-128", "Code128", "Hello-128"},
    {"Gs1_128", 29, u"0109501101530003", "Code128", "0109501101530003"},
    {"Code39", 4, u"CODE39-TEST", "Code39", "CODE39-TEST"},
    {"Code93", 6, u"CODE 93", "Code93", "CODE 93"},
    // The value and its modulo 16 check character (4+0+1+5+6 = 16: "0"); this decoder leaves
    // the start and stop characters out.
    {"Codabar", 3, u"40156", "Codabar", "401560"},
    {"Interleaved2of5", 11, u"12345678", "ITF", "12345678"},
    {"Itf14", 16, u"1540014128876", "ITF", "15400141288763"},
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class Decoding : public ::testing::TestWithParam<std::tuple<DecodeCase, int>> {};

TEST_P(Decoding, TheDecoderReadsTheValue) {
  const auto& [c, rotation] = GetParam();
  Picture label;
  BeginLabelPicture(label, 80, 80);
  BarcodeArgs args;
  const bool upright = rotation % 180 == 0;
  // The same 60 × 30 mm symbol area either way: the box is turned with the symbol.
  args.left = upright ? 10 : 25;
  args.top = upright ? 25 : 10;
  args.right = upright ? 70 : 55;
  args.bottom = upright ? 55 : 70;
  args.rotation = rotation;
  args.barCodeType = c.barCodeType;
  args.value = c.value;
  args.startStopLines = 1;
  args.showText = 1;
  args.fontName = u"Arial";
  args.fontSize = 10;
  args.fontCharSet = 204;
  DrawBarcodeOnLabel(label, args);
  // The symbol starts at the edge of its box; the decoder wants a quiet zone around it.
  const QImage raster = WithMargin(PrinterRaster(label), 40);
  const auto found = DecodeWithZXing(raster);
  ASSERT_EQ(found.size(), 1u) << c.name << " at " << rotation;
  EXPECT_EQ(found[0].format, c.format);
  EXPECT_EQ(found[0].text, c.expected);
  if (c.barCodeType == 29) {
    EXPECT_EQ(found[0].identifier, "]C1") << "FNC1 first: GS1-128";
  }
}

INSTANTIATE_TEST_SUITE_P(Symbologies, Decoding,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(0, 90, 180, 270)),
                         [](const ::testing::TestParamInfo<Decoding::ParamType>& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::to_string(std::get<1>(param.param));
                         });

TEST(Decoding, TheDecoderIsInstalledAndFindsNothingOnABlankLabel) {
  ASSERT_EQ(access(testing::kZXingReader, X_OK), 0) << "install Debian's zxing-cpp-tools";
  QImage blank(200, 100, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_TRUE(DecodeWithZXing(blank).empty());
}

TEST(Decoding, AFailingDecoderFailsTheCheck) {
  // The helper must report a decoder that cannot run rather than find nothing quietly.
  EXPECT_NONFATAL_FAILURE(
      {
        const QImage blank(10, 10, QImage::Format_RGB32);
        auto found = testing::DecodeWithZXing(blank, "no-such-format-name");
        EXPECT_TRUE(found.empty());
      },
      "exited with");
}

}  // namespace
}  // namespace corvantile
