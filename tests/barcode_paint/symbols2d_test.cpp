// Two-dimensional symbols on the label (DrawPdf417OnLabel, Draw2DBarcodeOnLabel): read back by
// ZXingReader from the exported bitmap at every quarter turn, module grids against zint --dump,
// refusals with their reasons and DrawBarcode's mark, and the records the metafiles carry.
#include "core/label/Symbols2D.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "barcode/ZintDump.h"
#include "barcode_paint/PaintTesting.h"
#include "core/Codec.h"
#include "core/Failure.h"
#include "core/barcode/Pdf417.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/Export.h"
#include "core/label/LabelPicture.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using testing::CountRecords;
using testing::DecodeFileWithZXing;
using testing::PrinterRaster;
using testing::ReadFile;
using testing::RunCapture;
using testing::TempDir;
using testing::ZintRows;

constexpr int kDotsPerMm = 8;
constexpr int kMarginMm = 5;
constexpr char kGs = '\x1D';

// One symbol as the label draws it: symbologies 1 to 5 through Draw2DBarcodeOnLabel, 0 for
// PDF417 through DrawPdf417OnLabel.
struct Symbol {
  const char* what;
  int symbology;
  std::u16string value;
  std::u16string options;  // Draw2DBarcode's
  Pdf417Args pdf417;       // DrawPDF417's settings: mode, cols, rows, securityLevel, truncated
};

constexpr int kPdf417 = 0;

int QuietZone(const Symbol& s) {
  return s.symbology == 1 || s.symbology == 4 ? 4 : 2;
}

std::string Draw(Picture& label, const Symbol& s, const Rect& mm, int rotation) {
  if (s.symbology == kPdf417) {
    Pdf417Args args = s.pdf417;
    args.left = mm.left, args.top = mm.top, args.right = mm.right, args.bottom = mm.bottom;
    args.rotation = rotation;
    args.value = s.value;
    return DrawPdf417OnLabel(label, args);
  }
  return Draw2DBarcodeOnLabel(label, {.left = mm.left,
                                      .top = mm.top,
                                      .right = mm.right,
                                      .bottom = mm.bottom,
                                      .rotation = rotation,
                                      .symbology = s.symbology,
                                      .value = s.value,
                                      .options = s.options});
}

struct Grid {
  int cols = 0, rows = 0;
};

// The symbol's size in a dump, whose rows zint pads to whole hexadecimal digits: QR Code and
// Aztec Code are square, and Data Matrix's bottom row is dark from edge to edge.
Grid GridOfDump(const std::vector<std::string>& dump) {
  const int rows = static_cast<int>(dump.size());
  const int bottom = static_cast<int>(dump.back().rfind('1')) + 1;
  const bool dataMatrix = dump.back().find('0') >= static_cast<size_t>(bottom);
  return {dataMatrix ? bottom : rows, rows};
}

// Millimetres for `modules` (quiet zone included) of `dots` each: the smallest whole number of
// millimetres, which with at least 8 modules stays below one dot more a module.
int32_t MmFor(int modules, int dots) {
  return (modules * dots + kDotsPerMm - 1) / kDotsPerMm;
}

// The symbol's box in the symbol's own orientation (width, height in mm) for `dots` a module:
// square modules of that size for the matrix symbols; for PDF417 modules that wide and rows
// about three modules tall.
std::pair<int32_t, int32_t> SymbolBoxMm(const Symbol& s, const Grid& g, int dots) {
  const int q = QuietZone(s);
  if (s.symbology == kPdf417) return {MmFor(g.cols + 2 * q, dots), MmFor(3 * g.rows + 2 * q, dots)};
  return {MmFor(g.cols + 2 * q, dots), MmFor(g.rows + 2 * q, dots)};
}

// A label with the symbol in a box at the margin, turned by `rotation`; the box is laid out so
// that the turned symbol gets the box `symbolMm` describes.
struct Drawn {
  Picture label;
  Rect boxDots;
  std::string reason;
};
Drawn DrawTurned(const Symbol& s, std::pair<int32_t, int32_t> symbolMm, int rotation) {
  const bool across = rotation % 180 != 0;
  const int32_t w = across ? symbolMm.second : symbolMm.first;
  const int32_t h = across ? symbolMm.first : symbolMm.second;
  Drawn d;
  BeginLabelPicture(d.label, w + 2 * kMarginMm, h + 2 * kMarginMm);
  const Rect mm{kMarginMm, kMarginMm, kMarginMm + w, kMarginMm + h};
  d.boxDots = Rect{mm.left * kDotsPerMm, mm.top * kDotsPerMm, mm.right * kDotsPerMm,
                   mm.bottom * kDotsPerMm};
  d.reason = Draw(d.label, s, mm, rotation);
  return d;
}

std::vector<record::RectPolygon> Rectangles(const Picture& picture) {
  return testing::RectPolygons(picture);
}

// The greatest common divisor of the rectangles' extents along the symbol's rows (and, for
// square modules, across them too): the module width in dots.
int ModuleDots(const Picture& picture, int rotation, bool square) {
  int g = 0;
  const bool across = rotation % 180 != 0;
  for (const record::RectPolygon& p : Rectangles(picture)) {
    const Rect r = p.rect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    g = std::gcd(g, across ? h : w);
    if (square) g = std::gcd(g, across ? w : h);
  }
  return g;
}

// Data Matrix ECC 200's sizes as rows x columns in the order of ISO/IEC 16022's table, which
// zint numbers from 1: the squares by size, then the rectangles.
const std::string kEcc200Sizes[] = {"10x10", "12x12", "14x14",   "16x16",   "18x18",   "20x20",
                                    "22x22", "24x24", "26x26",   "32x32",   "36x36",   "40x40",
                                    "44x44", "48x48", "52x52",   "64x64",   "72x72",   "80x80",
                                    "88x88", "96x96", "104x104", "120x120", "132x132", "144x144",
                                    "8x18",  "8x32",  "12x26",   "12x36",   "16x36",   "16x48"};

// zint's arguments for the same symbol: the data as the label encodes it (ISO 8859-1 bytes when
// every character has one, else UTF-8 under ECI 26; GS1 element strings as they are).
std::vector<std::string> ZintArgs(const Symbol& s) {
  const int zintType[] = {0, 58, 71, 71, 58, 92};
  std::vector<std::string> args = {"-b", std::to_string(zintType[s.symbology])};
  const bool gs1 = s.symbology == 3 || s.symbology == 4;
  std::string data;
  if (gs1) {
    args.push_back("--gs1");
    args.push_back("--werror");
    data = Utf16ToUtf8(s.value);
    if (!data.empty() && data[0] == '(') args.push_back("--gs1parens");
  } else {
    args.push_back("--binary");
    const bool latin1 =
        std::all_of(s.value.begin(), s.value.end(), [](char16_t c) { return c <= 0xFF; });
    if (latin1)
      for (char16_t c : s.value)
        data.push_back(static_cast<char>(c));
    else {
      args.push_back("--eci=26");
      data = Utf16ToUtf8(s.value);
    }
  }
  // Our options as zint's: the QR level and version, the Data Matrix size number of ISO/IEC
  // 16022's table order, Aztec layers after zint's four compact sizes.
  std::istringstream options(Utf16ToUtf8(s.options));
  for (std::string pair; std::getline(options, pair, ';');) {
    const std::string key = pair.substr(0, pair.find('=')), value = pair.substr(pair.find('=') + 1);
    if (key == "ecc")
      args.push_back("--secure=" + std::to_string(std::string("LMQH").find(value) + 1));
    if (key == "version") args.push_back("--vers=" + value);
    if (key == "layers") args.push_back("--vers=" + std::to_string(std::stoi(value) + 4));
    if (key == "size") {
      const auto at = std::find(std::begin(kEcc200Sizes), std::end(kEcc200Sizes), value);
      args.push_back("--vers=" + std::to_string(at - std::begin(kEcc200Sizes) + 1));
    }
  }
  args.push_back("-d");
  args.push_back(data);
  return args;
}

