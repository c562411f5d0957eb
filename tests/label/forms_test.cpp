// The label as PNG, SVG and PDF, each read back by an independent program: Pillow for the PNG
// image, rsvg-convert for the SVG document, pdfinfo, pdffonts and pdftoppm for the PDF page,
// ZXingReader for the barcodes on the rasters those make. The bitmap export, read by Pillow, is
// what the label is.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Failure.h"
#include "core/label/Export.h"
#include "support/Process.h"
#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::ProcessResult;
using testing::RunCapture;
using testing::TempDir;
using testing::TestLabel;
using L = testing::TestLabel;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kRsvg = "/usr/bin/rsvg-convert";
constexpr const char* kPdfInfo = "/usr/bin/pdfinfo";
constexpr const char* kPdfFonts = "/usr/bin/pdffonts";
constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";
constexpr const char* kZxing = "/usr/bin/ZXingReader";
// Every tool runs under a time limit, so that a reader that hangs fails its test instead.
constexpr const char* kTimeout = "/usr/bin/timeout";
constexpr const char* kToolSeconds = "120";
// 8 dots a millimetre, as dots an inch.
constexpr const char* kLabelDpi = "203.2";

// The first of a test's tools that is not installed: the one reason a test skips.
std::optional<std::string> MissingTool(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (!std::filesystem::exists(tool)) return std::string(tool) + " is missing";
  if (!std::filesystem::exists(kTimeout)) return std::string(kTimeout) + " is missing";
  return std::nullopt;
}

ProcessResult RunTool(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {kTimeout, kToolSeconds});
  return RunCapture(argv);
}

// ---------------------------------------------------------------- rasters read back

// A raster as a reader gives it: for each dot the sum of its red, green and blue over black (a
// transparent dot counts as black, so a document without a white ground shows it), 0 to 765.
struct Raster {
  int width = 0, height = 0;
  std::vector<int> sums;
  int at(int x, int y) const { return sums[static_cast<size_t>(y) * width + x]; }
};

// The label's own rule for a dot: nearer black than white.
constexpr int kNearerBlack = 383;
// The faint rule for text: a dot anti-aliased to a quarter of black or more carries ink.
constexpr int kFaintInk = 3 * 192;

using Dots = std::vector<std::vector<bool>>;  // [y][x], true for ink

Dots Ink(const Raster& r, int below = kNearerBlack) {
  Dots ink(static_cast<size_t>(r.height), std::vector<bool>(static_cast<size_t>(r.width)));
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x)
      ink[y][x] = r.at(x, y) < below;
  return ink;
}

Raster FromQImage(const QImage& loaded) {
  const QImage image = loaded.convertToFormat(QImage::Format_ARGB32);
  Raster r{image.width(), image.height(), {}};
  r.sums.reserve(static_cast<size_t>(r.width) * r.height);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const QRgb p = image.pixel(x, y);
      r.sums.push_back((qRed(p) + qGreen(p) + qBlue(p)) * qAlpha(p) / 255);
    }
  return r;
}

// What Pillow reads in an image file: its format, mode, size, resolution, palette, and its dots
// converted to RGB.
struct PillowImage {
  std::string format, mode;
  double dpiX = 0, dpiY = 0;
  std::string palette;  // "r,g,b,..." for a palette image, "-" otherwise
  Raster raster;
};

constexpr const char* kPillowRead = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
dpi = im.info.get('dpi', (0, 0))
palette = ','.join(map(str, im.getpalette())) if im.mode == 'P' else '-'
print(im.format, im.mode, im.size[0], im.size[1], float(dpi[0]), float(dpi[1]), palette)
sys.stdout.write(' '.join(str(r + g + b) for (r, g, b) in im.convert('RGB').getdata()))
)";

std::optional<PillowImage> ReadWithPillow(const std::string& path) {
  const ProcessResult run = RunTool({kPython, "-c", kPillowRead, path});
  EXPECT_EQ(run.status, 0) << run.err;
  if (run.status != 0) return std::nullopt;
  std::istringstream in(run.out);
  PillowImage image;
  in >> image.format >> image.mode >> image.raster.width >> image.raster.height >> image.dpiX >>
      image.dpiY >> image.palette;
  for (int sum = 0; in >> sum;)
    image.raster.sums.push_back(sum);
  EXPECT_EQ(image.raster.sums.size(),
            static_cast<size_t>(image.raster.width) * static_cast<size_t>(image.raster.height));
  return image;
}

