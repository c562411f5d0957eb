// A label with two-dimensional symbols composed on a label session, printed for EZ4 and
// CITIZEN521 and saved as a BMP: both scripts carry the bitmap's dots exactly, each read back by
// a reader of its own (the EZ rows by their command bytes, the Citizen PCX and the BMP by
// netpbm).
//
// Each two-dimensional member on its own: a refusal is recorded with its reason, and a drawn
// symbol stays inside its box.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Process.h"
#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::TempDir;

constexpr int kWidthMm = 60, kHeightMm = 44;
constexpr int kWidth = kWidthMm * 8, kHeight = kHeightMm * 8;
using Dots = std::vector<std::vector<bool>>;

// The raster rows of an EZ script without paper offsets: after the header, each row is ESC "G"
// and the byte count (ESC "L" from 100 bytes on) followed by the bytes, then a form feed.
Dots EzDots(const std::string& script) {
  const size_t rowBytes = kWidth / 8;
  const std::string prefix =
      rowBytes < 100 ? "\x1BG" + std::to_string(rowBytes) : std::string("\x1BL");
  const size_t block = (prefix.size() + rowBytes) * kHeight + 1;
  EXPECT_GT(script.size(), block);
  if (script.size() <= block) return {};
  const std::string rows = script.substr(script.size() - block);
  EXPECT_EQ(rows.back(), '\f');
  Dots dots(kHeight, std::vector<bool>(kWidth));
  for (int y = 0; y < kHeight; ++y) {
    const size_t at = y * (prefix.size() + rowBytes);
    EXPECT_EQ(rows.substr(at, prefix.size()), prefix) << "row " << y;
    for (int x = 0; x < kWidth; ++x)
      dots[y][x] = static_cast<unsigned char>(rows[at + prefix.size() + x / 8]) & (0x80 >> (x % 8));
  }
  return dots;
}

// An image file read by a netpbm converter into black and white dots.
Dots NetpbmDots(const std::string& converter, const std::string& path) {
  const auto converted = testing::RunCapture({converter, path});
  EXPECT_EQ(converted.status, 0) << converted.err;
  QImage image;
  EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(converted.out.data()),
                                 static_cast<int>(converted.out.size())));
  EXPECT_EQ(image.width(), kWidth);
  EXPECT_EQ(image.height(), kHeight);
  Dots dots(kHeight, std::vector<bool>(kWidth));
  for (int y = 0; y < std::min(kHeight, image.height()); ++y)
    for (int x = 0; x < std::min(kWidth, image.width()); ++x)
      dots[y][x] = qGray(image.pixel(x, y)) < 128;
  return dots;
}

// The PCX image inside a Citizen script.
std::string PcxOf(const std::string& script) {
  const size_t start = script.find("\x02ICPgfx0\r") + 9;
  const size_t end = script.rfind("\n\x02L\r\n");
  return script.substr(start, end - start);
}

TEST(TwoDimensionalLabel, ScriptsCarryTheDotsOfTheBitmap) {
  TempDir dir;
  testing::TestLabel label;
  ASSERT_NO_THROW(label.BeginLabel(kWidthMm, kHeightMm));
  ASSERT_NO_THROW(
      label.Draw2DBarcode({2, 2, 22, 22, 0, 3, u"(01)09506000134352(17)261231(10)AB12", u""}));
  ASSERT_NO_THROW(label.Draw2DBarcode({24, 2, 44, 22, 90, 1, u"Заказ 42", u"ecc=Q"}));
  ASSERT_NO_THROW(label.Draw2DBarcode({46, 2, 58, 14, 270, 5, u"TICKET-7", u""}));
  ASSERT_NO_THROW(label.DrawPdf417({2, 24, 58, 42, 180, u"SHIP-2026-000042", 0, 3, 0, 3, 0}));
  ASSERT_EQ(label.Errors().ErrorType, 0) << Utf16ToUtf8(testing::Description(label));

  const std::string bmp = dir.file("label.bmp");
  ASSERT_NO_THROW(label.SaveLabelToFile(Utf8ToUtf16(bmp)));
  // Each print is one job of the memory sinks, the bytes a file destination would be given.
  label.Thermal().SetPrinterTypeCode(2);
  ASSERT_NO_THROW(label.PrintLabel(1, {"FILE_REWRITE", "label-ez4.prn"}));
  label.Thermal().SetPrinterTypeCode(3);
  ASSERT_NO_THROW(label.PrintLabel(1, {"FILE_REWRITE", "label-citizen.prn"}));
  ASSERT_EQ(label.Errors().ErrorType, 0) << Utf16ToUtf8(testing::Description(label));
  ASSERT_EQ(label.Jobs().jobs.size(), 2u);
  const std::string& ez = label.Jobs().jobs[0];
  const std::string& citizen = label.Jobs().jobs[1];

  const Dots image = NetpbmDots("/usr/bin/bmptopnm", bmp);
  const std::string pcx = dir.write("citizen.pcx", PcxOf(citizen));
  const Dots fromCitizen = NetpbmDots("/usr/bin/pcxtoppm", pcx);
  const Dots fromEz = EzDots(ez);
  ASSERT_EQ(fromEz.size(), image.size());
  int black = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      black += image[y][x];
      ASSERT_EQ(fromEz[y][x], image[y][x]) << "EZ4 dot " << x << "," << y;
      ASSERT_EQ(fromCitizen[y][x], image[y][x]) << "Citizen dot " << x << "," << y;
    }
  // Four symbols' worth of dark modules, not an empty label.
  EXPECT_GT(black, 10000);
}