// A PDF417 symbol as painted upright, read off its rectangles (one a run of dark modules): the
// module width is the greatest common divisor of their widths, the rows their distinct tops, and
// a row runs from the start pattern's first bar to the stop pattern's last.
struct Pdf417Painted {
  int moduleDots = 0, rowDots = 0, rows = 0, modules = 0;
  // Data columns: 17 modules each, besides 69 of start, stop and row indicators (35 truncated).
  int cols(bool truncated = false) const { return (modules - (truncated ? 35 : 69)) / 17; }
};
Pdf417Painted PaintedPdf417(const Picture& label) {
  Pdf417Painted p;
  std::set<int> tops;
  int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (const record::RectPolygon& polygon : Rectangles(label)) {
    const Rect r = polygon.rect();
    p.moduleDots = std::gcd(p.moduleDots, r.right - r.left);
    tops.insert(r.top);
    left = std::min(left, r.left), right = std::max(right, r.right);
    top = std::min(top, r.top), bottom = std::max(bottom, r.bottom);
  }
  if (tops.empty() || p.moduleDots == 0) return {};
  p.rows = static_cast<int>(tops.size());
  p.rowDots = (bottom - top) / p.rows;
  p.modules = (right - left) / p.moduleDots;
  return p;
}

// The symbol drawn upright in a box with room for wide modules.
Pdf417Painted PaintedPdf417(const Symbol& s) {
  Picture label;
  BeginLabelPicture(label, 210, 210);
  EXPECT_EQ(Draw(label, s, {5, 5, 205, 205}, 0), "");
  return PaintedPdf417(label);
}

Grid GridOf(const Symbol& s) {
  if (s.symbology == kPdf417) {
    const Pdf417Painted p = PaintedPdf417(s);
    return {p.modules, p.rows};
  }
  return GridOfDump(ZintRows(ZintArgs(s)));
}

// ---- Read back by ZXingReader from the label's bitmap ----

struct Readable {
  Symbol symbol;
  const char* format;    // ZXingReader's name
  std::string expected;  // what it reads: identifier and text for the GS1 forms
  bool eci;              // whether the symbol carries an ECI
  bool bytes = false;    // expected are the ISO 8859-1 bytes (this reader's PDF417 text
                         // stops at bytes beyond ASCII without an ECI)
};

std::string Latin1ToUtf8(std::string_view bytes) {
  std::u16string text;
  for (char b : bytes)
    text.push_back(static_cast<unsigned char>(b));
  return Utf16ToUtf8(text);
}

const std::string kGs1Text =
    "0109506000134352"
    "10AB12" +
    std::string(1, kGs) + "17261231";

std::vector<Readable> ReadableSymbols() {
  Pdf417Args pdf417;
  pdf417.mode = psPDF417Alphanumeric;
  pdf417.cols = 4;
  Pdf417Args bytes;
  bytes.mode = psPDF417Binary;
  bytes.cols = 5;
  bytes.securityLevel = 4;  // level 3
  Pdf417Args shortOne;      // one row by the grid rule, drawn with three
  shortOne.mode = psPDF417Alphanumeric;
  shortOne.cols = 6;
  shortOne.securityLevel = 1;
  return {
      {{"QR Code", 1, u"Grüße aus Köln, Lager 42", u""},
       "QRCode",
       "Grüße aus Köln, Lager 42",
       false},
      {{"QR Code, Cyrillic", 1, u"Партия 42, склад №7", u"ecc=Q"},
       "QRCode",
       "Партия 42, склад №7",
       true},
      {{"Data Matrix", 2, u"LABEL-2026/0042 Data Matrix", u""},
       "DataMatrix",
       "LABEL-2026/0042 Data Matrix",
       false},
      {{"GS1 Data Matrix", 3, u"(01)09506000134352(10)AB12(17)261231", u""},
       "DataMatrix",
       "]d2" + kGs1Text,
       false},
      {{"GS1 QR Code", 4, u"[01]09506000134352[10]AB12[17]261231", u""},
       "QRCode",
       "]Q3" + kGs1Text,
       false},
      {{"Aztec Code", 5, u"Ticket 2026-0042 Zürich", u""},
       "Aztec",
       "Ticket 2026-0042 Zürich",
       false},
      {{"PDF417", kPdf417, u"PDF417 label 2026, line 7", u"", pdf417},
       "PDF417",
       "PDF417 label 2026, line 7",
       false},
      {{"PDF417, bytes", kPdf417, u"Партия 42", u"", bytes}, "PDF417", "Партия 42", true},
      {{"PDF417, ISO 8859-1 bytes", kPdf417, u"Grüße café", u"", bytes},
       "PDF417",
       "Gr\xFC\xDF"
       "e caf\xE9",
       false,
       true},
      {{"PDF417, 3 rows", kPdf417, u"AB", u"", shortOne}, "PDF417", "AB", false},
  };
}

TEST(Symbols2D, EverySymbologyIsReadFromTheBitmapAtTwoAndThreeDotsAndEveryQuarterTurn) {
  TempDir dir;
  const std::string bmp = dir.file("label.bmp");
  std::ostringstream table;
  for (const Readable& r : ReadableSymbols()) {
    const Grid grid = GridOf(r.symbol);
    for (int dots : {2, 3}) {
      for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(std::string(r.symbol.what) + ", " + std::to_string(dots) + " dots, " +
                     std::to_string(rotation) + " degrees");
        const Drawn d = DrawTurned(r.symbol, SymbolBoxMm(r.symbol, grid, dots), rotation);
        EXPECT_EQ(d.reason, "");
        EXPECT_EQ(ModuleDots(d.label, rotation, r.symbol.symbology != kPdf417), dots);
        SaveLabelPicture(d.label, bmp);
        const std::vector<testing::Decoded> found = DecodeFileWithZXing(bmp, r.format);
        std::string result = "<" + std::to_string(found.size()) + " found>";
        if (found.size() == 1) {
          const bool gs1 = r.symbol.symbology == 3 || r.symbol.symbology == 4;
          result = r.bytes ? found[0].bytes : (gs1 ? found[0].identifier : "") + found[0].text;
          EXPECT_EQ(found[0].hasEci, r.eci);
        }
        EXPECT_EQ(result, r.expected);
        std::string shown = r.bytes ? Latin1ToUtf8(result) + " (ISO 8859-1 bytes)" : result;
        std::replace(shown.begin(), shown.end(), kGs, '|');
        table << r.symbol.what << " | " << dots << " | " << rotation << " | "
              << (result == r.expected ? "read: " : "WRONG: ") << shown << "\n";
      }
    }
  }
  std::cout << "symbol | dots a module | degrees | ZXingReader\n" << table.str();
}

