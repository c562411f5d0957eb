#include "core/label/Image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "core/formats/Bmp.h"
#include "support/Process.h"
#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::IsBlack;
using testing::Render;
using testing::TestLabel;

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

// The one-bit turn DrawImage uses must give the very pixels of the 24-bit one onto white.
TEST(RotateBitmap, OneBitTurnMatchesTheTwentyFourBitTurn) {
  MonoBitmap source(13, 7);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 13; ++x)
      if ((x * 5 + y * 3) % 7 < 3 || (x == 0 && y == 0)) source.setBlack(x, y);
  for (double angle :
       {0.0, 90.0, 90.5, 180.0, 270.0, -90.0, 45.0, 30.0, 137.0, -200.0, 359.0, 360.0, 720.0}) {
    SCOPED_TRACE(angle);
    RgbImage rgb = ToRgb(source);
    RotateBitmap(rgb, kWhite, angle);
    MonoBitmap mono = source;
    RotateMonoBitmap(mono, angle);
    ASSERT_EQ(mono.width(), rgb.width);
    ASSERT_EQ(mono.height(), rgb.height);
    for (int32_t y = 0; y < rgb.height; ++y)
      for (int32_t x = 0; x < rgb.width; ++x)
        ASSERT_EQ(mono.black(x, y), rgb.at(x, y)[0] == 0) << x << "," << y;
  }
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
  TestLabel label;
  label.DrawImage(Utf8ToUtf16(path), {0, 0, 30, 20, 0});
  EXPECT_EQ(label.Errors().ErrorType, 0) << Utf16ToUtf8(Description(label));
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
  TestLabel label;
  label.DrawImage(Utf8ToUtf16(path), {0, 0, 2, 4, 90});  // 16 × 32 dots
  QImage image = Render(label);
  EXPECT_TRUE(IsBlack(image, 12, 4));  // a quarter turn clockwise puts it top right
  EXPECT_FALSE(IsBlack(image, 4, 4));
}

// A file drawn again is read again once it changed: rewritten in place with its size and its
// modification time put back, replaced by another file, turned otherwise, and removed.
TEST(DrawImage, AFileDrawnAgainShowsWhatItNowHolds) {
  testing::TempDir dir;
  const auto half = [](bool left) {
    return Bmp24(30, 20, [left](int x, int) { return (x < 15) == left ? 0x000000u : 0xFFFFFFu; });
  };
  const std::string path = dir.write("logo.bmp", half(true));
  // Black at the left or the right of the 30 x 20 mm box, 8 dots a pixel.
  const auto drawn = [&](int32_t rotation = 0) {
    TestLabel label;
    label.DrawImage(Utf8ToUtf16(path), {0, 0, 30, 20, rotation});
    EXPECT_EQ(label.Errors().ErrorType, 0) << Utf16ToUtf8(Description(label));
    const QImage image = Render(label);
    return std::pair{IsBlack(image, 60, 80), IsBlack(image, 180, 80)};
  };
  EXPECT_EQ(drawn(), std::pair(true, false));
  EXPECT_EQ(drawn(), std::pair(true, false)) << "the same file again";
  EXPECT_EQ(drawn(180), std::pair(false, true)) << "the same file turned";

  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out << half(false);
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(drawn(), std::pair(false, true)) << "rewritten in place, its time put back";

  const std::string other = dir.write("other.bmp", half(true));
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(drawn(), std::pair(true, false)) << "replaced by another file";

  ASSERT_EQ(std::remove(path.c_str()), 0);
  TestLabel label;
  label.DrawImage(Utf8ToUtf16(path), {0, 0, 30, 20, 0});
  EXPECT_EQ(label.Errors().ErrorType, 1);
  EXPECT_EQ(Description(label),
            Utf8ToUtf16("ошибка печати изображения, некорректное имя файла " + path));
}