// The bitmap export of the label, as Pillow reads it.
Raster BitmapExport(const Picture& picture, const TempDir& dir) {
  const std::string path = dir.file("label.bmp");
  SaveLabelPicture(picture, path);
  std::optional<PillowImage> image = ReadWithPillow(path);
  return image ? image->raster : Raster{};
}

// rsvg-convert's raster of an SVG document at the label's resolution; the size it gives.
Raster SvgRaster(const std::string& svg, const TempDir& dir) {
  const std::string in = dir.write("label.svg", svg), out = dir.file("svg.png");
  const ProcessResult run = RunTool({kRsvg, "-d", kLabelDpi, "-p", kLabelDpi, "-o", out, in});
  EXPECT_EQ(run.status, 0) << run.err;
  return FromQImage(QImage(QString::fromStdString(out)));
}

// ---------------------------------------------------------------- comparing with the bitmap

// Dots of the bitmap with a neighbour (left, right, above, below) of the other colour.
Dots Edges(const Dots& ink) {
  const int h = static_cast<int>(ink.size()), w = h ? static_cast<int>(ink[0].size()) : 0;
  Dots edge(ink.size(), std::vector<bool>(static_cast<size_t>(w)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && ink[ny][nx] != ink[y][x]) edge[y][x] = true;
      }
  return edge;
}

bool AnyWithin(const Dots& set, int x, int y, int radius) {
  const int h = static_cast<int>(set.size()), w = h ? static_cast<int>(set[0].size()) : 0;
  for (int ny = std::max(0, y - radius); ny <= std::min(h - 1, y + radius); ++ny)
    for (int nx = std::max(0, x - radius); nx <= std::min(w - 1, x + radius); ++nx)
      if (set[ny][nx]) return true;
  return false;
}

// Share of the ink of `of` that has ink of `in` within one dot.
double InkFound(const Dots& of, const Dots& in) {
  int ink = 0, found = 0;
  for (size_t y = 0; y < of.size(); ++y)
    for (size_t x = 0; x < of[y].size(); ++x)
      if (of[y][x]) {
        ++ink;
        found += AnyWithin(in, static_cast<int>(x), static_cast<int>(y), 1);
      }
  return ink == 0 ? 1.0 : static_cast<double>(found) / ink;
}

struct Bounds {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
  bool empty() const { return right < left; }
};
std::ostream& operator<<(std::ostream& o, const Bounds& b) {
  return o << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

int BlackDots(const Dots& ink) {
  int n = 0;
  for (const auto& row : ink)
    n += static_cast<int>(std::count(row.begin(), row.end(), true));
  return n;
}

Bounds BoundsOf(const Dots& ink) {
  Bounds b{INT32_MAX, INT32_MAX, -1, -1};
  for (int y = 0; y < static_cast<int>(ink.size()); ++y)
    for (int x = 0; x < static_cast<int>(ink[y].size()); ++x)
      if (ink[y][x]) b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), y};
  return b.right < 0 ? Bounds{} : b;
}

// How the SVG's raster must agree with the bitmap:
//   Exact      every dot the same (whole-dot geometry: bars, modules, rectangles, level and
//              upright lines, the hatch, bitmaps one pixel a dot);
//   NearEdges  each dot that differs on an edge of the bitmap's shapes (a dot with a neighbour
//              of the other colour), and all the ink of either within one dot of ink of the
//              other (polygons, curves, slanted lines and stretched bitmaps, which the reader
//              anti-aliases: where the edge passes through a dot, either colour is right);
//   Text       glyphs drawn by another font engine, with its own hinting and anti-aliasing: the
//              ink's bounds within kTextSides dots on every side, and at least kTextInk of the
//              ink of either within one dot of the other's (the faint rule for the reader's).
enum class Match { Exact, NearEdges, Text };
// Measured on this machine's fonts (DejaVu, Liberation) over the text cases below: the bounds
// differ by up to 2 dots on a side and at least 96 % of the ink agrees both ways. The same runs
// moved by 3 dots break the bounds, and agree on less than 85 % of their ink.
constexpr int kTextSides = 2;
constexpr double kTextInk = 0.95;

struct Comparison {
  std::string disagreement;  // empty when the rasters agree as the match asks
  std::string measured;
};

