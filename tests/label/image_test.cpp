#include "label/Image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support/LabelTesting.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::IsBlack;
using testing::Read;
using testing::Render;
using L = TLabelImage;

// A 4 × 3 picture whose pixel (x, y) holds the value x + 10 y in every channel.
RgbImage Numbered() {
  RgbImage image(4, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      uint8_t* p = image.at(x, y);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(x + 10 * y);
    }
  return image;
}

constexpr int B = 255;  // the background (white)

std::vector<std::vector<int>> Values(const RgbImage& image) {
  std::vector<std::vector<int>> rows(image.height, std::vector<int>(image.width));
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      rows[y][x] = image.at(x, y)[0];
  return rows;
}

TEST(RotateBitmap, QuarterHalfAndGeneralTurns) {
  struct Case {
    double angle;
    std::vector<std::vector<int>> expected;
  } cases[] = {
      {90, {{20, 10, 0}, {21, 11, 1}, {22, 12, 2}, {23, 13, 3}}},   // top row becomes right column
      {270, {{3, 13, 23}, {2, 12, 22}, {1, 11, 21}, {0, 10, 20}}},  // top row becomes left column
      {90.5,
       {{3, 13, 23}, {2, 12, 22}, {1, 11, 21}, {0, 10, 20}}},  // a fraction turns the other way
      {180, {{23, 22, 21, 20}, {13, 12, 11, 10}, {3, 2, 1, 0}}},
      {-90, {{B, B, B}, {3, 13, 23}, {2, 12, 22}, {1, 11, 21}}},  // general branch
      {360, {{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}}},
      {0.7, {{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}}},
      {720, {{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}}},
  };
  for (const auto& c : cases) {
    RgbImage image = Numbered();
    RotateBitmap(image, kWhite, c.angle);
    EXPECT_EQ(Values(image), c.expected) << c.angle;
  }
  RgbImage turned = Numbered();
  RotateBitmap(turned, kWhite, 45);
  EXPECT_EQ(turned.width, 5);
  EXPECT_EQ(turned.height, 5);
  auto v = Values(turned);
  EXPECT_EQ(v[0][0], B);
  EXPECT_EQ(v[4][4], B);
  EXPECT_EQ(v[0][4], B);
  EXPECT_EQ(v[0][2], 0);  // the top-left source pixel turns about itself: top middle
}

// Writes a 24-bit BMP with Pillow-independent code: header fields by hand.
std::string Bmp24(int w, int h, const std::function<uint32_t(int, int)>& rgb) {
  std::string s;
  auto u16 = [&](uint32_t v) { s.push_back(char(v & 0xFF)), s.push_back(char(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  int stride = (w * 3 + 3) / 4 * 4;
  s += "BM";
  u32(54 + stride * h);
  u32(0);
  u32(54);
  u32(40);
  u32(w);
  u32(h);
  u16(1);
  u16(24);
  u32(0);
  u32(stride * h);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = h - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < w; ++x) {
      uint32_t c = rgb(x, y);
      row[x * 3] = char(c & 0xFF), row[x * 3 + 1] = char((c >> 8) & 0xFF),
              row[x * 3 + 2] = char(c >> 16);
    }
    s += row;
  }
  return s;
}

TEST(DrawImage, ColourPictureIsDrawnInPureBlackAndWhite) {
  testing::TempDir dir;
  // Left half dark red, right half light yellow.
  std::string path = dir.write(
      "photo.bmp", Bmp24(30, 20, [](int x, int) { return x < 15 ? 0x8B1010u : 0xF0F080u; }));
  TLabelImage label;
  ASSERT_EQ(label.DrawImage(Utf8ToUtf16(path), 0, 0, 30, 20, 0), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(label));
  QImage image = Render(label);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x) {
      QRgb p = image.pixel(x, y);
      ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
    }
  EXPECT_TRUE(IsBlack(image, 60, 80));    // stretched 8 times: the dark half
  EXPECT_FALSE(IsBlack(image, 180, 80));  // the light half
}

TEST(DrawImage, RotatedIntoTheRectangle) {
  testing::TempDir dir;
  // 4 × 2 with the top-left pixel black.
  std::string path =
      dir.write("corner.bmp",
                Bmp24(4, 2, [](int x, int y) { return x == 0 && y == 0 ? 0x000000u : 0xFFFFFFu; }));
  TLabelImage label;
  ASSERT_EQ(label.DrawImage(Utf8ToUtf16(path), 0, 0, 2, 4, 90), S_OK);  // 16 × 32 dots
  QImage image = Render(label);
  EXPECT_TRUE(IsBlack(image, 12, 4));  // a quarter turn clockwise puts it top right
  EXPECT_FALSE(IsBlack(image, 4, 4));
}

TEST(DrawImage, NamesAndFilesThatAreRefused) {
  testing::TempDir dir;
  TLabelImage label;
  ASSERT_EQ(label.DrawRectangle(1, 1, 5, 5, 2), S_OK);
  QImage before = Render(label);
  auto text = [&](const std::u16string& name) {
    EXPECT_EQ(label.DrawImage(name, 0, 0, 10, 10, 0), S_OK);
    EXPECT_EQ(Read(label, &L::get_ErrorType), 1);
    return Description(label);
  };
  const std::u16string badName = Utf8ToUtf16("ошибка печати изображения, некорректное имя файла ");
  EXPECT_EQ(text(u"   "), badName + u"   ");
  EXPECT_EQ(text(u"/no/such/picture.bmp"), badName + u"/no/such/picture.bmp");

  const std::u16string failed = Utf8ToUtf16("ошибка вывода изображения : ");
  std::string png = dir.write("p.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  EXPECT_EQ(text(Utf8ToUtf16(png)), failed + u"the file is not a Windows bitmap (BMP)");
  std::string good = Bmp24(8, 8, [](int, int) { return 0u; });
  std::string truncated = dir.write("t.bmp", good.substr(0, 60));
  EXPECT_EQ(text(Utf8ToUtf16(truncated)).substr(0, failed.size()), failed);
  std::string absurd = good;
  absurd[18] = absurd[19] = absurd[22] = absurd[23] = '\x7F';  // 32639 × 32639 pixels
  std::string huge = dir.write("h.bmp", absurd);
  std::u16string hugeText = text(Utf8ToUtf16(huge));
  EXPECT_EQ(hugeText.substr(0, failed.size()), failed);
  std::string negative = good;
  negative[18] = negative[19] = negative[20] = negative[21] = '\xFF';  // width -1
  EXPECT_EQ(text(Utf8ToUtf16(dir.write("n.bmp", negative))).substr(0, failed.size()), failed);
  EXPECT_EQ(text(Utf8ToUtf16(dir.path())).substr(0, failed.size()), failed);  // a folder
  EXPECT_EQ(Render(label), before) << "a refused file draws nothing";
}

}  // namespace
}  // namespace corvantile