// ---- Module grids against zint --dump ----

// The dump turned counter-clockwise by `rotation` degrees, as the label turns the symbol.
std::vector<std::string> Turned(std::vector<std::string> rows, int rotation) {
  for (int t = 0; t < rotation / 90; ++t) {
    const size_t h = rows.size(), w = rows.front().size();
    std::vector<std::string> turned(w, std::string(h, '0'));
    for (size_t r = 0; r < w; ++r)
      for (size_t c = 0; c < h; ++c)
        turned[r][c] = rows[c][w - 1 - r];
    rows = std::move(turned);
  }
  return rows;
}

// The rows cut to their dark modules' bounding box.
std::vector<std::string> DarkPart(const std::vector<std::string>& rows) {
  size_t top = rows.size(), bottom = 0, left = std::string::npos, right = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const size_t first = rows[r].find('1');
    if (first == std::string::npos) continue;
    top = std::min(top, r);
    bottom = r + 1;
    left = std::min(left, first);
    right = std::max(right, rows[r].rfind('1') + 1);
  }
  std::vector<std::string> out;
  for (size_t r = top; r < bottom; ++r)
    out.push_back(rows[r].substr(left, right - left));
  return out;
}

// The modules read off the raster: its dark part divided into the expected number of modules,
// each read at its centre; empty when the dark part is no whole number of modules.
std::vector<std::string> ModulesOf(const QImage& image, int cols, int rows, int* moduleDots) {
  int left = image.width(), top = image.height(), right = 0, bottom = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  if (right <= left || (right - left) % cols != 0 || (bottom - top) % rows != 0) return {};
  const int m = (right - left) / cols;
  if ((bottom - top) / rows != m) return {};
  *moduleDots = m;
  std::vector<std::string> out(static_cast<size_t>(rows),
                               std::string(static_cast<size_t>(cols), '0'));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (qGray(image.pixel(left + c * m + m / 2, top + r * m + m / 2)) < 128)
        out[static_cast<size_t>(r)][static_cast<size_t>(c)] = '1';
  return out;
}

TEST(Symbols2D, ModuleGridsEqualZintsDumpAtEveryQuarterTurn) {
  const Symbol symbols[] = {
      {"QR Code", 1, u"HELLO WORLD 2026", u""},
      {"QR Code ecc=H", 1, u"HELLO WORLD 2026", u"ecc=H"},
      {"QR Code version=7 ecc=L", 1, u"https://example.com/track/0042", u"version=7;ecc=L"},
      {"QR Code, ISO 8859-1", 1, u"Grüße, Straße 5", u"ecc=M"},
      {"QR Code, Cyrillic", 1, u"Привет, мир! Этикетка 42", u""},
      {"Data Matrix", 2, u"Data Matrix 2026", u""},
      {"Data Matrix size=32x32", 2, u"Data Matrix 2026", u"size=32x32"},
      {"Data Matrix size=16x48", 2, u"LOT 42-0815", u"size=16x48"},
      {"Data Matrix size=8x18", 2, u"A42", u"size=8x18"},
      {"Data Matrix, Cyrillic", 2, u"Склад 7", u""},
      {"GS1 Data Matrix", 3, u"(01)09506000134352(17)261231(10)AB12", u""},
      {"GS1 Data Matrix, brackets", 3, u"[01]09506000134352[10]AB12[21]XYZ0042", u"size=24x24"},
      {"GS1 QR Code ecc=Q", 4, u"(01)09506000134352(10)AB12", u"ecc=Q"},
      {"Aztec Code", 5, u"Aztec ticket 42", u""},
      {"Aztec Code layers=6", 5, u"Aztec ticket 42", u"layers=6"},
      {"Aztec Code, Cyrillic", 5, u"Билет 42", u""},
  };
  std::ostringstream report;
  for (const Symbol& s : symbols) {
    const std::vector<std::string> dump = ZintRows(ZintArgs(s));
    for (int rotation : {0, 90, 180, 270}) {
      SCOPED_TRACE(std::string(s.what) + ", " + std::to_string(rotation) + " degrees");
      const Grid grid = GridOfDump(dump);
      const Drawn d = DrawTurned(s, SymbolBoxMm(s, grid, 2), rotation);
      ASSERT_EQ(d.reason, "");
      const std::vector<std::string> expected = DarkPart(Turned(dump, rotation));
      int moduleDots = 0;
      const std::vector<std::string> painted =
          ModulesOf(PrinterRaster(d.label), static_cast<int>(expected.front().size()),
                    static_cast<int>(expected.size()), &moduleDots);
      EXPECT_EQ(moduleDots, 2);
      EXPECT_EQ(painted, expected);
      if (rotation == 0)
        report << s.what << ": " << grid.rows << " x " << grid.cols << " modules, "
               << (painted == expected ? "equal to zint --dump" : "DIFFERENT from zint --dump")
               << "\n";
    }
  }
  std::cout << report.str();
}

TEST(Symbols2D, DataMatrixSizesAreRowsByColumns) {
  // Every ECC 200 size of ISO/IEC 16022, asked for by rows x columns.
  for (const std::string& size : kEcc200Sizes) {
    const int rows = std::stoi(size), cols = std::stoi(size.substr(size.find('x') + 1));
    const Symbol s{"", 2, u"1", u"size=" + Utf8ToUtf16(size)};
    const Drawn d = DrawTurned(s, SymbolBoxMm(s, Grid{cols, rows}, 1), 0);
    ASSERT_EQ(d.reason, "") << rows << "x" << cols;
    int moduleDots = 0;
    const std::vector<std::string> painted =
        ModulesOf(PrinterRaster(d.label), cols, rows, &moduleDots);
    // The finder's solid left and bottom edges reach the corners: the dark part is the symbol.
    EXPECT_EQ(painted.size(), static_cast<size_t>(rows)) << rows << "x" << cols;
    EXPECT_EQ(moduleDots, 1) << rows << "x" << cols;
  }
}

// ---- Layout: whole dots, centred, the quiet zone inside the box ----