Comparison Compare(const Raster& bitmap, const Raster& svg, Match match) {
  if (bitmap.width != svg.width || bitmap.height != svg.height)
    return {"the SVG's raster is " + std::to_string(svg.width) + " x " +
                std::to_string(svg.height) + ", the bitmap " + std::to_string(bitmap.width) +
                " x " + std::to_string(bitmap.height),
            ""};
  const Dots ours = Ink(bitmap), theirs = Ink(svg);
  std::ostringstream why, measured;
  if (match == Match::Exact || match == Match::NearEdges) {
    const Dots edges = Edges(ours);
    int differing = 0, offEdges = 0;
    for (int y = 0; y < bitmap.height; ++y)
      for (int x = 0; x < bitmap.width; ++x)
        if (ours[y][x] != theirs[y][x]) {
          ++differing;
          offEdges += !edges[y][x];
        }
    const double found = InkFound(ours, theirs), back = InkFound(theirs, ours);
    measured << differing << " dots differ, " << offEdges << " off the edges, of "
             << BlackDots(ours) << " black; ink found " << found << " and back " << back;
    if (match == Match::Exact && differing > 0) why << differing << " dots differ; ";
    if (offEdges > 0) why << offEdges << " differing dots lie off the edges; ";
    if (found < 1 || back < 1) why << "ink found " << found << ", back " << back << "; ";
    return {why.str(), measured.str()};
  }
  const Dots faint = Ink(svg, kFaintInk);
  const Bounds b = BoundsOf(ours), s = BoundsOf(faint);
  if (b.empty() || s.empty()) return {"no text shows", ""};
  const int sides[] = {s.left - b.left, s.top - b.top, s.right - b.right, s.bottom - b.bottom};
  const double found = InkFound(ours, faint), back = InkFound(theirs, ours);
  measured << "bounds " << s << " against " << b << "; ink found " << found << " and back " << back;
  for (int side : sides)
    if (std::abs(side) > kTextSides) {
      why << "the text's bounds are " << s << ", the bitmap's " << b << "; ";
      break;
    }
  if (found < kTextInk || back < kTextInk)
    why << "ink found " << found << ", back " << back << "; ";
  return {why.str(), measured.str()};
}

// ---------------------------------------------------------------- labels

// A file of the given size whose pixels the pattern decides (black where it says so).
std::string WriteBitmap(const TempDir& dir, const std::string& name, int width, int height,
                        const std::function<bool(int, int)>& black) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, black(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  const std::string path = dir.file(name);
  EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  return path;
}

BarcodeArgs Code128(int32_t left, int32_t top, int32_t right, int32_t bottom, std::u16string value,
                    int32_t showText) {
  BarcodeArgs args;
  args.left = left, args.top = top, args.right = right, args.bottom = bottom;
  args.barCodeType = 8;  // Code 128
  args.value = std::move(value);
  args.showText = showText;
  args.fontName = u"DejaVu Sans";
  args.fontSize = 8;
  return args;
}

TextArgs Text(int32_t left, int32_t top, int32_t right, int32_t bottom, std::u16string text,
              std::u16string font, int32_t size, std::u16string style = u"", int32_t rotation = 0) {
  TextArgs args;
  args.left = left, args.top = top, args.right = right, args.bottom = bottom;
  args.text = std::move(text);
  args.fontName = std::move(font);
  args.fontSize = size;
  args.fontStyle = std::move(style);
  args.rotation = rotation;
  return args;
}

// The symbols of the sample label, where they are (mm) and what they hold.
struct Symbol {
  const char* format;  // as ZXingReader names it
  int32_t symbology;   // Draw2DBarcode's (1 QR Code, 2 Data Matrix); 0 for the Code 128
  int32_t left, top, right, bottom;
  std::u16string value;
};
const Symbol kSymbols[] = {
    {"Code128", 0, 3, 12, 40, 26, u"CV-2024-0815"},
    {"QRCode", 1, 42, 3, 57, 18, u"https://example.org/?id=42&x=<y>"},
    {"DataMatrix", 2, 42, 21, 56, 35, u"DM 12345"},
};

// A 60 x 40 mm label with an element of every kind.
void ComposeSample(TestLabel& label, const TempDir& dir) {
  label.BeginLabel(60, 40);
  label.DrawRectangle({1, 1, 59, 39, 3});
  label.DrawText(Text(3, 3, 40, 10, u"Corvantile 123 Текст", u"DejaVu Sans", 10, u"bold"));
  const Symbol& code = kSymbols[0];
  label.DrawBarcode(Code128(code.left, code.top, code.right, code.bottom, code.value, 1));
  for (const Symbol& s : {kSymbols[1], kSymbols[2]})
    label.Draw2DBarcode({s.left, s.top, s.right, s.bottom, 0, s.symbology, s.value, u""});
  label.DrawEllipse({3, 28, 20, 37, 2});
  label.DrawLine({22, 30, 28, 37, 1});
  label.DrawLine({22, 28, 38, 28, 1});
  label.DrawImage(Utf8ToUtf16(WriteBitmap(dir, "checker.bmp", 13, 7,
                                          [](int x, int y) { return (x + y) % 2 == 1; })),
                  {30, 30, 40, 37, 0});
  EXPECT_EQ(label.Errors().ErrorType, 0) << Utf16ToUtf8(Description(label));
}

