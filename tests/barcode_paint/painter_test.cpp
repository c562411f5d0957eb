// The linear painter on a recording canvas: layout, bars, text, captions and rotation.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <algorithm>

#include "PaintTesting.h"
#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/barcode/Layout.h"
#include "core/graphics/Canvas.h"
#include "core/graphics/Render.h"
#include "core/label/BarcodePainter.h"

namespace corvantile {
namespace {

using testing::BlackIn;
using testing::ColumnBits;
using testing::CountRecords;
using testing::PaintOnWhite;
using testing::RowBits;

std::vector<Record> Paint(TCustomEAN& ean, const Rect& box, int32_t w = 600, int32_t h = 500) {
  Canvas canvas(w, h);
  PaintToCanvas(ean, canvas, box);
  return canvas.takeRecords();
}

template <class T>
std::vector<T> Only(const std::vector<Record>& records) {
  std::vector<T> out;
  for (const Record& r : records)
    if (const T* t = std::get_if<T>(&r)) out.push_back(*t);
  return out;
}

// The filled polygons of either kind, in drawing order, as polygons of their corners.
std::vector<record::Polygon> Bars(const std::vector<Record>& records) {
  std::vector<record::Polygon> out;
  for (const Record& r : records) {
    if (const auto* p = std::get_if<record::Polygon>(&r)) out.push_back(*p);
    if (const auto* q = std::get_if<record::RectPolygon>(&r))
      out.push_back(record::Polygon{{q->corners.begin(), q->corners.end()}, q->color});
  }
  return out;
}

// The bars of a picture as (left, top, right, bottom) of the polygons' corners.
Rect Bounds(const record::Polygon& p) {
  Rect r{p.points[0].x, p.points[0].y, p.points[0].x, p.points[0].y};
  for (const Point& q : p.points) {
    r.left = std::min(r.left, q.x), r.top = std::min(r.top, q.y);
    r.right = std::max(r.right, q.x), r.bottom = std::max(r.bottom, q.y);
  }
  return r;
}

TEST(Painter, Ean13WithSecurityUsesThreeDotsAModuleFromTheLeftEdge) {
  TEan ean;  // "9771210107001"
  ean.SetSecurity(true);
  ean.SetTransparent(true);
  std::vector<Record> records = Paint(ean, Rect{100, 50, 500, 210});
  EXPECT_EQ(ean.LastPaintError(), erOK);
  ASSERT_EQ(ean.PaintedPattern().size(), 309u);  // 103 modules × 3
  auto bars = Bars(records);
  ASSERT_FALSE(bars.empty());
  // The first bar is the left guard after the eight blank modules of text room.
  EXPECT_EQ(Bounds(bars.front()).left, 100 + 24);
  EXPECT_EQ(Bounds(bars.back()).right, 100 + 309);
  // Digits 2-7 are centred between L + 36 and L + 156.
  auto texts = Only<record::Text>(records);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, u"9");
  EXPECT_EQ(texts[0].x, 100);
  EXPECT_EQ(texts[1].text, u"771210");
  EXPECT_EQ(texts[2].text, u"107001");
  QFontMetrics metrics(ToQtFont(texts[1].font));
  const int width = metrics.horizontalAdvance(QString::fromStdU16String(texts[1].text));
  EXPECT_EQ(texts[1].x, 100 + 36 + (120 - width) / 2);
  EXPECT_EQ(texts[2].x, 100 + 177 + (120 - width) / 2);
  // Font scaling fits the group into nine tenths of its span.
  EXPECT_LE(width, 120 * 0.9 + 1);
  EXPECT_GT(width, 120 * 0.6);
  // Every text line sits at the bottom of the rectangle: its baseline one descent above B.
  EXPECT_EQ(texts[1].y, 210 - metrics.height() + metrics.ascent());
}

TEST(Painter, Ean13WithoutSecurityFillsTheWidth) {
  TEan ean;
  ean.SetTransparent(true);
  Picture picture = PaintOnWhite(ean, 600, 300, Rect{100, 50, 500, 210});
  ASSERT_EQ(ean.PaintedPattern().size(), 400u);
  const QImage image = RenderPicture(picture);
  std::string row = RowBits(image, 60).substr(100, 400);
  row = row.substr(row.find('1'), row.rfind('1') - row.find('1') + 1);  // the symbol itself
  // Module widths 3 or 4: every run of bars or spaces is a multiple of them.
  std::size_t run = 1, longest = 0;
  for (std::size_t i = 1; i < row.size(); ++i) {
    if (row[i] == row[i - 1]) {
      ++run;
      continue;
    }
    longest = std::max(longest, run);
    run = 1;
  }
  EXPECT_LE(longest, 4u * 4) << row;
  EXPECT_GE(longest, 3u * 4) << row;
}

TEST(Painter, TooNarrowABoxDrawsTheRefusalMark) {
  TEan ean;
  std::vector<Record> records = Paint(ean, Rect{10, 10, 112, 90});  // 102 < 103 modules
  EXPECT_EQ(ean.LastPaintError(), erSmallPaintBox);
  auto marks = Only<record::HatchRect>(records);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].rect, (Rect{10, 10, 112, 90}));
  EXPECT_EQ(marks[0].color, (Color{255, 0, 0}));
  EXPECT_EQ(records.size(), 1u) << "nothing but the mark";
  // The hatch leaves the ground visible between its lines.
  Picture picture = PaintOnWhite(ean, 130, 100, Rect{10, 10, 112, 90});
  const QImage image = RenderPicture(picture);
  const int red = BlackIn(image, QRect(10, 10, 102, 80));
  EXPECT_GT(red, 102 * 80 / 10);
  EXPECT_LT(red, 102 * 80 / 2);
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(Painter, ARefusedValueKeepsItsCode) {
  TEan ean;
  ean.SetBarCode("12345A7890128");
  std::vector<Record> records = Paint(ean, Rect{10, 10, 410, 170});
  EXPECT_NE(ean.LastPaintError(), erOK);
  EXPECT_EQ(Only<record::HatchRect>(records).size(), 1u);
  EXPECT_TRUE(Bars(records).empty());
}