TEST(Symbols2D, TheSymbolIsCentredWithItsQuietZoneInsideTheBox) {
  struct Case {
    Symbol symbol;
    Rect mm;
    int quiet;  // modules
  };
  const Case cases[] = {
      {{"QR Code", 1, u"CENTRE", u""}, {3, 4, 40, 31}, 4},
      {{"QR Code, no quiet zone", 1, u"CENTRE", u"quietzone=0"}, {3, 4, 40, 31}, 0},
      {{"Data Matrix 8x32", 2, u"CENTRE", u"size=8x32"}, {2, 2, 33, 30}, 2},
      {{"Aztec Code quietzone=6", 5, u"CENTRE", u"quietzone=6"}, {1, 2, 25, 50}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol.what);
    const std::vector<std::string> dump = ZintRows(ZintArgs(c.symbol));
    const Grid grid = GridOfDump(dump);
    const int cols = grid.cols, rows = grid.rows;
    // Where the dark modules begin and end in the symbol, from its edges.
    const std::vector<std::string> dark = DarkPart(dump);
    int darkTop = 0;
    while (dump[static_cast<size_t>(darkTop)].find('1') == std::string::npos)
      ++darkTop;
    int darkLeft = cols;
    for (const std::string& row : dump)
      darkLeft = std::min(darkLeft, static_cast<int>(row.find('1')));
    Picture label;
    BeginLabelPicture(label, 60, 60);
    ASSERT_EQ(Draw(label, c.symbol, c.mm, 0), "");
    const int w = (c.mm.right - c.mm.left) * kDotsPerMm, h = (c.mm.bottom - c.mm.top) * kDotsPerMm;
    const int m = std::min(w / (cols + 2 * c.quiet), h / (rows + 2 * c.quiet));
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const record::RectPolygon& p : Rectangles(label)) {
      const Rect r = p.rect();
      left = std::min(left, r.left), top = std::min(top, r.top);
      right = std::max(right, r.right), bottom = std::max(bottom, r.bottom);
      EXPECT_EQ(p.color, kBlack);
    }
    EXPECT_EQ(right - left, static_cast<int>(dark.front().size()) * m);
    EXPECT_EQ(bottom - top, static_cast<int>(dark.size()) * m);
    // The symbol's own corner, centred, and the quiet zone round it inside the box.
    const int symbolLeft = left - darkLeft * m, symbolTop = top - darkTop * m;
    const int boxLeft = c.mm.left * kDotsPerMm, boxTop = c.mm.top * kDotsPerMm;
    EXPECT_EQ(symbolLeft - boxLeft, (w - cols * m) / 2);
    EXPECT_EQ(symbolTop - boxTop, (h - rows * m) / 2);
    EXPECT_GE(symbolLeft - boxLeft, c.quiet * m);
    EXPECT_GE(symbolTop - boxTop, c.quiet * m);
    EXPECT_GE(boxLeft + w - (symbolLeft + cols * m), c.quiet * m);
    EXPECT_GE(boxTop + h - (symbolTop + rows * m), c.quiet * m);
  }
}

TEST(Symbols2D, Pdf417TakesWholeDotsAndAtLeastThreeRows) {
  struct Case {
    const char* what;
    std::u16string value;
    Pdf417Args settings;
    Rect mm;
    int cols, rows, level;  // the grid and the error correction level painted
  };
  Pdf417Args oneRow;  // 7 codewords: one row of 10 columns, drawn with three
  oneRow.cols = 10;
  oneRow.securityLevel = 2;  // level 1: 4 error-correction codewords
  Pdf417Args threeRows;      // 14 codewords in 3 rows: 5 columns
  threeRows.rows = 3;
  threeRows.mode = psPDF417Numeric;
  Pdf417Args many;  // 924, 25 codewords of 30 bytes, the descriptor, 8 of level 2: 12 rows
  many.cols = 3;
  many.mode = psPDF417Binary;
  const Case cases[] = {
      {"one row by the columns", u"ABCD", oneRow, {2, 2, 110, 14}, 10, 3, 1},
      {"three rows asked for", u"0123456789", threeRows, {2, 2, 90, 20}, 5, 3, 2},
      {"rows by the columns", u"Label 2026 bytes, many of them", many, {1, 1, 60, 55}, 3, 12, 2},
      {"rows one module tall in a flat box", u"ABCD", oneRow, {2, 2, 110, 3}, 10, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = Utf16ToUtf8(c.value);  // ASCII
    const std::vector<std::string> symbol =
        Pdf417SymbolRows(Pdf417DataCodewords(bytes, static_cast<psPDF417Mode>(c.settings.mode)),
                         c.level, c.cols, c.rows, false);
    EXPECT_EQ(symbol.size(), static_cast<size_t>(c.rows));
    Picture label;
    BeginLabelPicture(label, 120, 60);
    Pdf417Args args = c.settings;
    args.left = c.mm.left, args.top = c.mm.top, args.right = c.mm.right, args.bottom = c.mm.bottom;
    args.value = c.value;
    ASSERT_EQ(DrawPdf417OnLabel(label, args), "");
    const int w = (c.mm.right - c.mm.left) * kDotsPerMm, h = (c.mm.bottom - c.mm.top) * kDotsPerMm;
    const int n = static_cast<int>(symbol.front().size()), r = static_cast<int>(symbol.size());
    // Rows 3 modules tall where the box has room for them, else at least one.
    const int tall = std::min(w / (n + 4), h / (3 * r + 4));
    const int m = tall > 0 ? tall : std::min(w / (n + 4), h / (r + 4));
    const int rowHeight = (h - 4 * m) / r;
    EXPECT_EQ(ModuleDots(label, 0, false), m);
    EXPECT_GE(rowHeight, tall > 0 ? 3 * m : m);
    // The painted rows are the encoder's, each rowHeight dots tall, inside the quiet zone.
    const QImage raster = PrinterRaster(label);
    const int left = c.mm.left * kDotsPerMm + (w - n * m) / 2;
    const int top = c.mm.top * kDotsPerMm + (h - r * rowHeight) / 2;
    EXPECT_GE(left - c.mm.left * kDotsPerMm, 2 * m);
    EXPECT_GE(top - c.mm.top * kDotsPerMm, 2 * m);
    for (int row = 0; row < r; ++row)
      for (int dy : {0, rowHeight - 1}) {
        std::string bits;
        for (int x = 0; x < n; ++x)
          bits += qGray(raster.pixel(left + x * m, top + row * rowHeight + dy)) < 128 ? '1' : '0';
        EXPECT_EQ(bits, symbol[static_cast<size_t>(row)]) << "row " << row;
      }
    EXPECT_EQ(testing::BlackIn(raster, QRect(0, 0, raster.width(), top)), 0);
    EXPECT_EQ(
        testing::BlackIn(raster, QRect(0, top + r * rowHeight, raster.width(), raster.height())),
        0);
  }
}

// Without columns or rows the grid is chosen for the box: of the modules any column count gets
// there with rows at least 3 modules tall, the widest (the widest of all when no count gets such
// rows), the symbol still read back. The settings' own grid (20 columns) would refuse the
// narrow boxes.
TEST(Symbols2D, Pdf417WithoutAGridTakesTheWidestModulesWithTallRowsTheBoxAllows) {
  struct Case {
    const char* what;
    std::u16string value;
    Rect mm;
    bool tall;  // whether the box allows rows 3 modules tall
  };
  const std::u16string shipment = u"SHIP-2026-000042 WEIGHT 12.5 KG DEST MURMANSK";
  const Case cases[] = {
      {"short value, small square box", u"HELLO", {2, 2, 32, 28}, true},
      {"long value, wide flat box", shipment, {2, 2, 98, 26}, true},
      {"long value, tall narrow box", shipment, {2, 2, 30, 98}, true},
      {"long value, 94 x 20 mm", shipment, {2, 2, 96, 22}, true},
      {"longer value, 94 x 20 mm", shipment + u" " + shipment, {2, 2, 96, 22}, true},
      {"short value, a strip 1 mm tall", u"HELLO", {2, 2, 98, 3}, false},
  };
  TempDir dir;
  const std::string bmp = dir.file("label.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto draw = [&](Picture& label, int cols) {
      BeginLabelPicture(label, 100, 100);
      Pdf417Args args;
      args.left = c.mm.left, args.top = c.mm.top, args.right = c.mm.right,
      args.bottom = c.mm.bottom;
      args.value = c.value;
      args.cols = cols;
      return DrawPdf417OnLabel(label, args);
    };
    Picture automatic;
    ASSERT_EQ(draw(automatic, 0), "");
    const Pdf417Painted chosen = PaintedPdf417(automatic);
    EXPECT_EQ(chosen.rowDots >= 3 * chosen.moduleDots, c.tall)
        << chosen.rowDots << " dots a row of " << chosen.moduleDots << "-dot modules";
    int widestTall = 0, widest = 0;
    for (int cols = 1; cols <= 30; ++cols) {
      Picture label;
      if (!draw(label, cols).empty()) continue;
      const Pdf417Painted p = PaintedPdf417(label);
      widest = std::max(widest, p.moduleDots);
      if (p.rowDots >= 3 * p.moduleDots) widestTall = std::max(widestTall, p.moduleDots);
    }
    EXPECT_EQ(chosen.moduleDots, c.tall ? widestTall : widest);
    if (!c.tall) continue;  // rows a dot or two tall are more than a reader takes
    SaveLabelPicture(automatic, bmp);
    const std::vector<testing::Decoded> found = DecodeFileWithZXing(bmp, "PDF417");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, Utf16ToUtf8(c.value));
  }
}