// What ZXingReader reads of one symbol in a raster file: the symbol's box cut out with a quiet
// zone of 2 mm (the reader's Data Matrix finder loses its way among other symbols).
std::string DecodeSymbol(const std::string& rasterPath, const Symbol& s, const TempDir& dir) {
  const QImage whole(QString::fromStdString(rasterPath));
  const int dots = 8, margin = 2 * dots;
  const QImage part =
      whole.copy(s.left * dots - margin, s.top * dots - margin,
                 (s.right - s.left) * dots + 2 * margin, (s.bottom - s.top) * dots + 2 * margin);
  const std::string path = dir.file(std::string("symbol-") + s.format + ".png");
  EXPECT_TRUE(part.save(QString::fromStdString(path), "PNG"));
  const ProcessResult run = RunTool({kZxing, "-format", s.format, "-bytes", path});
  EXPECT_EQ(run.status, 0) << s.format << ": " << run.out << run.err;
  return run.out;
}

// ---------------------------------------------------------------- PNG

// The chunk types of a PNG file in order, and its header's bit depth and colour type.
struct PngChunks {
  std::vector<std::string> types;
  int bitDepth = -1, colourType = -1;
};
PngChunks ChunksOf(const std::string& png) {
  PngChunks chunks;
  const auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
      v = v << 8 | static_cast<uint8_t>(png[at + i]);
    return v;
  };
  for (size_t at = 8; at + 12 <= png.size(); at += 12 + u32(at)) {
    chunks.types.push_back(png.substr(at + 4, 4));
    if (chunks.types.back() == "IHDR" && at + 8 + 10 <= png.size()) {
      chunks.bitDepth = static_cast<uint8_t>(png[at + 8 + 8]);
      chunks.colourType = static_cast<uint8_t>(png[at + 8 + 9]);
    }
  }
  return chunks;
}

TEST(LabelPng, IsTheBitmapExportsDotsAtOnePixelADotWithItsResolution) {
  if (auto missing = MissingTool({kPython})) GTEST_SKIP() << *missing;
  TempDir dir;
  TestLabel label;
  ComposeSample(label, dir);
  const std::string png = EncodeLabelPng(label.LabelPicture());
  EXPECT_EQ(EncodeLabelPng(label.LabelPicture()), png) << "the same picture, the same bytes";
  const PngChunks chunks = ChunksOf(png);
  EXPECT_EQ(chunks.bitDepth, 1);
  EXPECT_TRUE(chunks.colourType == 0 || chunks.colourType == 3) << chunks.colourType;
  EXPECT_NE(std::find(chunks.types.begin(), chunks.types.end(), "pHYs"), chunks.types.end());
  EXPECT_EQ(std::find(chunks.types.begin(), chunks.types.end(), "tIME"), chunks.types.end());
  EXPECT_EQ(chunks.types.back(), "IEND");

  std::optional<PillowImage> read = ReadWithPillow(dir.write("label.png", png));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->format, "PNG");
  // One-bit greyscale, or a palette of black and white.
  if (read->mode == "P")
    EXPECT_TRUE(read->palette == "255,255,255,0,0,0" || read->palette == "0,0,0,255,255,255")
        << read->palette;
  else
    EXPECT_EQ(read->mode, "1");
  EXPECT_NEAR(read->dpiX, 203.2, 0.01);
  EXPECT_NEAR(read->dpiY, 203.2, 0.01);
  const Raster bitmap = BitmapExport(label.LabelPicture(), dir);
  ASSERT_EQ(read->raster.width, 480);
  ASSERT_EQ(read->raster.height, 320);
  ASSERT_EQ(bitmap.width, 480);
  ASSERT_EQ(bitmap.height, 320);
  EXPECT_EQ(Compare(bitmap, read->raster, Match::Exact).disagreement, "");
  EXPECT_GT(BoundsOf(Ink(read->raster)).right, 400) << "the label has ink across";
}

// ---------------------------------------------------------------- SVG

// A label drawn by its operations, and records drawn straight onto its picture after them: the
// records the operations cannot be made to give with these shapes and colours (polygons of any
// outline, brushes and pens of other colours).
struct SvgCase {
  const char* what;
  std::function<void(TestLabel&, const TempDir&)> draw;
  Match match;
  std::function<void(Canvas&)> records = nullptr;
};