TEST(Painter, EmptyValueDrawsNothingAndFiresNothing) {
  TEan ean;
  ean.SetTypBarCode(bcMSIPlessey);  // its example is empty
  ASSERT_TRUE(ean.BarCode().empty());
  ean.SetPaintResult(erEmptyCode);
  int fired = 0;
  ean.OnPaint = [&](TCustomEAN&, const TBarcodeBox&, const std::string&) { ++fired; };
  EXPECT_TRUE(Paint(ean, Rect{10, 10, 410, 170}).empty());
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(ean.LastPaintError(), erEmptyCode);
}

TEST(Painter, OnPaintGetsTheBoxAndTheValue) {
  TEan ean;
  ean.SetAngle(90);
  TBarcodeBox seen;
  std::string value;
  ean.OnPaint = [&](TCustomEAN&, const TBarcodeBox& box, const std::string& v) {
    seen = box;
    value = v;
  };
  Paint(ean, Rect{20, 30, 180, 430});
  EXPECT_EQ(seen, (TBarcodeBox{20, 30, 180, 430}));
  EXPECT_EQ(value, "9771210107001");
}

TEST(Painter, BackgroundUnlessTransparent) {
  TEan ean;
  ean.SetBackgroundColor(0x00FF00);
  auto opaque = Bars(Paint(ean, Rect{10, 10, 410, 170}));
  ASSERT_FALSE(opaque.empty());
  EXPECT_EQ(opaque.front().color, (Color{0, 255, 0}));
  EXPECT_EQ(Bounds(opaque.front()), (Rect{10, 10, 410, 170}));
  ean.SetTransparent(true);
  auto clear = Bars(Paint(ean, Rect{10, 10, 410, 170}));
  EXPECT_EQ(clear.size() + 1, opaque.size());
  EXPECT_EQ(clear.front().color, (Color{0, 0, 0}));
  // The refusal mark is drawn all the same.
  ean.SetBarCode("1");
  EXPECT_EQ(Only<record::HatchRect>(Paint(ean, Rect{10, 10, 410, 170})).size(), 1u);
}