// The value as given, read back as its bytes: ISO 8859-1 when every character has one, else
// UTF-8 under ECI 26, control characters and spaces at either end kept, in every mode that
// takes the characters.
TEST(Symbols2D, Pdf417KeepsTheValueAsGiven) {
  struct Case {
    const char* what;
    std::u16string value;
    int mode;
    bool eci;
  };
  std::u16string everyByte;
  for (int b = 0; b < 256; ++b)
    everyByte.push_back(static_cast<char16_t>(b));
  const Case cases[] = {
      {"ISO 8859-1 letters, bytes", u"Grüße café", psPDF417Binary, false},
      {"ISO 8859-1 letters, automatic", u"Grüße café", psPDF417AutoCode, false},
      {"twenty U+00FF", std::u16string(20, u'\u00FF'), psPDF417Binary, false},
      {"Cyrillic, bytes", u"Партия 42, склад №7", psPDF417Binary, true},
      {"Cyrillic, automatic", u"Партия 42, склад №7", psPDF417AutoCode, true},
      {"line end kept", u"AB\r\n", psPDF417Alphanumeric, false},
      {"spaces kept", u"  AB  ", psPDF417Alphanumeric, false},
      {"tab and spaces only", u"  \t", psPDF417Alphanumeric, false},
      {"spaces kept, automatic", u"  AB 1234567890123456  ", psPDF417AutoCode, false},
      {"every byte", everyByte, psPDF417Binary, false},
      {"every byte, automatic", everyByte + everyByte, psPDF417AutoCode, false},
  };
  TempDir dir;
  const std::string bmp = dir.file("label.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pdf417Args args;
    args.mode = c.mode;
    Symbol s{c.what, kPdf417, c.value, u"", args};
    Picture label;
    BeginLabelPicture(label, 110, 110);
    EXPECT_EQ(Draw(label, s, {5, 5, 105, 105}, 0), "");
    SaveLabelPicture(label, bmp);
    const std::vector<testing::Decoded> found = DecodeFileWithZXing(bmp, "PDF417");
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1) continue;
    std::string expected;
    if (c.eci) {
      expected = Utf16ToUtf8(c.value);
    } else {
      for (char16_t ch : c.value)
        expected.push_back(static_cast<char>(ch));
    }
    EXPECT_EQ(found[0].bytes, expected);
    EXPECT_EQ(found[0].hasEci, c.eci);
  }
}

// Both Cols and Rows given are that grid, padded; one of them settles the other, at least 3 rows.
TEST(Symbols2D, Pdf417TakesTheGridAskedFor) {
  struct Case {
    std::u16string value;
    int mode, cols, rows;          // asked for
    int paintedCols, paintedRows;  // drawn
  };
  const std::u16string text = u"PDF417 label 2026, line 7";
  const Case cases[] = {
      {text, psPDF417Alphanumeric, 3, 10, 3, 10},
      {text, psPDF417Alphanumeric, 30, 30, 30, 30},
      {text, psPDF417Alphanumeric, 1, 90, 1, 90},
      {text, psPDF417AutoCode, 7, 4, 7, 4},
      // 901, 20 codewords of 24 bytes and 1, the descriptor, 8 of level 2: 31 codewords
      {text, psPDF417Binary, 2, 0, 2, 16},
      {u"ABCD", psPDF417Alphanumeric, 0, 3, 4, 3},  // 2, the descriptor, 8 of level 2
      {u"ABCD", psPDF417Alphanumeric, 20, 0, 20, 3},
  };
  TempDir dir;
  const std::string bmp = dir.file("label.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows) + " mode " +
                 std::to_string(c.mode));
    Pdf417Args args;
    args.mode = c.mode, args.cols = c.cols, args.rows = c.rows;
    const Symbol s{"", kPdf417, c.value, u"", args};
    Picture label;
    BeginLabelPicture(label, 210, 210);
    ASSERT_EQ(Draw(label, s, {5, 5, 205, 205}, 0), "");
    const Pdf417Painted p = PaintedPdf417(label);
    EXPECT_EQ(p.cols(), c.paintedCols);
    EXPECT_EQ(p.rows, c.paintedRows);
    SaveLabelPicture(label, bmp);
    const std::vector<testing::Decoded> found = DecodeFileWithZXing(bmp, "PDF417");
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1) continue;
    EXPECT_EQ(found[0].text, Utf16ToUtf8(c.value));
  }
}