// Shapes and text on a 30 x 20 mm label, rasterised by rsvg-convert at 8 dots a millimetre.
TEST(LabelSvg, ReaderDrawsTheBitmapExportsDots) {
  if (auto missing = MissingTool({kPython, kRsvg})) GTEST_SKIP() << *missing;
  const auto text = [](TextArgs args) { return [=](L& l, const TempDir&) { l.DrawText(args); }; };
  const SvgCase cases[] = {
      {"Code 128 bars",
       [](L& l, const TempDir&) { l.DrawBarcode(Code128(2, 3, 28, 17, u"AB-12", 0)); },
       Match::Exact},
      {"QR Code modules, turned",
       [](L& l, const TempDir&) {
         l.Draw2DBarcode({8, 2, 22, 18, 90, 1, u"turned QR", u""});
       },
       Match::Exact},
      {"Data Matrix modules",
       [](L& l, const TempDir&) {
         l.Draw2DBarcode({8, 2, 22, 18, 0, 2, u"0123456789", u""});
       },
       Match::Exact},
      {"refusal hatch",
       [](L& l, const TempDir&) {
         BarcodeArgs ean = Code128(3, 3, 27, 17, u"NOT A NUMBER", 0);
         ean.barCodeType = 2;  // EAN 13
         l.DrawBarcode(ean);
       },
       Match::Exact},
      {"rectangles of 1, 3 and 4 dots",
       [](L& l, const TempDir&) {
         l.DrawRectangle({1, 1, 29, 19, 1});
         l.DrawRectangle({3, 3, 27, 17, 3});
         l.DrawRectangle({6, 6, 24, 14, 4});
       },
       Match::Exact},
      {"level and upright lines of 1 dot",
       [](L& l, const TempDir&) {
         l.DrawLine({2, 5, 28, 5, 1});
         l.DrawLine({15, 2, 15, 18, 0});
       },
       Match::Exact},
      {"bitmap at one pixel a dot",
       [](L& l, const TempDir& dir) {
         l.DrawImage(Utf8ToUtf16(WriteBitmap(dir, "unscaled.bmp", 40, 24,
                                             [](int x, int y) { return (x * y + x) % 3 == 0; })),
                     {5, 5, 10, 8, 0});
       },
       Match::Exact},
      {"a crossed polygon filled alternately", [](L&, const TempDir&) {}, Match::NearEdges,
       [](Canvas& canvas) {
         canvas.brush().color = kBlack;
         canvas.polygon({{20, 20}, {220, 140}, {220, 20}, {20, 140}, {120, 8}});
       }},
      {"grey brushes under wide pens", [](L&, const TempDir&) {}, Match::NearEdges,
       [](Canvas& canvas) {
         canvas.brush() = Brush{Color{90, 90, 90}, BrushStyle::Solid};
         canvas.pen().width = 5;
         canvas.rectangle({20, 20, 110, 140});
         canvas.pen().color = Color{200, 0, 0};
         canvas.ellipse({130, 30, 225, 130});
       }},
      {"ellipses of 1 and 3 dots",
       [](L& l, const TempDir&) {
         l.DrawEllipse({2, 2, 28, 18, 1});
         l.DrawEllipse({6, 5, 20, 15, 3});
       },
       Match::NearEdges},
      {"slanted lines of 1 and 4 dots",
       [](L& l, const TempDir&) {
         l.DrawLine({2, 2, 20, 18, 1});
         l.DrawLine({4, 17, 28, 6, 4});
       },
       Match::NearEdges},
      {"wide level line with round caps",
       [](L& l, const TempDir&) {
         l.DrawLine({4, 10, 26, 10, 9});
       },
       Match::NearEdges},
      {"stretched bitmap",
       [](L& l, const TempDir& dir) {
         l.DrawImage(Utf8ToUtf16(WriteBitmap(dir, "checker.bmp", 13, 7,
                                             [](int x, int y) { return (x + y) % 2 == 1; })),
                     {3, 3, 27, 17, 0});
       },
       Match::NearEdges},
      {"upright sans", text(Text(2, 2, 29, 10, u"Corvantile 123", u"DejaVu Sans", 10)),
       Match::Text},
      {"bold Cyrillic", text(Text(2, 2, 29, 10, u"Текст этикетки", u"DejaVu Sans", 9, u"bold")),
       Match::Text},
      {"serif struck out",
       text(Text(2, 2, 29, 10, u"Strike serif 0123", u"DejaVu Serif", 9, u"strikeout")),
       Match::Text},
      {"bold italic underlined",
       text(Text(2, 2, 29, 10, u"Bold Italic Under", u"Liberation Sans", 11,
                 u"bold italic underline")),
       Match::Text},
      {"six points", text(Text(2, 2, 29, 10, u"small 6pt text here", u"DejaVu Sans", 6)),
       Match::Text},
      {"turned 90", text(Text(2, 1, 10, 19, u"Up 90", u"DejaVu Sans", 12, u"", 90)), Match::Text},
      {"turned 45, italic underlined",
       text(Text(2, 2, 28, 18, u"Turned 45", u"DejaVu Serif", 9, u"italic underline", 45)),
       Match::Text},
      {"turned 180", text(Text(2, 2, 28, 18, u"Down 180", u"DejaVu Sans", 12, u"", 180)),
       Match::Text},
      {"turned 270", text(Text(20, 1, 28, 19, u"Mono 270", u"DejaVu Sans Mono", 10, u"", 270)),
       Match::Text},
  };
  for (const SvgCase& c : cases) {
    TempDir dir;
    TestLabel label;
    c.draw(label, dir);
    ASSERT_EQ(label.Errors().ErrorType, 0) << c.what << ": " << Utf16ToUtf8(Description(label));
    Picture picture = label.LabelPicture();
    if (c.records) AppendStep(picture, c.records);
    const Raster bitmap = BitmapExport(picture, dir);
    ASSERT_FALSE(BoundsOf(Ink(bitmap)).empty()) << c.what << " shows on the label";
    const std::string svg = EncodeLabelSvg(picture);
    EXPECT_EQ(EncodeLabelSvg(picture), svg) << c.what << ": the same bytes again";
    const Comparison comparison = Compare(bitmap, SvgRaster(svg, dir), c.match);
    EXPECT_EQ(comparison.disagreement, "") << c.what << ": " << comparison.measured;
    RecordProperty(c.what, comparison.measured);
  }
}