// Upright bars are recorded as rectangles, their corners in the order the turn gives them: the
// corners of each bar of the upright symbol turned about the centre of the (square) box.
TEST(Painter, BarsAreRectanglesWithTheTurnedCornersAtEveryQuarterTurn) {
  const Rect box{100, 100, 400, 400};
  const TBarcodePoint centre{250, 250};
  for (TTypBarCode type : {bcEan13, bcPostNet, bcITF, bcPDF417}) {
    TEan upright;
    upright.SetTypBarCode(type);
    upright.SetBackgroundColor(0x00FF00);
    const std::vector<Record> records = Paint(upright, box);
    ASSERT_EQ(upright.LastPaintError(), erOK) << type;
    const auto bars = Bars(records);
    ASSERT_GT(bars.size(), 10u) << type;
    for (int angle : {0, 90, 180, 270, -90}) {
      TEan turned;
      turned.SetTypBarCode(type);
      turned.SetBackgroundColor(0x00FF00);
      turned.SetAngle(angle);
      const std::vector<Record> turnedRecords = Paint(turned, box);
      EXPECT_TRUE(Only<record::Polygon>(turnedRecords).empty()) << type << " " << angle;
      const auto rects = Only<record::RectPolygon>(turnedRecords);
      ASSERT_EQ(rects.size(), bars.size()) << type << " " << angle;
      for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i].color, bars[i].color);
        for (size_t k = 0; k < 4; ++k) {
          const Point p = bars[i].points[k];
          const TBarcodePoint q = RotatePoint({p.x, p.y}, centre, angle);
          EXPECT_EQ(rects[i].corners[k],
                    (Point{static_cast<int32_t>(q.X), static_cast<int32_t>(q.Y)}))
              << type << " " << angle << " bar " << i << " corner " << k;
        }
      }
    }
  }
}

TEST(Painter, QuarterTurnIsTheUprightSymbolTurnedCounterClockwise) {
  TEan upright;
  upright.SetSecurity(true);
  const QImage a = RenderPicture(PaintOnWhite(upright, 500, 500, Rect{50, 170, 450, 330}));
  TEan turned;
  turned.SetSecurity(true);
  turned.SetAngle(90);
  const QImage b = RenderPicture(PaintOnWhite(turned, 500, 500, Rect{170, 50, 330, 450}));
  // Turning counter-clockwise about (250, 250): (x, y) goes to (y, 500 - x), pixel for pixel.
  int differ = 0, ink = 0;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 500; ++x) {
      const bool pa = qGray(a.pixel(x, y)) < 128;
      const bool pb = qGray(b.pixel(y, 499 - x)) < 128;
      ink += pa;
      differ += pa != pb;
    }
  EXPECT_GT(ink, 10000);
  // Bars agree exactly; glyphs drawn at an angle may differ in a few dots of hinting.
  EXPECT_LT(differ, ink / 50);
  // The text is on the right-hand side: the digits lie right of the bars' lower ends.
  EXPECT_GT(BlackIn(b, QRect(300, 60, 30, 380)), 0);
  EXPECT_EQ(ColumnBits(a, 74 + 1).substr(170, 160).find('0'), std::string::npos)
      << "guard bars run through the text zone";
}

TEST(Painter, StartStopLinesOffMakesTheGuardBarsAsShortAsTheOthers) {
  TEan ean;
  ean.SetSecurity(true);
  ean.SetTransparent(true);
  auto with = Bars(Paint(ean, Rect{0, 0, 400, 160}));
  ean.SetStartStopLines(false);
  auto without = Bars(Paint(ean, Rect{0, 0, 400, 160}));
  ASSERT_EQ(with.size(), without.size());
  EXPECT_EQ(Bounds(with.front()).bottom, 160);
  EXPECT_LT(Bounds(without.front()).bottom, 160);
  EXPECT_EQ(Bounds(without.front()).bottom, Bounds(without[3]).bottom);
}

TEST(Painter, ShowLabelsOffDrawsNoTextAndBarsReachTheBottom) {
  TEan ean;
  ean.SetSecurity(true);
  ean.SetTransparent(true);
  ean.SetShowLabels(false);
  std::vector<Record> records = Paint(ean, Rect{0, 0, 400, 160});
  EXPECT_TRUE(Only<record::Text>(records).empty());
  auto bars = Bars(records);
  EXPECT_EQ(Bounds(bars.front()).left, 0) << "no text room in front";
  for (const auto& bar : bars)
    EXPECT_EQ(Bounds(bar).bottom, 160);
  // UPC guard bars still stop half a text height above the bottom.
  ean.SetTypBarCode(bcUPCA);
  auto upc = Bars(Paint(ean, Rect{0, 0, 400, 160}));
  EXPECT_LT(Bounds(upc.front()).bottom, 160);
  int reaching = 0;
  for (const auto& bar : upc)
    reaching += Bounds(bar).bottom == 160;
  EXPECT_GT(reaching, 10);
  EXPECT_LT(reaching, static_cast<int>(upc.size()));
}