// Mode 4 chooses its compaction: text compaction for text, numeric for long digit runs, never
// more rows at the same columns than text compaction (mode 0) or byte compaction (mode 1).
TEST(Symbols2D, Pdf417AutomaticModeChoosesItsCompaction) {
  const std::u16string values[] = {
      u"PDF417 label 2026, line 7",
      u"SHIP-2026-000042 WEIGHT 12.5 KG DEST MURMANSK",
      u"Order 4006381333931 4006381333948 4006381333955",
      u"lower case text, Mixed 123 and PUNCT !?",
  };
  TempDir dir;
  const std::string bmp = dir.file("label.bmp");
  std::ostringstream report;
  for (const std::u16string& value : values) {
    SCOPED_TRACE(Utf16ToUtf8(value));
    const auto rows = [&](int mode) {
      Pdf417Args args;
      args.mode = mode, args.cols = 4, args.securityLevel = 3;
      return PaintedPdf417(Symbol{"", kPdf417, value, u"", args}).rows;
    };
    const int text = rows(psPDF417Alphanumeric), bytes = rows(psPDF417Binary);
    const int automatic = rows(psPDF417AutoCode);
    EXPECT_LE(automatic, text);
    EXPECT_LT(automatic, bytes);
    Pdf417Args args;
    args.mode = psPDF417AutoCode;
    Picture label;
    BeginLabelPicture(label, 110, 110);
    ASSERT_EQ(Draw(label, Symbol{"", kPdf417, value, u"", args}, {5, 5, 105, 105}, 0), "");
    SaveLabelPicture(label, bmp);
    const std::vector<testing::Decoded> found = DecodeFileWithZXing(bmp, "PDF417");
    EXPECT_EQ(found.size(), 1u);
    if (found.size() != 1) continue;
    EXPECT_EQ(found[0].text, Utf16ToUtf8(value));
    report << Utf16ToUtf8(value) << ": mode 0 " << text << ", mode 1 " << bytes << ", mode 4 "
           << automatic << " rows of 4 columns\n";
  }
  std::cout << report.str();
}

// ---- Refusals ----

// zint's error text for the same symbol: what its command line writes for the input.
std::string ZintError(const Symbol& s) {
  std::vector<std::string> argv = {"/usr/bin/zint", "--dump"};
  const std::vector<std::string> args = ZintArgs(s);
  argv.insert(argv.end(), args.begin(), args.end());
  std::string err = RunCapture(argv).err;
  while (!err.empty() && (err.back() == '\n' || err.back() == '\r'))
    err.pop_back();
  return err;
}

// The hatched rectangles of a picture: where and in which colour.
std::vector<std::pair<Rect, Color>> Marks(const Picture& picture) {
  std::vector<std::pair<Rect, Color>> marks;
  picture.forEachRecord([&](const Record& r) {
    if (const auto* h = std::get_if<record::HatchRect>(&r)) {
      EXPECT_EQ(h->style, record::HatchStyle::DiagCross);
      marks.emplace_back(h->rect, h->color);
    }
  });
  return marks;
}

// The refusal mark DrawBarcode draws in the same box: a refused EAN 13 value.
std::vector<std::pair<Rect, Color>> DrawBarcodesMark(const Rect& mm, int rotation) {
  Picture label;
  BeginLabelPicture(label, 60, 60);
  BarcodeArgs args;
  args.left = mm.left, args.top = mm.top, args.right = mm.right, args.bottom = mm.bottom;
  args.rotation = rotation;
  args.barCodeType = 2;
  args.value = u"NOT A NUMBER";
  DrawBarcodeOnLabel(label, args);
  return Marks(label);
}