TEST(DrawImage, NamesAndFilesThatAreRefused) {
  testing::TempDir dir;
  TestLabel label;
  label.DrawRectangle({1, 1, 5, 5, 2});
  QImage before = Render(label);
  auto text = [&](const std::u16string& name) {
    label.DrawImage(name, {0, 0, 10, 10, 0});
    EXPECT_EQ(label.Errors().ErrorType, 1);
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
  // A folder is no file: its name is refused as a missing file's is.
  EXPECT_EQ(text(Utf8ToUtf16(dir.path())), badName + Utf8ToUtf16(dir.path()));
  EXPECT_EQ(Render(label), before) << "a refused file draws nothing";
}

// Fixture bitmaps for the reader, written byte by byte in every header form of the format.
constexpr uint32_t kDark = 0x8B1010;   // nearer black
constexpr uint32_t kLight = 0xF0F080;  // nearer white

struct BmpForm {
  uint32_t header = 40;  // 12 core, 40 info, 52 and 56 versions 2 and 3, 64 OS/2, 108 and 124
  int bits = 24;
  bool topDown = false;
  bool bitfields = false;  // 16 or 32 bits with colour masks in unusual places
  bool rle = false;        // 8 bits, run-length encoded
  bool darkFirst = false;  // the dark colour at palette index 0
  uint32_t colours = 0;    // palette entries announced; 0: all that the depth allows
  uint32_t dark = kDark, light = kLight;
};

std::string Describe(const BmpForm& f) {
  return "header " + std::to_string(f.header) + ", " + std::to_string(f.bits) + " bits" +
         (f.topDown ? ", top-down" : "") + (f.bitfields ? ", masks" : "") + (f.rle ? ", RLE" : "") +
         (f.darkFirst ? ", dark first" : "") +
         (f.colours ? ", " + std::to_string(f.colours) + " colours" : "") +
         (f.dark != kDark || f.light != kLight ? ", other colours" : "");
}

std::string WriteBmp(const BmpForm& f, int w, int h, const std::function<bool(int, int)>& dark) {
  std::string s;
  auto u8 = [&](uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); };
  auto u16 = [&](uint32_t v) { u8(v), u8(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const bool core = f.header == 12;
  const uint32_t colours = f.bits <= 8 ? (f.colours ? f.colours : 1u << f.bits) : 0;
  const uint32_t entry = core ? 3 : 4;
  const bool masksAfterHeader = f.bitfields && f.header == 40;
  // 16 bits: 5-6-5; 32 bits: red, green, blue in the three high bytes, the low byte unused.
  const uint32_t masks[3] = {f.bits == 16 ? 0xF800u : 0xFF000000u,
                             f.bits == 16 ? 0x07E0u : 0x00FF0000u,
                             f.bits == 16 ? 0x001Fu : 0x0000FF00u};
  const uint32_t darkIndex = f.darkFirst ? 0 : colours - 1,
                 lightIndex = f.darkFirst ? colours - 1 : 0;
  const uint32_t stride = (static_cast<uint32_t>(w) * static_cast<uint32_t>(f.bits) + 31) / 32 * 4;

  std::string pixels;
  for (int r = 0; r < h; ++r) {
    const int y = f.topDown ? r : h - 1 - r;
    if (f.rle) {  // one run per pixel, then end of line
      for (int x = 0; x < w; ++x)
        pixels.push_back(1),
            pixels.push_back(static_cast<char>(dark(x, y) ? darkIndex : lightIndex));
      pixels.push_back(0), pixels.push_back(0);
      continue;
    }
    std::string row(stride, '\0');
    auto put = [&](size_t at, uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i)
        row[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    for (int x = 0; x < w; ++x) {
      const bool black = dark(x, y);
      const uint32_t index = black ? darkIndex : lightIndex;
      const uint32_t c = black ? f.dark : f.light;
      const uint32_t red = c >> 16, green = (c >> 8) & 0xFF, blue = c & 0xFF;
      const size_t ux = static_cast<size_t>(x);
      switch (f.bits) {
        case 1:
          row[ux / 8] = static_cast<char>(row[ux / 8] | (index << (7 - ux % 8)));
          break;
        case 4:
          row[ux / 2] = static_cast<char>(row[ux / 2] | (index << (ux % 2 ? 0 : 4)));
          break;
        case 8:
          row[ux] = static_cast<char>(index);
          break;
        case 16:
          put(ux * 2,
              f.bitfields ? (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3
                          : (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3,
              2);
          break;
        case 24:
          put(ux * 3, c, 3);
          break;
        case 32:
          put(ux * 4, f.bitfields ? red << 24 | green << 16 | blue << 8 | (black ? 0xFF : 0) : c,
              4);
          break;
      }
    }
    pixels += row;
  }
  if (f.rle) pixels.push_back(0), pixels.push_back(1);

  const uint32_t offset = 14 + f.header + (masksAfterHeader ? 12 : 0) + colours * entry;
  s += "BM";
  u32(offset + static_cast<uint32_t>(pixels.size()));
  u32(0);
  u32(offset);
  u32(f.header);
  if (core) {
    u16(static_cast<uint32_t>(w)), u16(static_cast<uint32_t>(h)), u16(1);
    u16(static_cast<uint32_t>(f.bits));
  } else {
    u32(static_cast<uint32_t>(w)), u32(static_cast<uint32_t>(f.topDown ? -h : h)), u16(1);
    u16(static_cast<uint32_t>(f.bits));
    u32(f.rle ? 1 : f.bitfields ? 3 : 0);
    u32(static_cast<uint32_t>(pixels.size()));
    u32(2835), u32(2835), u32(f.colours), u32(0);
    if (f.bitfields && f.header > 40)
      for (uint32_t m : masks)
        u32(m);
    s.resize(14 + f.header, '\0');
  }
  if (masksAfterHeader)
    for (uint32_t m : masks)
      u32(m);
  for (uint32_t i = 0; i < colours; ++i) {
    uint32_t grey = 0x7F * i / (colours > 1 ? colours - 1 : 1) + 0x40;
    uint32_t c = i == darkIndex ? f.dark : i == lightIndex ? f.light : grey * 0x010101u;
    u8(c), u8(c >> 8), u8(c >> 16);
    if (!core) u8(0);
  }
  return s + pixels;
}

// Neither symmetric top to bottom nor left to right; 7 wide, so rows need padding.
const std::vector<std::string> kArt = {
    "##.....", "#..#...", "###..#.", "#.....#", "#......",
};
bool ArtDark(int x, int y) {
  return kArt[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
}
std::string WriteArt(const BmpForm& f) {
  return WriteBmp(f, 7, 5, ArtDark);
}

// netpbm's reading of a bitmap (P4, P5 or P6) as rows of nearer-black flags.
std::vector<std::vector<bool>> NetpbmDots(const std::string& path) {
  auto run = testing::RunCapture({"/usr/bin/bmptopnm", path});
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream in(run.out);
  std::string magic;
  int w = 0, h = 0, maxval = 1;
  in >> magic >> w >> h;
  if (magic != "P4") in >> maxval;
  in.get();
  std::vector<std::vector<bool>> dots(static_cast<size_t>(h),
                                      std::vector<bool>(static_cast<size_t>(w)));
  const std::string raster(std::istreambuf_iterator<char>(in), {});
  const size_t pbmStride = (static_cast<size_t>(w) + 7) / 8;
  for (size_t y = 0; y < dots.size(); ++y)
    for (size_t x = 0; x < dots[y].size(); ++x) {
      auto byte = [&](size_t at) {
        return at < raster.size() ? static_cast<uint8_t>(raster[at]) : 0;
      };
      if (magic == "P4")
        dots[y][x] = (byte(y * pbmStride + x / 8) >> (7 - x % 8)) & 1;
      else if (magic == "P5")
        dots[y][x] =
            NearerBlack(byte(y * size_t(w) + x), byte(y * size_t(w) + x), byte(y * size_t(w) + x));
      else
        dots[y][x] = NearerBlack(byte((y * size_t(w) + x) * 3), byte((y * size_t(w) + x) * 3 + 1),
                                 byte((y * size_t(w) + x) * 3 + 2));
    }
  return dots;
}

std::vector<BmpForm> EveryForm() {
  std::vector<BmpForm> forms;
  for (uint32_t header : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
    for (int bits : {1, 4, 8, 16, 24, 32}) {
      const bool os2 = header == 12 || header == 64;
      if (os2 && (bits == 16 || bits == 32)) continue;  // not depths of the OS/2 forms
      forms.push_back({.header = header, .bits = bits});
      if (!os2) forms.push_back({.header = header, .bits = bits, .topDown = true});
    }
  for (uint32_t header : {40u, 52u, 56u, 108u})
    for (int bits : {16, 32})
      for (bool topDown : {false, true})
        forms.push_back({.header = header, .bits = bits, .topDown = topDown, .bitfields = true});
  for (uint32_t header : {12u, 40u, 124u})
    forms.push_back({.header = header, .bits = 1, .darkFirst = true});
  // Dark green first, light violet second: the reader keeps that order (it sorts by another
  // weighting of the channels), so the one-bit rows are taken inverted.
  forms.push_back(
      {.header = 40, .bits = 1, .darkFirst = true, .dark = 0x00BE00, .light = 0x8200FF});
  forms.push_back({.header = 40, .bits = 8, .rle = true});
  forms.push_back({.header = 40, .bits = 8, .colours = 2});
  forms.push_back({.header = 56, .bits = 4, .topDown = true, .colours = 3});
  return forms;
}

TEST(DrawImage, EveryHeaderFormAndDepthIsDrawnTheRightWayUp) {
  testing::TempDir dir;
  int n = 0;
  for (const BmpForm& form : EveryForm()) {
    SCOPED_TRACE(Describe(form));
    std::string path = dir.write("f" + std::to_string(n++) + ".bmp", WriteArt(form));
    // netpbm takes the OS/2 version 2 header for another layout, and ignores 32-bit masks.
    if (form.header != 64 && !(form.bitfields && form.bits == 32)) {
      auto theirs = NetpbmDots(path);
      ASSERT_EQ(theirs.size(), kArt.size());
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
          ASSERT_EQ(theirs[size_t(y)][size_t(x)], ArtDark(x, y)) << "netpbm at " << x << "," << y;
    }
    TestLabel label;
    label.DrawImage(Utf8ToUtf16(path), {0, 0, 7, 5, 0});  // 8 dots a pixel
    if (label.Errors().ErrorType != 0) {
      ADD_FAILURE() << Utf16ToUtf8(Description(label));
      continue;
    }
    QImage image = Render(label);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(IsBlack(image, 8 * x + 4, 8 * y + 4), ArtDark(x, y)) << x << "," << y;
  }
}

TEST(DrawImage, IncompleteAndUnknownBitmapsAreRefused) {
  testing::TempDir dir;
  const std::u16string failed = Utf8ToUtf16("ошибка вывода изображения : ");
  const std::string truncated = "the bitmap file is truncated";
  auto withU32 = [](std::string bytes, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
  };
  struct Case {
    std::string what, bytes, message;
  };
  std::vector<Case> cases;
  for (uint32_t header : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
    for (int bits : {1, 24}) {
      std::string good = WriteArt({.header = header, .bits = bits});
      cases.push_back({"last byte missing, " + Describe({.header = header, .bits = bits}),
                       good.substr(0, good.size() - 1), truncated});
      cases.push_back(
          {"header cut, " + std::to_string(header), good.substr(0, 14 + header - 2), truncated});
    }
  for (uint32_t header : {12u, 40u}) {
    std::string good = WriteArt({.header = header, .bits = 8});
    cases.push_back({"palette cut, header " + std::to_string(header),
                     good.substr(0, 14 + header + 100), truncated});
  }
  // 256 colours announced, two written: the pixel rows would have to follow the full palette.
  std::string two = WriteArt({.header = 40, .bits = 8, .colours = 2});
  cases.push_back({"palette larger than written", withU32(two, 46, 0), truncated});
  cases.push_back({"palette of 300 colours", withU32(two, 46, 300),
                   "the bitmap file gives a palette of 300 colours"});
  std::string core = WriteArt({.header = 12, .bits = 24});
  for (uint32_t size : {0u, 1u, 2u, 16u, 41u, 100u, 200u})
    cases.push_back(
        {"header size " + std::to_string(size), withU32(core, 14, size),
         "the file is not a valid Windows bitmap (header size " + std::to_string(size) + ")"});
  for (const BmpForm& form :
       {BmpForm{.header = 40, .bits = 24}, BmpForm{.header = 40, .bits = 8, .rle = true}}) {
    std::string good = WriteArt(form);
    cases.push_back({"offset beyond the end, " + Describe(form),
                     withU32(good, 10, static_cast<uint32_t>(good.size()) + 100),
                     "the bitmap file gives its pixel data outside the file"});
  }
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.write("d" + std::to_string(n++) + ".bmp", c.bytes);
    TestLabel label;
    QImage before = Render(label);
    label.DrawImage(Utf8ToUtf16(path), {0, 0, 7, 5, 0});
    EXPECT_EQ(label.Errors().ErrorType, 1);
    EXPECT_EQ(Utf16ToUtf8(Description(label)), Utf16ToUtf8(failed) + c.message);
    EXPECT_TRUE(Render(label) == before) << "nothing drawn";
  }
}

// An A4 page scanned at 600 dpi, one bit a pixel: 4960 x 7016 pixels, 4.3 MB, above what the
// image reader allows on its own. Eight by eight blocks of the pattern, and a one-pixel frame.
constexpr int kPageW = 4960, kPageH = 7016;
const std::vector<std::string> kBlocks = {
    "##......", "#.#.....", "#..#....", "####....", "......#.", ".....##.", "#......#", "...#####",
};
bool PageDark(int x, int y) {
  if (x == 0 || y == 0 || x == kPageW - 1 || y == kPageH - 1) return true;
  return kBlocks[size_t(y * 8 / kPageH)][size_t(x * 8 / kPageW)] == '#';
}

TEST(DrawImage, PageSizedBitmapBelowTheCapIsDrawn) {
  testing::TempDir dir;
  std::string path = dir.write(
      "a4.bmp",
      WriteBmp({.header = 40, .bits = 1, .dark = 0, .light = 0xFFFFFF}, kPageW, kPageH, PageDark));
  ASSERT_EQ(std::filesystem::file_size(path), 62u + 620u * kPageH);

  // Drawn at a tenth, unturned and turned a quarter clockwise: each block's centre.
  for (int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    const bool turned = rotation == 90;
    TestLabel label;
    label.BeginLabel(turned ? 88 : 62, turned ? 62 : 88);
    label.DrawImage(Utf8ToUtf16(path), {0, 0, turned ? 88 : 62, turned ? 62 : 88, rotation});
    ASSERT_EQ(label.Errors().ErrorType, 0) << Utf16ToUtf8(Description(label));
    QImage image = Render(label);
    for (int by = 0; by < 8; ++by)
      for (int bx = 0; bx < 8; ++bx) {
        const double cx = (bx + 0.5) * kPageW / 8, cy = (by + 0.5) * kPageH / 8;
        // A quarter turn clockwise takes source (x, y) to (H - 1 - y, x).
        const double tx = turned ? kPageH - 1 - cy : cx, ty = turned ? cx : cy;
        const int dotX = static_cast<int>(tx * image.width() / (turned ? kPageH : kPageW));
        const int dotY = static_cast<int>(ty * image.height() / (turned ? kPageW : kPageH));
        EXPECT_EQ(IsBlack(image, dotX, dotY), kBlocks[size_t(by)][size_t(bx)] == '#')
            << "block " << bx << "," << by;
      }
  }

  // Every pixel as netpbm reads it.
  MonoBitmap ours = LoadBitmapFile(path);
  ASSERT_EQ(ours.width(), kPageW);
  ASSERT_EQ(ours.height(), kPageH);
  auto theirs = NetpbmDots(path);
  ASSERT_EQ(theirs.size(), size_t(kPageH));
  for (int y = 0; y < kPageH; ++y)
    for (int x = 0; x < kPageW; ++x)
      ASSERT_EQ(ours.black(x, y), theirs[size_t(y)][size_t(x)]) << x << "," << y;
}

TEST(DrawImage, NamesOfWhatIsNoRegularFile) {
  testing::TempDir dir;
  const std::string failed = "ошибка вывода изображения : ";
  const std::string badName = "ошибка печати изображения, некорректное имя файла ";
  // A named pipe with a writer, and data in it, so that reading it would not wait.
  std::string fifo = dir.file("pipe.bmp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  std::string good = WriteArt({.header = 40, .bits = 24});
  ASSERT_EQ(write(writer, good.data(), good.size()), ssize_t(good.size()));
  struct Case {
    std::string name, description;
  } cases[] = {
      // Folders, also through a trailing slash or a link, are names under which no file exists.
      {dir.path(), badName + dir.path()},
      {dir.path() + "/", badName + dir.path() + "/"},
      {dir.file("folder-link"), badName + dir.file("folder-link")},
      // Pipes and devices exist as files but hold no picture.
      {fifo, failed + "the name is not a regular file"},
      {"/dev/null", failed + "the name is not a regular file"},
  };
  ASSERT_EQ(symlink(dir.path().c_str(), dir.file("folder-link").c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestLabel label;
    label.DrawImage(Utf8ToUtf16(c.name), {0, 0, 10, 10, 0});
    EXPECT_EQ(label.Errors().ErrorType, 1);
    EXPECT_EQ(Utf16ToUtf8(Description(label)), c.description);
  }
  close(writer);
}

}  // namespace
}  // namespace corvantile