TEST(Painter, PostNetHasFullAndHalfBarsAndNoText) {
  TEan ean;
  ean.SetTypBarCode(bcPostNet);
  ean.SetTransparent(true);
  std::vector<Record> records = Paint(ean, Rect{0, 0, 500, 100});
  EXPECT_EQ(ean.LastPaintError(), erOK);
  EXPECT_TRUE(Only<record::Text>(records).empty());
  int full = 0, half = 0;
  for (const auto& bar : Bars(records)) {
    const Rect r = Bounds(bar);
    EXPECT_EQ(r.bottom, 100);
    full += r.top == 0;
    half += r.top == 50;
  }
  EXPECT_GT(full, 2);
  EXPECT_GT(half, 2);
  EXPECT_EQ(full + half, static_cast<int>(Bars(records).size()));
}

TEST(Painter, ItfHasBearerBarsOfTwiceTheNarrowBar) {
  TEan ean;
  ean.SetTypBarCode(bcITF);  // "0977121010700", completed to 14 digits
  ean.SetSecurity(true);
  ean.SetTransparent(true);
  std::vector<Record> records = Paint(ean, Rect{0, 0, 500, 160});
  auto polygons = Bars(records);
  ASSERT_GE(polygons.size(), 3u);
  const Rect first = Bounds(polygons.front());
  const int narrow = first.right - first.left;
  const Rect top = Bounds(polygons[polygons.size() - 2]);
  const Rect bottom = Bounds(polygons.back());
  const int n = static_cast<int>(ean.PaintedPattern().size()) + 1;
  EXPECT_EQ(top, (Rect{0, 0, n - 1, 2 * narrow}));
  const Rect last = Bounds(polygons[polygons.size() - 3]);
  EXPECT_EQ(bottom, (Rect{0, last.bottom - 2 * narrow, n - 1, last.bottom}));
  EXPECT_LT(last.bottom, 160) << "above the text";
}

TEST(Painter, ATopCaptionMovesTheBarsDown) {
  TEan ean;
  ean.SetTransparent(true);
  ean.SetSecurity(true);
  auto plain = Bars(Paint(ean, Rect{0, 0, 400, 200}));
  TBarcodeCaption caption = ean.Caption();
  caption.Text = "ABC";
  ean.SetCaption(caption);
  std::vector<Record> records = Paint(ean, Rect{0, 0, 400, 200});
  auto bars = Bars(records);
  auto texts = Only<record::Text>(records);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front().text, u"ABC");
  const int height = texts.front().font.height;
  const int line = static_cast<int>(RoundHalfEven(height * 1.2));
  EXPECT_EQ(Bounds(bars.front()).top, Bounds(plain.front()).top + line + 1);
  // AutoSize fits the caption into nine tenths of the symbol's 309 columns.
  QFontMetrics metrics(ToQtFont(texts.front().font));
  const int width = metrics.horizontalAdvance(QStringLiteral("ABC"));
  // Hinted glyphs do not scale exactly with the size, hence the tolerance.
  EXPECT_LE(width, 309 * 0.9 * 1.05);
  EXPECT_GT(width, 309 * 0.9 * 0.85);
  // A bottom caption lifts the bottom of the bars instead.
  TBarcodeCaption below = ean.CaptionBottom();
  below.Text = "XYZ";
  ean.SetCaptionBottom(below);
  auto both = Bars(Paint(ean, Rect{0, 0, 400, 200}));
  EXPECT_LT(Bounds(both.front()).bottom, Bounds(bars.front()).bottom);
}