TEST(Symbols2D, RefusalsGiveTheirReasonAndDrawBarcodesMark) {
  struct Case {
    Symbol symbol;
    std::string reason;  // empty: zint's own error text for the same input
  };
  Pdf417Args numeric;
  numeric.mode = psPDF417Numeric;
  Pdf417Args badMode;
  badMode.mode = 5;
  Pdf417Args badLevel;
  badLevel.securityLevel = 10;
  Pdf417Args negativeLevel;
  negativeLevel.securityLevel = -1;
  Pdf417Args binary;
  binary.mode = psPDF417Binary;
  binary.cols = 30;
  const auto grid = [](int cols, int rows) {
    Pdf417Args args;
    args.cols = cols, args.rows = rows;
    return args;
  };
  const std::u16string surrogate = std::u16string(u"AB") + char16_t(0xD800) + u"C";
  const Case cases[] = {
      // zint's refusals, in zint's words
      {{"QR Code too long", 1, std::u16string(3000, u'a'), u""}, ""},
      {{"QR Code too long for its version", 1, std::u16string(100, u'A'), u"version=1"}, ""},
      {{"Data Matrix too long for its size", 2, u"0123456789ABCDEFGHIJ", u"size=10x10"}, ""},
      {{"Aztec Code too long for its layers", 5, std::u16string(400, u'Z'), u"layers=2"}, ""},
      {{"GS1 check digit", 3, u"(01)09506000134353(17)261231", u""}, ""},
      {{"GS1 date", 4, u"(01)09506000134352(17)261399", u""}, ""},
      {{"GS1 length", 3, u"(01)0950600013435", u""}, ""},
      {{"GS1 without an AI", 3, u"09506000134352", u""}, ""},
      {{"GS1 character", 4, u"(10)AB\u00E9", u""}, ""},
      {{"GS1 unknown AI", 3, u"(89)12345", u""}, ""},
      // ours
      {{"symbology 6", 6, u"A", u""},
       "Symbology 6 is not one of 1 QR Code, 2 Data Matrix, 3 GS1 Data Matrix, 4 GS1 QR Code, "
       "5 Aztec Code"},
      {{"unknown option", 1, u"A", u"colour=red"},
       "Unknown option \"colour\": QR Code takes ecc, version, quietzone"},
      {{"malformed pair", 2, u"A", u"size"},
       "Malformed option \"size\": options are key=value pairs separated by ;"},
      {{"empty value", 1, u"A", u"ecc="},
       "Malformed option \"ecc=\": options are key=value pairs separated by ;"},
      {{"key of another symbology", 1, u"A", u"size=10x10"},
       "The option \"size\" is not one of QR Code's: it takes ecc, version, quietzone"},
      {{"ecc for Aztec", 5, u"A", u"ecc=H"},
       "The option \"ecc\" is not one of Aztec Code's: it takes layers, quietzone"},
      {{"version for Aztec", 5, u"A", u"version=3"},
       "The option \"version\" is not one of Aztec Code's: it takes layers, quietzone"},
      {{"layers for Data Matrix", 3, u"(01)09506000134352", u"layers=3"},
       "The option \"layers\" is not one of GS1 Data Matrix's: it takes size, quietzone"},
      {{"given twice", 1, u"A", u"ecc=L; ECC=M"}, "The option \"ecc\" is given twice"},
      {{"bad level", 4, u"(01)09506000134352", u"ecc=X"},
       "Bad option value \"ecc=X\": the error correction level is L, M, Q or H"},
      {{"version 41", 1, u"A", u"version=41"},
       "Bad option value \"version=41\": QR Code versions are 1 to 40"},
      {{"version -1", 1, u"A", u"version=-1"},
       "Bad option value \"version=-1\": QR Code versions are 1 to 40"},
      {{"layers 33", 5, u"A", u"layers=33"},
       "Bad option value \"layers=33\": Aztec Code has 1 to 32 layers"},
      {{"quiet zone 101", 2, u"A", u"quietzone=101"},
       "Bad option value \"quietzone=101\": the quiet zone is 0 to 100 modules"},
      {{"size 11x11", 2, u"A", u"size=11x11"},
       "Bad option value \"size=11x11\": the Data Matrix ECC 200 sizes (rows x columns) are "
       "10x10, 12x12, 14x14, 16x16, 18x18, 20x20, 22x22, 24x24, 26x26, 32x32, 36x36, 40x40, "
       "44x44, 48x48, 52x52, 64x64, 72x72, 80x80, 88x88, 96x96, 104x104, 120x120, 132x132, "
       "144x144, 8x18, 8x32, 12x26, 12x36, 16x36, 16x48"},
      {{"unpaired surrogate", 1, surrogate, u""},
       "The value has an unpaired surrogate, U+D800, at position 3"},
      {{"PDF417 mode 5", kPdf417, u"A", u"", badMode}, "PDF417 mode 5 is not one of 0 to 4"},
      {{"PDF417 level 10", kPdf417, u"A", u"", badLevel},
       "PDF417 security level 10 is not one of 0 (automatic) to 9 (level 8)"},
      {{"PDF417 level -1", kPdf417, u"A", u"", negativeLevel},
       "PDF417 security level -1 is not one of 0 (automatic) to 9 (level 8)"},
      {{"PDF417 letter in Numeric", kPdf417, u"1234x5", u"", numeric},
       "PDF417 mode Numeric does not take the character \"x\" at position 5"},
      {{"PDF417 Cyrillic in Alphanumeric", kPdf417, u"AБ", u""},
       "PDF417 mode Alphanumeric does not take the character \"Б\" at position 2"},
      {{"PDF417 ISO 8859-1 letter in Alphanumeric", kPdf417, u"Grüße café", u""},
       "PDF417 mode Alphanumeric does not take the character \"ü\" at position 3"},
      {{"PDF417 control character in Alphanumeric", kPdf417, u"AB\x01", u""},
       "PDF417 mode Alphanumeric does not take the control character 1 at position 3"},
      // 924 with 416 x 5 codewords and 4 bytes after 901, the descriptor, 128 of level 6
      {{"PDF417 too long", kPdf417, std::u16string(2500, u'b'), u"", binary},
       "PDF417 holds at most 928 codewords: the value needs 2214 with error correction level 6"},
      {{"PDF417 Cols 31", kPdf417, u"A", u"", grid(31, 0)},
       "PDF417 Cols 31 is neither 0 (automatic) nor 1 to 30 data columns"},
      {{"PDF417 Cols 40", kPdf417, u"A", u"", grid(40, 0)},
       "PDF417 Cols 40 is neither 0 (automatic) nor 1 to 30 data columns"},
      {{"PDF417 Cols -1", kPdf417, u"A", u"", grid(-1, 0)},
       "PDF417 Cols -1 is neither 0 (automatic) nor 1 to 30 data columns"},
      {{"PDF417 Rows -1", kPdf417, u"A", u"", grid(0, -1)},
       "PDF417 Rows -1 is neither 0 (automatic) nor 3 to 90 rows"},
      {{"PDF417 Rows 2", kPdf417, u"A", u"", grid(4, 2)},
       "PDF417 Rows 2 is neither 0 (automatic) nor 3 to 90 rows"},
      {{"PDF417 Rows 91", kPdf417, u"A", u"", grid(0, 91)},
       "PDF417 Rows 91 is neither 0 (automatic) nor 3 to 90 rows"},
      // 450 letters: 225 codewords, the descriptor, 32 of level 4; 258 in 3 or 5 rows
      {{"PDF417 Rows 3, 450 letters", kPdf417, std::u16string(450, u'A'), u"", grid(0, 3)},
       "PDF417 has at most 30 data columns: the value needs 86 at 3 rows"},
      {{"PDF417 Rows 5, 450 letters", kPdf417, std::u16string(450, u'A'), u"", grid(0, 5)},
       "PDF417 has at most 30 data columns: the value needs 52 at 5 rows"},
      // 1 letter a codeword at 3 rows: 800 codewords, the descriptor, 64 of level 5 need 289 rows
      {{"PDF417 Cols 3, 1600 letters", kPdf417, std::u16string(1600, u'A'), u"", grid(3, 0)},
       "PDF417 has at most 90 rows: the value needs 289 at 3 data columns"},
      {{"PDF417 Cols 30 Rows 90", kPdf417, u"A", u"", grid(30, 90)},
       "PDF417 holds at most 928 codewords: 30 data columns of 90 rows are 2700"},
      // 20 codewords, the descriptor and 8 of level 2
      {{"PDF417 Cols 5 Rows 3, 40 letters", kPdf417, std::u16string(40, u'A'), u"", grid(5, 3)},
       "PDF417 of 5 data columns and 3 rows holds 15 codewords: the value needs 29 with error "
       "correction level 2"},
  };
  const Rect mm{10, 10, 45, 31};  // 280 x 168 dots, so that a turn shows
  std::ostringstream report;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol.what);
    for (int rotation : {0, 90, 270}) {
      Picture label;
      BeginLabelPicture(label, 60, 60);
      const std::string reason = Draw(label, c.symbol, mm, rotation);
      if (c.reason.empty()) {
        const std::string zint = ZintError(c.symbol);
        EXPECT_EQ(zint.rfind("Error ", 0), 0u) << zint;
        EXPECT_EQ(reason, zint);
      } else {
        EXPECT_EQ(reason, c.reason);
      }
      const auto marks = Marks(label);
      EXPECT_EQ(marks.size(), 1u);
      EXPECT_EQ(marks, DrawBarcodesMark(mm, rotation));
      EXPECT_EQ(testing::CountFills(label), 0);
      if (rotation == 0) report << c.symbol.what << ": " << reason << "\n";
    }
  }
  std::cout << report.str();
}