// The document's frame: its size in millimetres, its user units the label's dots, a white ground
// under everything.
TEST(LabelSvg, DocumentIsTheLabelsSizeInMillimetresWithDotsForUnits) {
  struct Case {
    int32_t widthMm, heightMm;
    const char* root;
  } cases[] = {
      {30, 20, R"(width="30mm" height="20mm" viewBox="0 0 240 160")"},
      {101, 7, R"(width="101mm" height="7mm" viewBox="0 0 808 56")"},
  };
  for (const Case& c : cases) {
    TestLabel label;
    label.BeginLabel(c.widthMm, c.heightMm);
    const std::string svg = EncodeLabelSvg(label.LabelPicture());
    EXPECT_NE(svg.find(c.root), std::string::npos) << svg.substr(0, 300);
  }
  // Without a raster there is no raster limit: a label 125 m long is still a document.
  const std::string far = EncodeLabelSvg(Picture(1'000'000, 160));
  EXPECT_NE(far.find(R"(width="125000mm")"), std::string::npos) << far.substr(0, 300);
  // A picture that draws nothing is white, not transparent, where the reader shows it.
  if (auto missing = MissingTool({kPython, kRsvg})) GTEST_SKIP() << *missing;
  TempDir dir;
  const Raster blank = SvgRaster(EncodeLabelSvg(Picture(240, 160)), dir);
  ASSERT_EQ(blank.width, 240);
  EXPECT_TRUE(BoundsOf(Ink(blank, 765)).empty()) << "every dot white";
}

// The comparison above is strict enough to see real faults: the same documents with a bar left
// out or a run moved by 3 dots disagree with the bitmap.
TEST(LabelSvg, ComparisonCatchesAMissingBarAndAShiftedText) {
  if (auto missing = MissingTool({kPython, kRsvg})) GTEST_SKIP() << *missing;
  TempDir dir;
  TestLabel bars;
  bars.DrawBarcode(Code128(2, 3, 28, 17, u"AB-12", 0));
  const Raster barsBitmap = BitmapExport(bars.LabelPicture(), dir);
  std::string svg = EncodeLabelSvg(bars.LabelPicture());
  ASSERT_EQ(Compare(barsBitmap, SvgRaster(svg, dir), Match::Exact).disagreement, "");
  // The bars are the black rectangles; the sixth is left out.
  size_t bar = 0;
  for (int n = 0; n < 6; ++n)
    bar = svg.find("fill=\"#000000\"/>", bar + 1);
  ASSERT_NE(bar, std::string::npos);
  const size_t start = svg.rfind("<rect", bar);
  svg.erase(start, svg.find('\n', bar) + 1 - start);
  const Raster missing = SvgRaster(svg, dir);
  EXPECT_NE(Compare(barsBitmap, missing, Match::Exact).disagreement, "");
  EXPECT_NE(Compare(barsBitmap, missing, Match::NearEdges).disagreement, "");

  const std::pair<const char*, std::string_view> shifts[] = {{"along", R"(<text x=")"},
                                                             {"down", R"(" y=")"}};
  for (const auto& [what, shifted] : shifts) {
    TestLabel label;
    label.DrawText(Text(2, 2, 29, 10, u"Corvantile 123", u"DejaVu Sans", 10));
    const Raster bitmap = BitmapExport(label.LabelPicture(), dir);
    std::string text = EncodeLabelSvg(label.LabelPicture());
    ASSERT_EQ(Compare(bitmap, SvgRaster(text, dir), Match::Text).disagreement, "");
    size_t at = text.find(shifted, text.find("<text"));
    ASSERT_NE(at, std::string::npos);
    at += shifted.size();
    const size_t end = text.find('"', at);
    const double value = std::stod(text.substr(at, end - at));
    text.replace(at, end - at, std::to_string(value + 3));
    const Comparison moved = Compare(bitmap, SvgRaster(text, dir), Match::Text);
    EXPECT_NE(moved.disagreement, "") << what << ": " << moved.measured;
    RecordProperty(std::string("moved ") + what, moved.measured);
  }
}