// --- each symbol member on its own ------------------------------------------------------

const std::u16string kBarcodeFailure = u"ошибка печати штрих-кода : ";

// A two-dimensional member drawing a value into a box, its other arguments at their defaults.
struct SymbolMember {
  const char* what;
  std::function<void(LabelSession&, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     std::u16string_view value, std::u16string_view options)>
      draw;
};
SymbolMember TwoD(const char* what, int32_t symbology) {
  return {
      what, [symbology](LabelSession& l, int32_t a, int32_t b, int32_t c, int32_t d,
                        std::u16string_view value, std::u16string_view options) {
        l.Draw2DBarcode({a, b, c, d, 0, symbology, std::u16string(value), std::u16string(options)});
      }};
}
const SymbolMember kSymbolMembers[] = {
    {"DrawPDF417",
     [](LabelSession& l, int32_t a, int32_t b, int32_t c, int32_t d, std::u16string_view value,
        std::u16string_view) {
       l.DrawPdf417({a, b, c, d, 0, std::u16string(value), 0, 0, 0, 0, 0});
     }},
    TwoD("QR Code", 1),
    TwoD("Data Matrix", 2),
    TwoD("Aztec", 5),
};

TEST(TwoDimensionalLabel, TwoDimensionalRefusalsRecordTheirReason) {
  struct Case {
    std::string what;
    const SymbolMember& member;
    int32_t size;  // mm, the box's side
    std::u16string_view options;
  };
  std::vector<Case> cases;
  for (const SymbolMember& m : kSymbolMembers)
    cases.push_back({std::string(m.what) + " in a box of 1 mm", m, 1, u""});
  cases.push_back({"an unknown option", kSymbolMembers[1], 30, u"colour=red"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestLabel label;
    ASSERT_NO_THROW(c.member.draw(label, 2, 2, 2 + c.size, 2 + c.size, u"HELLO 2D", c.options));
    const std::u16string reason = label.LastBarcodeError();
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(label.Errors().ErrorType, 1);
    EXPECT_EQ(testing::Description(label), kBarcodeFailure + reason);
    // A drawn symbol empties LastBarcodeError and leaves the refusal recorded.
    ASSERT_NO_THROW(c.member.draw(label, 2, 2, 32, 28, u"HELLO 2D", u""));
    EXPECT_EQ(label.LastBarcodeError(), u"");
    EXPECT_EQ(label.Errors().ErrorType, 1);
    EXPECT_EQ(testing::Description(label), kBarcodeFailure + reason);
  }
}

TEST(TwoDimensionalLabel, TwoDimensionalSymbolsAreDrawnInsideTheirBox) {
  for (const SymbolMember& m : kSymbolMembers) {
    SCOPED_TRACE(m.what);
    testing::TestLabel label;
    ASSERT_NO_THROW(label.BeginLabel(60, 60));
    ASSERT_NO_THROW(m.draw(label, 10, 10, 50, 50, u"HELLO 2D", u""));
    ASSERT_EQ(label.Errors().ErrorType, 0);
    const QImage image = testing::Render(label);
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const bool in = x >= 80 && x < 400 && y >= 80 && y < 400;
        (in ? inside : outside) += testing::IsBlack(image, x, y);
      }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
}  // namespace corvantile