TEST(Symbols2D, BoxesTooSmallForOneDotAModuleAreRefused) {
  Pdf417Args pdf417;
  pdf417.cols = 2;
  struct Case {
    Symbol symbol;
    Rect mm;
    std::string reason;
  };
  const Case cases[] = {
      // 21 + 8 modules need 29 dots; 3 mm are 24
      {{"QR Code", 1, u"A", u""},
       {5, 5, 8, 8},
       "The box is too small for one dot a module: 21 x 21 modules with a quiet zone of 4 "
       "modules need 29 x 29 dots, the box has 24 x 24"},
      {{"QR Code without a quiet zone", 1, u"A", u"quietzone=0"}, {5, 5, 8, 8}, ""},
      {{"Data Matrix on its side", 2, u"A", u"size=8x32"},
       {5, 5, 9, 10},  // 36 x 12 dots needed; the box is 32 wide, 40 tall
       "The box is too small for one dot a module: 32 x 8 modules with a quiet zone of 2 "
       "modules need 36 x 12 dots, the box has 32 x 40"},
      {{"PDF417", kPdf417, u"AB", u"", pdf417},
       {5, 5, 20, 6},  // 2 columns of 10 codewords: 5 rows, 9 dots with the quiet zone
       "The box is too small for one dot a module: 103 x 5 modules with a quiet zone of 2 "
       "modules need 107 x 9 dots, the box has 120 x 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol.what);
    Picture label;
    BeginLabelPicture(label, 60, 60);
    EXPECT_EQ(Draw(label, c.symbol, c.mm, 0), c.reason);
    EXPECT_EQ(CountRecords<record::HatchRect>(label), c.reason.empty() ? 0 : 1);
    EXPECT_EQ(testing::CountFills(label) > 0, c.reason.empty());
  }
}

TEST(Symbols2D, EmptyValuesDrawNothingAndHostileInputNeitherCrashesNorHangs) {
  const Symbol empty2D{"", 1, u"", u""};
  const Symbol emptyPdf{"", kPdf417, u"", u""};
  for (const Symbol& s : {empty2D, emptyPdf}) {
    Picture label;
    BeginLabelPicture(label, 60, 60);
    const size_t before = label.recordCount();
    EXPECT_EQ(Draw(label, s, {1, 1, 50, 50}, 0), "");
    EXPECT_EQ(label.recordCount(), before);
  }
  // A huge value is refused by its length, a huge box takes huge modules, reversed corners are
  // the same box, and corners beyond 32 bits of dots fail as DrawBarcode's do.
  Picture label;
  BeginLabelPicture(label, 60, 60);
  const std::u16string huge(5'000'000, u'Ж');
  for (int symbology = 1; symbology <= 5; ++symbology)
    EXPECT_EQ(Draw(label, {"", symbology, huge, u""}, {1, 1, 50, 50}, 0).rfind("Error ", 0), 0u);
  EXPECT_NE(Draw(label, {"", kPdf417, huge, u""}, {1, 1, 50, 50}, 0), "");
  // Letters the text mode takes, too many for any grid the box could be given.
  EXPECT_EQ(Draw(label, {"", kPdf417, std::u16string(5'000'000, u'A'), u""}, {1, 1, 50, 50}, 0),
            "PDF417 holds at most 928 codewords: a value of 5000000 bytes needs more");
  EXPECT_NE(Draw(label, {"", 1, u"A", std::u16string(1'000'000, u';') + u"x"}, {1, 1, 50, 50}, 0),
            "");
  EXPECT_EQ(Draw(label, {"", 1, u"A", std::u16string(100'000, u';')}, {1, 1, 50, 50}, 0), "");
  EXPECT_EQ(
      Draw(label, {"", 2, u"A", u""}, {-100'000'000, -100'000'000, 100'000'000, 100'000'000}, 90),
      "");
  Picture upright, reversed;
  BeginLabelPicture(upright, 60, 60);
  BeginLabelPicture(reversed, 60, 60);
  EXPECT_EQ(Draw(upright, {"", 5, u"SAME", u""}, {5, 5, 45, 35}, 0), "");
  EXPECT_EQ(Draw(reversed, {"", 5, u"SAME", u""}, {45, 35, 5, 5}, 0), "");
  EXPECT_EQ(PrinterRaster(upright), PrinterRaster(reversed));
  for (const Symbol& s : {Symbol{"", 1, u"A", u""}, Symbol{"", kPdf417, u"A", u""}})
    EXPECT_THROW(Draw(label, s, {0, 0, 300'000'000, 10}, 0), RangeFailure);
}

// ---- Records and the metafiles ----

// The records of a metafile by type: EMF records (type, size) or WMF records (size in words,
// function) after the headers.
std::vector<int> EmfRecordTypes(const std::string& bytes) {
  std::vector<int> types;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    auto u32 = [&](size_t i) {
      return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 2])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 3])) << 24;
    };
    types.push_back(static_cast<int>(u32(at)));
    const uint32_t size = u32(at + 4);
    if (size < 8) break;
    at += size;
  }
  return types;
}
std::vector<int> WmfRecordFunctions(const std::string& bytes) {
  std::vector<int> functions;
  const size_t headers = 22 + 18;  // the placeable header and the metafile header
  for (size_t at = headers; at + 6 <= bytes.size();) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    const uint32_t words = b(at) | b(at + 1) << 8 | b(at + 2) << 16 | b(at + 3) << 24;
    functions.push_back(static_cast<int>(b(at + 4) | b(at + 5) << 8));
    if (words < 3) break;
    at += 2 * size_t{words};
  }
  return functions;
}

// Dark runs in rows: the rectangles the symbol should be drawn with.
size_t Runs(const std::vector<std::string>& rows) {
  size_t n = 0;
  for (const std::string& row : rows)
    for (size_t x = 0; x < row.size(); ++x)
      n += row[x] == '1' && (x == 0 || row[x - 1] != '1');
  return n;
}

TEST(Symbols2D, SymbolsAreRecordedAsRectanglesThatTheMetafilesCarryAsPolygons) {
  constexpr int EMR_POLYGON = 3, EMR_STRETCHDIBITS = 81;
  constexpr int META_POLYGON = 0x0324, META_STRETCHDIB = 0x0F43, META_DIBSTRETCHBLT = 0x0B41;
  const Symbol symbols[] = {
      {"QR Code", 1, u"VECTOR 42", u""},
      {"Data Matrix", 2, u"VECTOR 42", u"size=12x36"},
      {"Aztec Code", 5, u"VECTOR 42", u""},
  };
  TempDir dir;
  for (const Symbol& s : symbols)
    for (int rotation : {0, 270}) {
      SCOPED_TRACE(std::string(s.what) + ", " + std::to_string(rotation) + " degrees");
      const size_t runs = Runs(ZintRows(ZintArgs(s)));
      Picture label;
      BeginLabelPicture(label, 40, 40);
      const size_t before = label.recordCount();
      ASSERT_EQ(Draw(label, s, {2, 2, 38, 38}, rotation), "");
      // One rectangle a run of dark modules, and nothing else: upright, one record of them all,
      // in fewer bytes than the label's dots; turned, a record each.
      EXPECT_EQ(testing::RectPolygons(label).size(), runs);
      if (rotation == 0) {
        EXPECT_EQ(label.recordCount() - before, 1u);
        size_t bytes = 0;
        label.forEachRecord([&](const Record& r) {
          if (const auto* m = std::get_if<record::ModuleRuns>(&r))
            bytes = m->rows.size() * sizeof(m->rows[0]) + m->runs.size() * sizeof(m->runs[0]);
        });
        EXPECT_GT(bytes, 0u);
        EXPECT_LT(bytes, size_t{320} * 320 / 8) << "the label's raster";
      } else {
        EXPECT_EQ(label.recordCount() - before, runs);
        EXPECT_EQ(static_cast<size_t>(CountRecords<record::RectPolygon>(label)), runs);
      }
      EXPECT_EQ(CountRecords<record::Bitmap>(label), 0);
      SaveLabelPicture(label, dir.file("label.emf"));
      SaveLabelPicture(label, dir.file("label.wmf"));
      const std::vector<int> emf = EmfRecordTypes(ReadFile(dir.file("label.emf")));
      const std::vector<int> wmf = WmfRecordFunctions(ReadFile(dir.file("label.wmf")));
      EXPECT_EQ(static_cast<size_t>(std::count(emf.begin(), emf.end(), EMR_POLYGON)), runs);
      EXPECT_EQ(std::count(emf.begin(), emf.end(), EMR_STRETCHDIBITS), 0);
      EXPECT_EQ(static_cast<size_t>(std::count(wmf.begin(), wmf.end(), META_POLYGON)), runs);
      EXPECT_EQ(std::count(wmf.begin(), wmf.end(), META_STRETCHDIB), 0);
      EXPECT_EQ(std::count(wmf.begin(), wmf.end(), META_DIBSTRETCHBLT), 0);
    }
}

}  // namespace
}  // namespace corvantile
