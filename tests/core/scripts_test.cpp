#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "core/Failure.h"
#include "core/graphics/Render.h"
#include "core/label/LabelPicture.h"
#include "core/thermal/CitizenScript.h"
#include "core/thermal/EZScript.h"
#include "support/Process.h"

namespace corvantile {
namespace {

const std::string ESC = "\x1B";
const char FF = '\x0C';

struct Label {
  Picture picture;
  TThermalPrinterOptions options;
  Label(int32_t widthMm, int32_t heightMm, std::string type = "EZ2") {
    BeginLabelPicture(picture, widthMm, heightMm);
    options.LabelWidth = widthMm;
    options.LabelHeight = heightMm;
    options.PrinterType = type;
  }
  std::string ez(int32_t copies = 1) const { return BuildEZScript(picture, copies, options); }
};

std::string Rows(int count, const std::string& prefix, size_t bytes, char fill = '\0') {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += prefix + std::string(bytes, fill);
  return s;
}

TEST(EZScript, DefaultLabelIsByteExact) {
  Label label(30, 20);
  std::string header = ESC + "Q032" + ESC + "M13" + ESC + "S2" + ESC + "D5";
  std::string expected = header + Rows(160, ESC + "G30", 30) + FF;
  std::string script = label.ez();
  EXPECT_EQ(script.size(), 5456u);
  EXPECT_EQ(script, expected);
  EXPECT_EQ(script.find('\r'), std::string::npos);
  EXPECT_EQ(script.find('\n'), std::string::npos);

  Label ez4(30, 20, "EZ4");
  EXPECT_EQ(ez4.ez().substr(0, 9), ESC + "Q032" + ESC + "M38");
}

TEST(EZScript, RasterBytesCarryTheDots) {
  Label black(30, 20);
  DrawLineShape(black.picture, {-5, 10, 40, 10, 400});  // covers the whole label
  std::string script = black.ez();
  EXPECT_EQ(script.substr(19, 30), std::string(30, '\xFF'));

  Label dot(30, 20);
  dot.picture = dot.picture.appended({record::FillRect{{0, 0, 1, 1}, kBlack}});
  std::string rows = dot.ez().substr(15);  // after the 15-byte header
  EXPECT_EQ(rows.substr(0, 4), ESC + "G30");
  EXPECT_EQ(rows.substr(4, 3), std::string("\x80\0\0", 3));
  EXPECT_EQ(rows.substr(34, 4 + 30), ESC + "G30" + std::string(30, '\0'));

  // Any colour but exact white prints: a light grey dot is black on the printer.
  Label grey(30, 20);
  grey.picture = grey.picture.appended({record::FillRect{{8, 0, 9, 1}, Color{250, 250, 250}}});
  EXPECT_EQ(grey.ez()[15 + 4 + 1], '\x80');
}

TEST(EZScript, PitchValues) {
  // Label height + gap and the value after ESC Q.
  const int expected[] = {384, 384, 384, 384, 384,                              // 1..5
                          4,   48,  4,   24,  64,  32,  4,   72,  48,  24,  4,  // 6..16
                          112, 96,  80,  64,  48,  32,  16,  4,   184, 176, 168,
                          160, 152, 144, 136, 128, 120, 112, 104, 96,  88,  80,
                          72,  64,  56,  48,  40,  32,  24,  16,  8,   4,  // ..48
                          384, 384};                                       // 49, 50
  for (int pitch = 1; pitch <= 50; ++pitch)
    EXPECT_EQ(LabelPitchValue(pitch - 2, 2), expected[pitch - 1]) << "pitch " << pitch;
  Label a(30, 40);
  a.options.LabelGap = 8;
  EXPECT_EQ(a.ez().substr(0, 5), ESC + "Q004");
  Label b(30, 48);
  EXPECT_EQ(b.ez().substr(0, 5), ESC + "Q384");
  Label c(30, 3);
  EXPECT_EQ(c.ez().substr(0, 5), ESC + "Q384");
}

TEST(EZScript, OffsetsAndRasterWidths) {
  struct Case {
    const char* type;
    int32_t width;
    const char* offset;
    std::string rowPrefix;
    size_t rowBytes;
  } cases[] = {
      {"EZ2", 58, "M01", ESC + "G55", 55}, {"EZ2", 56, "M01", ESC + "G55", 55},
      {"EZ2", 55, "M01", ESC + "G55", 55}, {"EZ2", 53, "M02", ESC + "G53", 53},
      {"EZ2", 31, "M12", ESC + "G31", 31},  // 12.5 rounds to even
      {"EZ4", 31, "M38", ESC + "G31", 31},  // 37.5 rounds to even
      {"EZ4", 58, "M24", ESC + "G58", 58}, {"EZ4", 100, "M03", ESC + "L", 100},
      {"EZ4", 99, "M04", ESC + "G99", 99},  // 3.5 rounds to 4
      {"EZ4", 200, "M01", ESC + "L", 200},
  };
  for (const auto& c : cases) {
    Label label(c.width, 5, c.type);
    std::string script = label.ez();
    std::string header = ESC + "Q048" + ESC + c.offset + ESC + "S2" + ESC + "D5";
    ASSERT_EQ(script.substr(0, header.size()), header) << c.type << " " << c.width;
    EXPECT_EQ(script.substr(header.size()), Rows(40, c.rowPrefix, c.rowBytes) + FF)
        << c.type << " " << c.width;
  }
}

TEST(EZScript, Ez2NarrowRasterCompressesTheLabel) {
  Label label(58, 5);
  DrawLineShape(label.picture, {57, 0, 57, 5, 16});  // the last millimetre's column band
  std::string script = label.ez();
  size_t firstRow = script.find(ESC + "G55") + 4;
  EXPECT_NE(static_cast<unsigned char>(script[firstRow + 54]), 0u);  // still at the right edge
  EXPECT_EQ(script[firstRow], '\0');
}

TEST(EZScript, PaperOffsetsCopiesSpeedAndDarkness) {
  Label label(30, 20);
  std::string block = Rows(160, ESC + "G30", 30) + FF;
  std::string base = ESC + "Q032" + ESC + "M13" + ESC + "S2" + ESC + "D5";
  label.options.BackupPaper = 5;
  EXPECT_EQ(label.ez(), base + ESC + "R05" + block);
  label.options.BackupPaper = -5;
  EXPECT_EQ(label.ez(), base + ESC + "f05" + block);
  label.options.BackupPaper = 0;
  label.options.ForwardPaper = 12;
  EXPECT_EQ(label.ez(), base + block + ESC + "f12");
  label.options.ForwardPaper = -3;
  EXPECT_EQ(label.ez(), base + block + ESC + "R03");
  EXPECT_EQ(label.ez(0), base + ESC + "R03");
  EXPECT_EQ(label.ez(3), base + block + block + block + ESC + "R03");
  label.options.ForwardPaper = 0;
  label.options.PrintSpeed = 1;
  label.options.Darkness = 0;
  EXPECT_EQ(label.ez(0), ESC + "Q032" + ESC + "M13" + ESC + "S1" + ESC + "D0");
}

TEST(EZScript, HugeCopyCountsAreRefusedBeforeBuilding) {
  Label label(30, 20);
  EXPECT_THROW(label.ez(2147483647), ResourceFailure);
  EXPECT_NO_THROW(label.ez(100));
}

TEST(EZScript, BitsToByte) {
  struct Case {
    const char* bits;
    int value;
  } cases[] = {{"10000000", 128}, {"11111111", 255}, {"00000001", 1}, {"0101", 80},
               {" 1 ", 128},      {"", 0},           {"1x1", 160},    {"000000011", 1}};
  for (auto c : cases)
    EXPECT_EQ(BitsToByte(c.bits), c.value) << c.bits;
}

// The PCX image inside a Citizen script.
std::string PcxOf(const std::string& script) {
  size_t start = script.find("\x02ICPgfx0\r") + 9;
  size_t end = script.rfind("\n\x02L\r\n");
  return script.substr(start, end - start);
}

int Word(const std::string& s, size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

TEST(CitizenScript, StepsAroundTheImage) {
  Label label(30, 20, "CITIZEN521");
  std::string script = BuildCitizenScript(label.picture, 1);
  std::string head =
      "\x02\x1BG0\r\n\x02n\r\n\x02M0500\r\n\x02O0214\r\n\x02V0\r\n\x02\x1Bt1\r\n\x02Kf0070\r\n"
      "\x02SG\r\n\x01"
      "D\r\n\x02ICPgfx0\r";
  std::string tail =
      "\n\x02L\r\nD11\r\nPC\r\npG\r\nSG\r\nA2\r\nC0000\r\n1Y1100000000000gfx0\r\nQ0001\r\nE\r\n"
      "\x02xCGgfx0\r\n\x02zC\r\n";
  ASSERT_EQ(script.substr(0, head.size()), head);
  ASSERT_EQ(script.substr(script.size() - tail.size()), tail);
  EXPECT_EQ(script.substr(0, 6), "\x02\x1B\x47\x30\x0D\x0A");
  EXPECT_EQ(script.substr(script.size() - 5), "\x02\x7A\x43\x0D\x0A");

  std::string pcx = PcxOf(script);
  EXPECT_EQ(head.size() + pcx.size() + tail.size(), script.size());
  EXPECT_EQ(pcx[0], 10);
  EXPECT_EQ(pcx[1], 5);
  EXPECT_EQ(pcx[2], 1);
  EXPECT_EQ(pcx[3], 1);
  EXPECT_EQ(Word(pcx, 4), 0);
  EXPECT_EQ(Word(pcx, 6), 0);
  EXPECT_EQ(Word(pcx, 8), 239);
  EXPECT_EQ(Word(pcx, 10), 159);
  EXPECT_EQ(Word(pcx, 12), 300);
  EXPECT_EQ(Word(pcx, 14), 300);
  EXPECT_EQ(pcx[65], 1);
  EXPECT_EQ(Word(pcx, 66), 30);
  EXPECT_EQ(Word(pcx, 68), 1);
}

TEST(CitizenScript, QuantityAndWidthRules) {
  struct Case {
    int32_t copies;
    const char* quantity;
  } cases[] = {{1, "Q0001"}, {25, "Q0025"}, {0, "Q0000"}, {12345, "Q2345"}, {9999, "Q9999"}};
  Label label(30, 20, "CITIZEN521");
  size_t size = BuildCitizenScript(label.picture, 1).size();
  for (auto c : cases) {
    std::string script = BuildCitizenScript(label.picture, c.copies);
    EXPECT_NE(script.find(std::string("\r\n") + c.quantity + "\r\nE\r\n"), std::string::npos);
    EXPECT_EQ(script.size(), size) << "the size does not grow with the copies";
  }
  Label wide(31, 20, "CITIZEN521");
  std::string pcx = PcxOf(BuildCitizenScript(wide.picture, 1));
  EXPECT_EQ(Word(pcx, 8), 247);
  EXPECT_EQ(Word(pcx, 66), 32);  // 31 rounded up to even
}

// pcxtoppm (netpbm) reads the image back on its own.
TEST(CitizenScript, ImageReadsBackWithAnIndependentReader) {
  Label label(31, 10, "CITIZEN521");
  DrawRectangleShape(label.picture, {2, 2, 29, 8, 3});
  DrawLineShape(label.picture, {0, 5, 31, 5, 1});
  std::string pcx = PcxOf(BuildCitizenScript(label.picture, 1));
  testing::TempDir dir;
  std::string pcxPath = dir.write("label.pcx", pcx);
  auto converted = testing::RunCapture({"/usr/bin/pcxtoppm", pcxPath});
  ASSERT_EQ(converted.status, 0) << converted.err;
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(converted.out.data()),
                                   static_cast<int>(converted.out.size())));
  QImage rendered = RenderPicture(label.picture);
  ASSERT_EQ(decoded.size(), rendered.size());
  int blacks = 0;
  for (int y = 0; y < rendered.height(); ++y)
    for (int x = 0; x < rendered.width(); ++x) {
      bool black = rendered.pixel(x, y) != qRgb(255, 255, 255);
      blacks += black;
      ASSERT_EQ(qGray(decoded.pixel(x, y)) < 128, black) << x << "," << y;
    }
  EXPECT_GT(blacks, 500);
}

TEST(CitizenScript, SettingsOtherThanTheCopiesDoNotMatter) {
  Label label(30, 20, "CITIZEN521");
  std::string reference = BuildCitizenScript(label.picture, 2);
  Label changed(30, 20, "CITIZEN521");
  changed.options.Darkness = 0;
  changed.options.PrintSpeed = 1;
  changed.options.LabelGap = 9;
  changed.options.ForwardPaper = 5;
  changed.options.BackupPaper = -5;
  EXPECT_EQ(BuildCitizenScript(changed.picture, 2), reference);
}

}  // namespace
}  // namespace corvantile
