// Labels drawn at 8 dots per millimetre, reduced to the printer's one-bit raster and read back by
// an independent decoder: every catalogue entry the decoder reads, with every value the family
// tables (and the catalogue's example) hold for it, at every quarter turn.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "PaintTesting.h"
#include "SymbolCases.h"
#include "core/Codec.h"
#include "core/Rounding.h"
#include "core/barcode/Codabar.h"
#include "core/barcode/HumanReadable.h"
#include "core/label/BarcodePainter.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/LabelPicture.h"

namespace corvantile {
namespace {

using testing::DecodeWithZXing;
using testing::PrinterRaster;
using testing::WithMargin;

struct Read {
  std::string format;              // as ZXingReader names it
  std::vector<std::string> texts;  // decoded, with the check characters the symbology sends
};

// What the reader makes of a completed value the library accepts, drawn as DrawBarcode draws it
// (AutoCheckDigit on); nothing when it cannot read that value.
using Reading = std::optional<Read> (*)(TTypBarCode type, const std::string& value);

bool Plain(std::string_view value) {
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

// EAN and UPC transmit their check digit. A symbol with an add-on is reported twice: by the
// scan lines that miss the add-on, which is shortened from the top, and by those that cross it.
Read EanUpc(std::string format, std::string_view text, std::size_t length) {
  const std::string main(text.substr(0, length));
  if (text.size() <= length + 1) return {std::move(format), {main}};
  return {std::move(format), {main, main + " " + std::string(text.substr(length + 1))}};
}
// An EAN 13 number with a leading 0 is a UPC-A number: the reader reports it as one.
std::optional<Read> Ean13(TTypBarCode type, const std::string& value) {
  const std::string text = DisplayText(CatalogueEntryOf(type), value);
  if (text.front() == '0') return EanUpc("UPC-A", std::string_view(text).substr(1), 12);
  return EanUpc("EAN-13", text, 13);
}
std::optional<Read> Ean8(TTypBarCode, const std::string& value) {
  return EanUpc("EAN-8", value, 8);
}
std::optional<Read> UpcA(TTypBarCode, const std::string& value) {
  return EanUpc("UPC-A", value, 12);
}
std::optional<Read> UpcE(TTypBarCode, const std::string& value) {
  return EanUpc("UPC-E", value, 8);
}
// Code 128 and Code 93 do not transmit their check characters; our bytes for the function
// characters have no text.
std::optional<Read> Code128(TTypBarCode, const std::string& value) {
  if (!Plain(value)) return std::nullopt;
  return Read{"Code128", {value}};
}
std::optional<Read> Code93(TTypBarCode type, const std::string& value) {
  // In the standard set "&", '"', "(" and ")" are the shift characters, read as what they shift.
  if (type == bcCode93Standard && value.find_first_of("&\"()") != std::string::npos)
    return std::nullopt;
  return Read{"Code93", {value}};
}
std::optional<Read> Code39(TTypBarCode type, const std::string& value) {
  if (value.find('*') != std::string::npos) return std::nullopt;  // the start/stop character
  // The reader does not undo the Full ASCII shifts: values that need none.
  if (type == bcCode39Full &&
      value.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. ") != std::string::npos)
    return std::nullopt;
  return Read{"Code39", {type == bcPZN ? "-" + value : value}};
}
// The value and its modulo 16 check character; the reader leaves the start and stop out, and
// takes no letters A to D inside.
std::optional<Read> Codabar(TTypBarCode, const std::string& value) {
  if (value.find_first_of("ABCD") != std::string::npos) return std::nullopt;
  return Read{"Codabar", {value + CodabarCheck(value)}};
}
// ABC Codabar values carry their own start and stop: one symbol without letters inside.
std::optional<Read> AbcCodabar(TTypBarCode, const std::string& value) {
  const std::string inside = value.substr(1, value.size() - 2);
  if (value.find_first_of(" abcd") != std::string::npos ||
      inside.find_first_of("ABCD") != std::string::npos)
    return std::nullopt;
  return Read{"Codabar", {inside}};
}
// One Interleaved 2 of 5 symbol; UPC-Shipping with its add-on is two.
std::optional<Read> Itf(TTypBarCode, const std::string& value) {
  if (value.find(' ') != std::string::npos) return std::nullopt;
  return Read{"ITF", {value}};
}
struct Decision {
  TTypBarCode type;
  Reading reading;  // nullptr: the reader cannot check the type ...
  const char* why;  // ... for this reason
};

const Decision kDecisions[] = {
    {bcEan8, Ean8, ""},
    {bcEan13, Ean13, ""},
    {bcCodabar, Codabar, ""},
    {bcCode39Standard, Code39, ""},
    {bcCode39Full, Code39, ""},
    {bcCode93Standard, Code93, ""},
    {bcCode93Full, Code93, ""},
    {bcCode128, Code128, ""},
    {bcABCCodabar, AbcCodabar, ""},
    {bc25Datalogic, nullptr, "the reader has no Datalogic 2 of 5"},
    {bc25Interleaved, Itf, ""},
    {bc25Matrix, nullptr, "the reader has no Matrix 2 of 5"},
    {bc25Industrial, nullptr, "the reader has no Industrial 2 of 5"},
    {bc25IATA, nullptr, "the reader has no IATA 2 of 5"},
    {bc25Invert, nullptr, "the reader has no inverted 2 of 5"},
    {bcITF, Itf, ""},
    {bcISBN, Ean13, ""},
    {bcISSN, Ean13, ""},
    {bcISMN, Ean13, ""},
    {bcUPCA, UpcA, ""},
    {bcUPCE0, UpcE, ""},
    {bcUPCE1, nullptr, "our UPC-E1 spells number system 1 with a leading 0"},
    {bcUPCShipping, Itf, ""},
    {bcJAN8, Ean8, ""},
    {bcJAN13, Ean13, ""},
    {bcMSIPlessey, nullptr, "the reader has no MSI/Plessey"},
    {bcPostNet, nullptr, "the reader has no POSTNET"},
    {bcOPC, Itf, ""},
    {bcEan128, Code128, ""},
    {bc25Coop, nullptr, "the reader has no Coop 2 of 5"},
    {bcCode11, nullptr, "the reader has no Code 11"},
    {bcPZN, Code39, ""},
    {bcPDF417, nullptr, "read back by the PDF417 painting tests, in boxes sized for it"},
};

const Decision& DecisionFor(TTypBarCode type) {
  for (const Decision& d : kDecisions)
    if (d.type == type) return d;
  throw std::logic_error("no decoding decision for a catalogue type");
}

// The label: a 60 x 30 mm symbol area in an 80 x 80 mm label, turned with the symbol.
Picture Label(TTypBarCode type, const std::string& value, int rotation) {
  Picture label;
  BeginLabelPicture(label, 80, 80);
  BarcodeArgs args;
  const bool upright = rotation % 180 == 0;
  args.left = upright ? 10 : 25;
  args.top = upright ? 25 : 10;
  args.right = upright ? 70 : 55;
  args.bottom = upright ? 55 : 70;
  args.rotation = rotation;
  args.barCodeType = type + 1;
  args.value = FromCp1251(value);
  args.startStopLines = 1;
  args.showText = 1;
  args.fontName = u"Arial";
  args.fontSize = 10;
  args.fontCharSet = 204;
  if (type < kDrawBarcodeTypes) {
    DrawBarcodeOnLabel(label, args);
    return label;
  }
  // The entries DrawBarcode cannot select: the component with the settings it would get.
  TEan ean;
  ean.SetTransparent(true);
  ean.SetSecurity(true);
  ean.SetAngle(rotation);
  ean.SetTypBarCode(type);
  ean.SetBarCode(value);
  TBarcodeFont font = ean.Font();
  font.Name = "Arial";
  font.Size = args.fontSize;
  font.Charset = args.fontCharSet;
  ean.SetFont(font);
  const Rect box{MillimetresToDots(args.left), MillimetresToDots(args.top),
                 MillimetresToDots(args.right), MillimetresToDots(args.bottom)};
  AppendStep(label, [&](Canvas& canvas) { PaintToCanvas(ean, canvas, box); });
  return label;
}

struct Sample {
  TTypBarCode type;
  std::string value;  // completed
  Read read;
  std::string name;
};

void PrintTo(const Sample& s, std::ostream* os) {
  *os << s.name;
}

// Two dots a module at least in the 480 dots of the symbol area, and a text of four characters
// at least: automatic sizing grows a shorter one over the bars (a Codabar "5" keeps bars of a
// few dots above its digits). Other values are left to zint.
bool Fits(TTypBarCode type, const std::string& value) {
  const CatalogueEntry& entry = CatalogueEntryOf(type);
  return EncodePattern(type, value, {}).pattern.modules.size() * 2 <= 480 &&
         DisplayText(entry, value).size() >= 4;
}

std::string Identifier(std::string_view name) {
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The table rows and the example of every entry the reader checks, completed as the component
// completes them, once per value.
std::vector<Sample> Samples() {
  std::vector<testing::SymbolCase> rows = testing::AllCases();
  for (const CatalogueEntry& entry : Catalogue())
    rows.push_back({.type = entry.type, .input = std::string(entry.info.Example)});
  std::vector<Sample> samples;
  std::set<std::pair<TTypBarCode, std::string>> seen;
  for (const testing::SymbolCase& c : rows) {
    const Reading reading = DecisionFor(c.type).reading;
    if (reading == nullptr || c.completionThrows != testing::Throws::kNothing ||
        c.encodingThrows != testing::Throws::kNothing)
      continue;
    const std::string value = CompleteCheckDigit(c.type, c.input);
    if (!ValidateBarCode(c.type, value).accepted || !seen.insert({c.type, value}).second) continue;
    const std::optional<Read> read = reading(c.type, value);
    if (!read || !Fits(c.type, value)) continue;
    const std::string name =
        Identifier(CatalogueEntryOf(c.type).info.Name) + "_" + std::to_string(samples.size());
    samples.push_back({c.type, value, *read, name});
  }
  return samples;
}

class Decoding : public ::testing::TestWithParam<Sample> {};

TEST_P(Decoding, TheDecoderReadsTheValueAtEveryQuarterTurn) {
  const Sample& s = GetParam();
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE("\"" + s.value + "\" at " + std::to_string(rotation));
    // The symbol starts at the edge of its box; the decoder wants a quiet zone around it.
    const QImage raster = WithMargin(PrinterRaster(Label(s.type, s.value, rotation)), 40);
    const auto found = DecodeWithZXing(raster);
    std::vector<std::string> texts;
    for (const testing::Decoded& d : found) {
      EXPECT_EQ(d.format, s.read.format);
      if (s.type == bcEan128) {
        EXPECT_EQ(d.identifier, "]C1") << "FNC1 first: GS1-128";
      }
      texts.push_back(d.text);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, s.read.texts);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Decoding, ::testing::ValuesIn(Samples()),
                         [](const ::testing::TestParamInfo<Sample>& param) {
                           return param.param.name;
                         });

TEST(Decoding, EveryCatalogueEntryHasADecisionAndTheReadableOnesAValue) {
  const std::vector<Sample> samples = Samples();
  for (const CatalogueEntry& entry : Catalogue()) {
    SCOPED_TRACE(std::string(entry.info.Name));
    const Decision& d = DecisionFor(entry.type);
    if (d.reading == nullptr) {
      EXPECT_FALSE(std::string_view(d.why).empty());
      continue;
    }
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(),
                            [&](const Sample& s) { return s.type == entry.type; }));
  }
  EXPECT_EQ(std::size(kDecisions), Catalogue().size());
}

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