// Characters XML gives a meaning to, and ones it cannot hold at all, in a run and in a font's
// name: the document stays well-formed, an independent parser gets the run back, and it shows.
TEST(LabelSvg, HostileTextStaysTextInAWellFormedDocument) {
  if (auto missing = MissingTool({kPython, kRsvg})) GTEST_SKIP() << *missing;
  std::u16string hostile = u"A<&\"'> ]]> &amp; \x01\x1F\uFFFE";
  hostile.push_back(static_cast<char16_t>(0xD800));  // half of a surrogate pair, alone
  hostile += u"B \U0001D11E";
  // What the parser is to read: each character XML cannot hold becomes U+FFFD.
  const std::string expected = "A<&\"'> ]]> &amp; \uFFFD\uFFFD\uFFFD\uFFFDB \U0001D11E";
  TempDir dir;
  TestLabel label;
  label.DrawText(Text(2, 2, 29, 10, hostile, u"Bad'Face\"\\<&", 10));
  const std::string svg = EncodeLabelSvg(label.LabelPicture());
  const std::string path = dir.write("hostile.svg", svg);
  constexpr const char* kParse = R"(
import sys, xml.etree.ElementTree as ET
ns = '{http://www.w3.org/2000/svg}'
text = ET.parse(sys.argv[1]).getroot().find('.//' + ns + 'text')
sys.stdout.buffer.write((text.get('font-family') + '\n' + text.text).encode('utf-8'))
)";
  const ProcessResult parsed = RunTool({kPython, "-c", kParse, path});
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_EQ(parsed.out, "'Bad\\'Face\"\\\\<&'\n" + expected);
  const Raster shown = SvgRaster(svg, dir);
  const Raster bitmap = BitmapExport(label.LabelPicture(), dir);
  // The reader drew it (SvgRaster checks it exits with 0), where the label shows the run: the
  // bounds start and lie on the line the label's do. Their ends are not compared: the label
  // shows a box for each character XML cannot hold, the document the replacement mark.
  const Bounds b = BoundsOf(Ink(bitmap)), s = BoundsOf(Ink(shown, kFaintInk));
  ASSERT_FALSE(s.empty()) << "the text shows";
  EXPECT_LE(std::abs(s.left - b.left), kTextSides);
  EXPECT_LE(std::abs(s.top - b.top), kTextSides);
  EXPECT_LE(std::abs(s.bottom - b.bottom), kTextSides);
}

// ---------------------------------------------------------------- PDF and the barcodes