// Captions and the text line each go in their own font, measured in it: switching fonts back and
// forth between them keeps every run's font and its place.
TEST(Painter, CaptionsAndTheTextLineAreEachMeasuredInTheirOwnFont) {
  TEan ean;
  ean.SetTransparent(true);
  ean.SetSecurity(true);
  ean.SetFontAutoSize(false);
  ean.SetFont({.Name = "DejaVu Sans", .Size = 11, .Charset = 204});
  TBarcodeCaption top = ean.Caption();
  top.Text = "TOP";
  top.AutoSize = false;
  top.Alignment = taRightJustify;
  top.Font = {.Name = "DejaVu Serif", .Size = 20, .Bold = true, .Charset = 204};
  ean.SetCaption(top);
  TBarcodeCaption bottom = ean.CaptionBottom();
  bottom.Text = "BOTTOM";
  bottom.AutoSize = false;
  bottom.Alignment = taCenter;
  bottom.Font = {.Name = "DejaVu Sans Mono", .Size = 14, .Charset = 204};
  ean.SetCaptionBottom(bottom);
  const std::vector<Record> records = Paint(ean, Rect{0, 0, 400, 300});
  ASSERT_EQ(ean.LastPaintError(), erOK);
  const auto texts = Only<record::Text>(records);
  ASSERT_EQ(texts.size(), 5u);
  auto metrics = [](const record::Text& t) { return QFontMetrics(ToQtFont(t.font)); };
  auto advance = [&](const record::Text& t) {
    return metrics(t).horizontalAdvance(QString::fromStdU16String(t.text));
  };
  const int m = static_cast<int>(ean.PaintedPattern().size());
  // The top caption, right-aligned over the symbol, its cell at the top.
  EXPECT_EQ(texts[0].text, u"TOP");
  EXPECT_EQ(texts[0].font.face, "DejaVu Serif");
  EXPECT_EQ(texts[0].font.height, 27);
  EXPECT_EQ(texts[0].x, m - advance(texts[0]));
  EXPECT_EQ(texts[0].y, metrics(texts[0]).ascent());
  // The bottom caption, centred, its line of 1.2 em at the bottom.
  EXPECT_EQ(texts[1].text, u"BOTTOM");
  EXPECT_EQ(texts[1].font.face, "DejaVu Sans Mono");
  const int bottomLine = static_cast<int>(RoundHalfEven(texts[1].font.height * 1.2));
  EXPECT_EQ(texts[1].x, (m - advance(texts[1])) / 2);
  EXPECT_EQ(texts[1].y, 300 - bottomLine + metrics(texts[1]).ascent());
  // The text line in the component's font, just above the bottom caption.
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(texts[i].font.face, "DejaVu Sans") << i;
    EXPECT_EQ(texts[i].font.height, 15) << i;
    EXPECT_EQ(texts[i].y,
              300 - bottomLine - 1 - metrics(texts[i]).height() + metrics(texts[i]).ascent())
        << i;
  }
  EXPECT_EQ(texts[3].x, 36 + (120 - advance(texts[3])) / 2);
}

TEST(Painter, LabelMaskReplacesTheDigitsItNames) {
  TEan ean;
  ean.SetLabelMask("_A__________B");
  auto texts = Only<record::Text>(Paint(ean, Rect{0, 0, 400, 160}));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].text, u"A71210");
  EXPECT_EQ(texts[2].text, u"10700B");
}

TEST(Painter, UpcEPrintsItsOuterDigitsSmaller) {
  TEan ean;
  ean.SetTypBarCode(bcUPCE0);
  auto texts = Only<record::Text>(Paint(ean, Rect{0, 0, 400, 160}));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text.size(), 6u);
  EXPECT_EQ(texts[1].text.size(), 1u);
  EXPECT_EQ(texts[2].text.size(), 1u);
  EXPECT_LT(texts[1].font.height, texts[0].font.height);
}

TEST(Painter, HorizontalLinesAreNotTurned) {
  TEan ean;
  ean.SetAngle(90);
  ean.SetHorzLines({.Color = 0x0000FF, .Width = 2, .LinesCount = 3});
  auto lines = Only<record::Line>(Paint(ean, Rect{100, 0, 260, 400}));
  ASSERT_EQ(lines.size(), 3u);
  // The fitted rectangle is (-20, 120) - (380, 280): steps of 40, lines across its width.
  EXPECT_EQ(lines[0].from, (Point{-20, 160}));
  EXPECT_EQ(lines[0].to, (Point{380, 160}));
  EXPECT_EQ(lines[2].from.y, 240);
  EXPECT_EQ(lines[0].pen.color, (Color{255, 0, 0}));
  EXPECT_EQ(lines[0].pen.width, 2);
}

TEST(Painter, TextRunsCarryTheAngleAndTheFontInDots) {
  TEan ean;
  ean.SetAngle(270);
  ean.SetFontAutoSize(false);
  ean.SetFont({.Name = "DejaVu Sans", .Size = 12, .Bold = true, .Charset = 204});
  auto texts = Only<record::Text>(Paint(ean, Rect{100, 0, 260, 400}));
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].angle, 270);
  EXPECT_EQ(texts[0].font.height, 16);  // 12 points at 96 per inch
  EXPECT_TRUE(texts[0].font.bold);
  EXPECT_EQ(texts[0].font.face, "DejaVu Sans");
  EXPECT_EQ(texts[0].font.charSet, 204);
}

TEST(Painter, AHugeBoxIsRefusedBeforeAnythingIsBuilt) {
  TEan ean;
  Canvas canvas(100, 100);
  EXPECT_THROW(PaintToCanvas(ean, canvas, Rect{-2000000000, 0, 2000000000, 100}), Failure);
}

}  // namespace
}  // namespace corvantile