// Wide and tall labels: one page each, the label's size, its text in an embedded font, and the
// picture filling the page edge to edge (a frame round the label shows where pdftoppm draws it).
TEST(LabelPdf, OnePageOfTheLabelsSizeWithEmbeddedFonts) {
  if (auto missing = MissingTool({kPdfInfo, kPdfFonts, kPdfToPpm, kPython}))
    GTEST_SKIP() << *missing;
  struct Case {
    int32_t widthMm, heightMm;
  } cases[] = {{60, 40}, {30, 20}, {101, 7}, {20, 150}};
  for (const Case& c : cases) {
    TempDir dir;
    TestLabel label;
    label.BeginLabel(c.widthMm, c.heightMm);
    label.DrawRectangle({0, 0, c.widthMm, c.heightMm, 3});
    label.DrawText(Text(1, 1, c.widthMm - 1, c.heightMm - 1, u"Label Текст", u"DejaVu Sans", 8));
    const std::string path = dir.write("label.pdf", EncodeLabelPdf(label.LabelPicture()));
    const ProcessResult info = RunTool({kPdfInfo, path});
    ASSERT_EQ(info.status, 0) << info.err;
    double width = 0, height = 0;
    int pages = 0;
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Page size:", 0) == 0)
        std::sscanf(line.c_str(), "Page size: %lf x %lf pts", &width, &height);
      if (line.rfind("Pages:", 0) == 0) std::sscanf(line.c_str(), "Pages: %d", &pages);
    }
    EXPECT_EQ(pages, 1) << info.out;
    EXPECT_NEAR(width, c.widthMm * 72 / 25.4, 0.5) << info.out;
    EXPECT_NEAR(height, c.heightMm * 72 / 25.4, 0.5) << info.out;
    const ProcessResult fonts = RunTool({kPdfFonts, path});
    ASSERT_EQ(fonts.status, 0) << fonts.err;
    // Columns: name, type (one or two words), encoding, emb, sub, uni, object, generation.
    bool embedded = false;
    std::istringstream rows(fonts.out);
    for (std::string row; std::getline(rows, row);) {
      std::istringstream fields(row);
      std::vector<std::string> words;
      for (std::string word; fields >> word;)
        words.push_back(word);
      if (row.rfind("DejaVuSans", 0) == 0 && words.size() >= 8)
        embedded = words[words.size() - 5] == "yes";
    }
    EXPECT_TRUE(embedded) << fonts.out;
    const ProcessResult page = RunTool(
        {kPdfToPpm, "-r", kLabelDpi, "-gray", "-png", "-singlefile", path, dir.file("page")});
    ASSERT_EQ(page.status, 0) << page.err;
    const Bounds shown =
        BoundsOf(Ink(FromQImage(QImage(QString::fromStdString(dir.file("page.png"))))));
    const Bounds drawn = BoundsOf(Ink(BitmapExport(label.LabelPicture(), dir)));
    // The page is whole points, the label's size to within half a point (1.4 dots).
    for (auto [ours, theirs] : {std::pair{drawn.left, shown.left},
                                {drawn.top, shown.top},
                                {drawn.right, shown.right},
                                {drawn.bottom, shown.bottom}})
      EXPECT_LE(std::abs(ours - theirs), 2) << shown << " against " << drawn;
  }
}

// The barcodes of the sample label read back from the PDF page rendered by pdftoppm and from
// the SVG document rendered by rsvg-convert, at 8 dots a millimetre.
TEST(LabelPdfAndSvg, BarcodesDecodeToTheirValues) {
  if (auto missing = MissingTool({kPdfToPpm, kRsvg, kZxing})) GTEST_SKIP() << *missing;
  TempDir dir;
  TestLabel label;
  ComposeSample(label, dir);
  const std::string pdf = dir.write("label.pdf", EncodeLabelPdf(label.LabelPicture()));
  const ProcessResult page =
      RunTool({kPdfToPpm, "-r", kLabelDpi, "-gray", "-png", "-singlefile", pdf, dir.file("pdf")});
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string svg = dir.write("label.svg", EncodeLabelSvg(label.LabelPicture()));
  const ProcessResult drawn =
      RunTool({kRsvg, "-d", kLabelDpi, "-p", kLabelDpi, "-o", dir.file("svg.png"), svg});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  for (const char* raster : {"pdf.png", "svg.png"})
    for (const Symbol& s : kSymbols)
      EXPECT_EQ(DecodeSymbol(dir.file(raster), s, dir), Utf16ToUtf8(s.value))
          << s.format << " in " << raster;
}

// ---------------------------------------------------------------- failures

TEST(LabelForms, PicturesTheFormsCannotHoldFailAsTheOtherEncodersDo) {
  using Encode = std::string (*)(const Picture&);
  const std::pair<const char*, Encode> forms[] = {
      {"PNG", EncodeLabelPng}, {"SVG", EncodeLabelSvg}, {"PDF", EncodeLabelPdf}};
  for (const auto& [name, encode] : forms) {
    for (const Picture& empty : {Picture(), Picture(0, 160), Picture(240, 0), Picture(-8, 160)})
      EXPECT_THROW(encode(empty), RangeFailure)
          << name << " " << empty.width() << " x " << empty.height();
  }
  // Beyond the bitmap cap only the raster fails, before anything is allocated.
  EXPECT_THROW(EncodeLabelPng(Picture(100'000, 100'000)), ResourceFailure);
}

}  // namespace
}  // namespace corvantile
