// The one-bit reductions against their per-pixel definitions, across row widths that end inside
// and on the groups the reducer packs at once; and the direct one-bit renderer against rendering
// in RGB32 and reducing, for every kind of record at the edges of what it draws itself and for
// pictures mixing them at random.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLibraryInfo>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Failure.h"
#include "core/graphics/Render.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/LabelPicture.h"
#include "core/label/Text.h"

namespace corvantile {
namespace {

// These rasters are checked against each other here; a build that logs rasters for comparing
// renderers (CORVANTILE_RASTER_LOG) logs the rest of the suite only.
class OneBit : public ::testing::Test {
 protected:
  // The value is copied into a string before unsetenv, because the pointer from getenv need not
  // stay valid once the environment changes.
  void SetUp() override {
    if (const char* path = std::getenv("CORVANTILE_RASTER_LOG")) logPath_ = path;
    unsetenv("CORVANTILE_RASTER_LOG");
  }
  // Puts the variable back for the tests that follow in the same process. A variable that was not
  // set stays unset.
  void TearDown() override {
    if (logPath_) setenv("CORVANTILE_RASTER_LOG", logPath_->c_str(), 1);
  }

 private:
  // Empty means the variable was not set, which differs from set to an empty string.
  std::optional<std::string> logPath_;
};

// Every dot as the definition says, and the bits past the width clear.
void ExpectBits(const MonoBitmap& bits, const QImage& image, bool (*black)(QRgb),
                const char* what) {
  // The sizes are asserted first, since the loops below take their bounds from the image and read
  // the bitmap at the same places. A failed ASSERT leaves only this helper; the calling test goes
  // on.
  ASSERT_EQ(bits.width(), image.width());
  ASSERT_EQ(bits.height(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(bits.black(x, y), black(image.pixel(x, y)))
          << what << " at " << x << ", " << y << " of " << image.width();
    // With a stride of 10 bytes, a width of 75 leaves the bits for x = 75 to 79 to check here. Set
    // bits there would spoil code that compares or copies whole bytes.
    for (int x = image.width(); x < static_cast<int>(bits.stride()) * 8; ++x)
      ASSERT_FALSE(bits.black(x, y)) << what << " padding at " << x << ", " << y;
  }
}

// One channel a single step below 255 is enough for black: 0xFFFFFFFE is black here, though it is
// nearer white.
bool ExactWhiteDefinition(QRgb px) {
  return !(qRed(px) == 255 && qGreen(px) == 255 && qBlue(px) == 255);
}
// The channels may sum to 765, and 383 is the first sum that counts as white: 128 + 128 + 127 =
// 383 is white, 128 + 127 + 127 = 382 is black.
bool NearestDefinition(QRgb px) {
  return qRed(px) + qGreen(px) + qBlue(px) < 383;
}

TEST_F(OneBit, ReductionsMatchTheirDefinitionsAtEveryWidth) {
  // White in runs (the common case), almost white, both sides of the nearest threshold, black,
  // and white with other alpha bytes, which neither reduction reads.
  const QRgb palette[] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFEFFFF, 0xFFFFFFFE, 0xFF80807F,
                          0xFF807F7F, 0xFF000000, 0x00FFFFFF, 0x7FFFFFFF, 0x00000000, 0xFFFF00FF};
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    // The widths lie on and beside multiples of 8, 16 and 32, so that a row ends with a full
    // group, one dot short of it or one dot into the next.
    for (int width : {1, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 100}) {
      QImage image(width, 5, format);
      // Seeding from the width gives each width its own pattern and the same one in each run, so a
      // failing dot can be looked at again.
      uint32_t seed = static_cast<uint32_t>(width) * 2654435761u;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < width; ++x) {
          // A linear congruential step; the unsigned product wraps modulo 2^32 by definition. The
          // pick below takes the upper half, because the low bits of such a generator repeat after
          // short periods.
          seed = seed * 1664525u + 1013904223u;
          // Row 0 all one colour, so that whole groups of one kind occur.
          const size_t pick = y == 0 ? static_cast<size_t>(width) : (seed >> 16);
          // The palette has 12 entries, so row 0 is black at width 7 (entry 7), white with a zero
          // alpha byte at width 8 (entry 8) and almost white at width 16 (entry 4).
          image.setPixel(x, y, palette[pick % std::size(palette)]);
        }
      ExpectBits(ReduceExactWhite(image), image, ExactWhiteDefinition, "exact white");
      ExpectBits(ReduceNearest(image), image, NearestDefinition, "nearest");
    }
  }
}

// Pixels of three bytes cannot be read as 32-bit words, so this covers input that is not in one of
// the two formats above. The width of 19 also ends three dots into a byte.
TEST_F(OneBit, OtherFormatsAreReducedFromTheirColours) {
  QImage image(19, 2, QImage::Format_RGB888);
  for (int x = 0; x < image.width(); ++x) {
    // 16 * 15 = 240 is still short of white; 17 * 15 = 255 is white, so only x = 17 and 18 stay
    // clear in the exact reduction.
    image.setPixel(x, 0, qRgb(std::min(255, x * 15), 255, 255));  // white at the end only
    // The sum is 375 + x, which reaches 383 at x = 8. The change of colour therefore falls on a
    // byte boundary.
    image.setPixel(x, 1, qRgb(120 + x, 128, 127));                // nearer white from x = 8 on
  }
  ExpectBits(ReduceExactWhite(image), image, ExactWhiteDefinition, "exact white");
  ExpectBits(ReduceNearest(image), image, NearestDefinition, "nearest");
}

// The first dot where two rasters differ, for the failure message.
std::string FirstDifference(const MonoBitmap& a, const MonoBitmap& b) {
  // Unequal sizes are reported before any row is read, because the loops use the width, height and
  // stride of a for both rasters. Whole bytes are compared first and dots are looked for only
  // after a byte differs. Bits past the width are not reported: ExpectBits checks those for the
  // reductions.
  if (a.width() != b.width() || a.height() != b.height())
    return "sizes " + std::to_string(a.width()) + " x " + std::to_string(a.height()) + " and " +
           std::to_string(b.width()) + " x " + std::to_string(b.height());
  for (int32_t y = 0; y < a.height(); ++y)
    for (size_t i = 0; i < a.stride(); ++i)
      if (a.row(y)[i] != b.row(y)[i])
        for (int32_t x = static_cast<int32_t>(i) * 8; x < a.width(); ++x)
          if (a.black(x, y) != b.black(x, y))
            return "dot " + std::to_string(x) + ", " + std::to_string(y) + ": direct " +
                   (a.black(x, y) ? "black" : "white");
  return "";
}

// Both one-bit renderers give the bits of the RGB32 picture reduced.
void ExpectSameBits(const Picture& picture, const std::string& what) {
  // One RGB32 rendering serves both reductions. The direct raster goes first in each comparison,
  // since FirstDifference words its message for its first argument.
  const QImage rgb = RenderPicture(picture);
  EXPECT_EQ(FirstDifference(RenderMonoExactWhite(picture), ReduceExactWhite(rgb)), "")
      << what << ", exact white";
  EXPECT_EQ(FirstDifference(RenderMonoNearest(picture), ReduceNearest(rgb)), "")
      << what << ", nearest";
}

// Rows that end inside a byte and inside the groups the reducer and the mirror work in.
constexpr int32_t kWidth = 75, kHeight = 41;

// The white fill is the first record, so that all others draw over a known ground. The width given
// here sets the raster only: records keep their coordinates, and those made for kWidth run over
// the edge of a narrower picture.
Picture OnWhite(std::vector<Record> records, int32_t width = kWidth, int32_t height = kHeight) {
  Picture picture(width, height);
  return picture.appended({record::FillRect{{0, 0, width, height}, kWhite}})
      .appended(std::move(records));
}

// Chosen to tell the two reductions apart. All three are black in the exact one. In the nearest
// one red is black (sum 255), while grey (383) and near white (764) are white.
constexpr Color kRed{255, 0, 0}, kGrey{128, 128, 127}, kNearWhite{254, 255, 255};

// Row 0 is black at x = 0, 1, 6, 7 and so on, and row 1 at x = 4, 5, 10, 11. The pattern repeats
// every six dots, out of step with bytes, and leans to one side, so a shifted or mirrored copy
// shows as a difference.
std::shared_ptr<const MonoBitmap> Checkers(int32_t width, int32_t height) {
  auto bitmap = std::make_shared<MonoBitmap>(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if ((x / 2 + y) % 3 == 0) bitmap->setBlack(x, y);
  return bitmap;
}

// The clip is the full test raster even when the run is drawn on a narrower picture. Callers that
// need another clip, font or colour change the returned record.
record::Text TextRun(std::u16string text, double x, double y, double angle = 0) {
  record::Text run;
  run.text = std::move(text);
  run.font = FontSpec{"Liberation Sans", 14};
  run.color = kBlack;
  run.x = x;
  run.y = y;
  run.angle = angle;
  run.clip = Rect{0, 0, kWidth, kHeight};
  return run;
}

// Replaces the whole font and keeps the position, angle, colour and clip that TextRun set.
record::Text Styled(record::Text run, FontSpec font) {
  run.font = std::move(font);
  return run;
}

TEST_F(OneBit, DirectRenderingGivesTheReducedBitsAtTheEdges) {
  // The null pen has width 1 as well, so a renderer that looked at the width alone would draw an
  // outline for it.
  const Pen thin{kBlack, 1, PenStyle::Solid}, none{kBlack, 1, PenStyle::Null};
  const Brush clear{kWhite, BrushStyle::Clear};
  // A span from -extreme to extreme is 4294967294 dots, more than int32_t can hold, so subtracting
  // such corners in 32 bits would overflow. The span from -far to far still fits and tries large
  // but ordinary distances.
  const int32_t far = 1 << 20, extreme = 2147483647;
  record::Text clipped = TextRun(u"Clip", 10, 30);
  clipped.clip = Rect{30, 40, 14, 22};  // corners reversed
  // The records of a case form one picture and are drawn in order, so later ones may cover earlier
  // ones. The text in what goes into failure messages, and one case is also looked up by it below.
  const struct {
    const char* what;
    std::vector<Record> records;
  } cases[] = {
      {"fills, corners reversed, clipped and empty",
       {record::FillRect{{30, 20, 10, 5}, kBlack}, record::FillRect{{-5, -5, 3, 50}, kBlack},
        record::FillRect{{60, 30, 100, 100}, kBlack}, record::FillRect{{20, 10, 20, 30}, kBlack},
        record::FillRect{{12, 8, 14, 12}, kWhite}}},
      {"fills far out",
       {record::FillRect{{-far, 10, far, 12}, kBlack},
        record::FillRect{{-extreme, -extreme, extreme, 4}, kBlack},
        record::FillRect{{5, 30, extreme, extreme}, kBlack},
        record::FillRect{{-60000, 14, 60000, 16}, kBlack},
        record::Rectangle{{-60000, 18, 60000, 60000}, Pen{kBlack, 5}, clear},
        record::Polygon{{{-60000, 24}, {-60000, 25}, {60, 25}, {60, 24}}, kBlack},
        record::Bitmap{{-60000, 30, 20, 33}, Checkers(60020, 3)}}},
      {"fills of other colours",
       {record::FillRect{{2, 2, 30, 30}, kRed}, record::FillRect{{10, 10, 40, 20}, kGrey},
        record::FillRect{{20, 5, 50, 35}, kNearWhite}}},
      {"outlines of every pen up to wide ones",
       {record::Rectangle{{2, 2, 12, 9}, Pen{kBlack, 0, PenStyle::Solid}, clear},
        record::Rectangle{{16, 2, 26, 12}, Pen{kBlack, 2, PenStyle::Solid}, clear},
        record::Rectangle{{30, 3, 41, 14}, Pen{kBlack, 3, PenStyle::Solid}, clear},
        record::Rectangle{{46, 4, 60, 18}, Pen{kBlack, 6, PenStyle::Solid}, clear},
        record::Rectangle{{6, 22, 9, 25}, Pen{kBlack, 7, PenStyle::Solid}, clear},
        record::Rectangle{{20, 24, 40, 36}, Pen{kBlack, -3, PenStyle::Solid}, clear},
        record::Rectangle{{50, 24, 60, 30}, Pen{kBlack, 80, PenStyle::Solid}, clear}}},
      {"outlines of one dot across",
       {record::Rectangle{{5, 5, 6, 20}, thin, clear},
        record::Rectangle{{8, 30, 30, 31}, thin, clear},
        record::Rectangle{{50, 30, 51, 31}, thin, clear},
        record::Rectangle{{10, 5, 30, 6}, Pen{kBlack, 5}, clear},
        record::Rectangle{{40, 20, 41, 21}, Pen{kBlack, 3}, clear}}},
      {"outlines the raster clips",
       {record::Rectangle{{-4, 3, 20, 15}, thin, clear},
        record::Rectangle{{60, 30, 80, 50}, thin, clear},
        record::Rectangle{{-6, -6, 10, 10}, Pen{kBlack, 4}, clear},
        record::Rectangle{{0, 0, kWidth, kHeight}, thin, clear},
        record::Rectangle{{30, -far, 40, far}, Pen{kBlack, 3}, clear}}},
      {"rectangles filled, with and without outline",
       {record::Rectangle{{4, 4, 30, 30}, thin, Brush{kBlack, BrushStyle::Solid}},
        record::Rectangle{{8, 8, 20, 20}, Pen{kBlack, 3}, Brush{kWhite, BrushStyle::Solid}},
        record::Rectangle{{34, 4, 60, 30}, none, Brush{kGrey, BrushStyle::Solid}},
        record::Rectangle{{40, 10, 40, 30}, thin, Brush{kBlack, BrushStyle::Solid}},
        record::Rectangle{{44, 12, 56, 24}, Pen{kRed, 2}, Brush{kNearWhite, BrushStyle::Solid}}}},
      {"thin lines",
       {record::Line{{3, 3}, {40, 3}, thin}, record::Line{{40, 6}, {3, 6}, thin},
        record::Line{{5, 10}, {5, 38}, thin}, record::Line{{8, 38}, {8, 10}, thin},
        record::Line{{12, 12}, {12, 12}, thin}, record::Line{{20, 12}, {30, 20}, thin},
        record::Line{{-5, 25}, {80, 25}, thin}, record::Line{{0, 30}, {kWidth, 30}, thin},
        record::Line{{kWidth - 2, -3}, {kWidth - 2, 50}, thin},
        record::Line{{kWidth - 1, 0}, {kWidth - 1, kHeight}, thin},
        record::Line{{50, 35}, {60, 35}, Pen{kBlack, 0, PenStyle::Solid}},
        record::Line{{50, 37}, {60, 37}, none}}},
      {"wide lines",
       {record::Line{{5, 5}, {40, 5}, Pen{kBlack, 3}},
        record::Line{{10, 10}, {10, 35}, Pen{kBlack, 4}},
        record::Line{{20, 15}, {60, 35}, Pen{kGrey, 5}},
        record::Line{{50, 8}, {50, 8}, Pen{kBlack, 6}}}},
      {"polygons that are rectangles, in every corner order",
       {record::Polygon{{{2, 2}, {10, 2}, {10, 12}, {2, 12}}, kBlack},
        record::Polygon{{{14, 12}, {22, 12}, {22, 2}, {14, 2}}, kBlack},
        record::Polygon{{{34, 2}, {26, 2}, {26, 12}, {34, 12}}, kBlack},
        record::Polygon{{{38, 2}, {38, 12}, {46, 12}, {46, 2}}, kBlack},
        record::Polygon{{{50, 12}, {50, 2}, {58, 2}, {58, 12}}, kBlack},
        record::Polygon{{{5, 20}, {5, 20}, {30, 20}, {30, 20}}, kBlack},
        record::Polygon{{{-9, 30}, {90, 30}, {90, 50}, {-9, 50}}, kBlack},
        record::Polygon{{{40, 16}, {-far, 16}, {-far, 18}, {40, 18}}, kBlack},
        record::Polygon{{{60, 16}, {66, 16}, {66, 26}, {60, 26}}, kWhite},
        record::Polygon{{{62, 18}, {70, 18}, {70, 28}, {62, 28}}, kRed}}},
      {"rectangle polygons, in every corner order, clipped and far out",
       {record::RectPolygon{{{{2, 2}, {10, 2}, {10, 12}, {2, 12}}}, kBlack},
        record::RectPolygon{{{{14, 12}, {14, 2}, {22, 2}, {22, 12}}}, kBlack},
        record::RectPolygon{{{{34, 12}, {26, 12}, {26, 2}, {34, 2}}}, kRed},
        record::RectPolygon{{{{5, 20}, {5, 20}, {30, 20}, {30, 20}}}, kBlack},
        record::RectPolygon{{{{-9, 30}, {90, 30}, {90, 50}, {-9, 50}}}, kBlack},
        record::RectPolygon{{{{40, 16}, {-60000, 16}, {-60000, 18}, {40, 18}}}, kBlack},
        record::RectPolygon{{{{44, 20}, {-far, 20}, {-far, 22}, {44, 22}}}, kBlack},
        record::RectPolygon{{{{-extreme, 24}, {extreme, 24}, {extreme, 26}, {-extreme, 26}}},
                            kBlack},
        record::RectPolygon{{{{60, 16}, {66, 16}, {66, 26}, {60, 26}}}, kWhite}}},
      {"polygons that are not rectangles",
       {record::Polygon{{{2, 2}, {20, 20}, {20, 2}, {2, 20}}, kBlack},
        record::Polygon{{{30, 2}, {50, 5}, {40, 25}}, kBlack},
        record::Polygon{{{52, 2}, {60, 2}, {60, 10}, {52, 10}, {52, 2}}, kBlack},
        record::Polygon{{{5, 30}, {20, 30}}, kBlack},
        record::Polygon{{{30, 30}, {40, 30}, {40, 38}, {31, 38}}, kBlack}}},
      {"bitmaps placed and stretched",
       {record::Bitmap{{3, 3, 20, 14}, Checkers(17, 11)},
        record::Bitmap{{40, 14, 23, 3}, Checkers(17, 11)},
        record::Bitmap{{-5, 20, 12, 31}, Checkers(17, 11)},
        record::Bitmap{{60, 30, 77, 41}, Checkers(17, 11)},
        record::Bitmap{{45, 20, 70, 38}, Checkers(17, 11)},
        record::Bitmap{{5, 33, 22, 44}, nullptr},
        record::Bitmap{{30, 30, 31, 31}, Checkers(1, 1)}}},
      {"flat ellipses, which pass their rectangles",
       {record::Ellipse{{35, 19, 61, 15}, thin, clear},
        record::Ellipse{{32, 36, 62, 40}, none, Brush{kBlack, BrushStyle::Solid}},
        record::Ellipse{{4, 2, 8, 32}, thin, clear}}},
      {"ellipses and hatching",
       {record::Ellipse{{3, 3, 30, 25}, thin, Brush{kBlack, BrushStyle::Solid}},
        record::Ellipse{{20, 10, 60, 38}, Pen{kBlack, 4}, clear},
        record::Ellipse{{50, 2, 50, 20}, thin, clear},

        record::HatchRect{{10, 5, 70, 35}, kBlack, record::HatchStyle::DiagCross},
        record::HatchRect{{0, 0, 5, 5}, kRed, record::HatchStyle::DiagCross}}},
      {"text turned, styled, clipped and out of the fonts",
       {TextRun(u"Abg 123", 2, 14), TextRun(u"Turned", 40, 38, 90), TextRun(u"Down", 70, 4, 180),
        TextRun(u"Up", 4, 20, 270), TextRun(u"Slant", 20, 38, 30),
        Styled(TextRun(u"Under", 30.4, 12.6), FontSpec{"DejaVu Serif", 11, true, true, true, true}),
        Styled(TextRun(u"Ж€ wide", 10, 27), FontSpec{"Liberation Mono", 9}), clipped,
        TextRun(u"\u4E2D\u0627\u05D0\u0301", 44, 24), TextRun(u"", 5, 5),
        TextRun(u"a\tb\nc  ", 20, 10)}},
      {"text of the smallest sizes and of stacked marks",
       {Styled(TextRun(u"i", 52.4, 19), FontSpec{"NoSuchFace", -2, true}),
        Styled(TextRun(u"i", 7.9, 6, 180), FontSpec{"URW Gothic", 2, true}),
        Styled(TextRun(u"a\u0301\u0302\u0303", 5.8, 48, 90), FontSpec{"Nimbus Roman", 87})}},
      {"text in colours",
       {Styled(TextRun(u"Red", 2, 14), FontSpec{"Liberation Serif", 15}), TextRun(u"Grey", 30, 30),
        TextRun(u"White", 8, 36)}},
      {"direct records over and under text, in other colours",
       {record::FillRect{{0, 0, 36, 20}, kBlack}, TextRun(u"Over", 2, 14),
        record::FillRect{{10, 2, 14, 38}, kGrey}, record::FillRect{{16, 2, 18, 38}, kBlack},
        record::Bitmap{{20, 5, 37, 16}, Checkers(17, 11)}, TextRun(u"Again", 14, 30),
        record::Rectangle{{1, 1, 71, 39}, Pen{kRed, 2}, Brush{kNearWhite, BrushStyle::Solid}},
        TextRun(u"Last", 30, 20), record::Line{{0, 22}, {kWidth, 22}, thin}}},
  };
  for (const auto& c : cases) {
    // A copy, because the cases are const and the colours of text runs may be changed.
    std::vector<Record> records = c.records;
    // The text cases vary the colour of their runs in turn.
    const Color colours[] = {kBlack, kRed, kGrey, kWhite, kNearWhite};
    size_t n = 0;
    // The case is found by its exact text: if it were renamed here or in the table only, its runs
    // would all stay black. Only text runs advance n, so other records added to the case would not
    // shift the colours.
    for (Record& r : records)
      if (auto* run = std::get_if<record::Text>(&r);
          run && std::string(c.what) == "text in colours")
        run->color = colours[n++ % std::size(colours)];
    // 75 dots end three bits into a byte, while 64 fill eight bytes exactly. Records that reach
    // past x = 64 are also cut by the narrower raster.
    for (int32_t width : {kWidth, 64}) {
      const std::string what = std::string(c.what) + " at width " + std::to_string(width);
      ExpectSameBits(OnWhite(records, width), what);
      // Without the white fill, dots that no record covers show the ground the renderers start
      // from, and this must agree as well.
      ExpectSameBits(Picture(width, kHeight).appended(records), what + " on nothing");
    }
  }
}

// Any record kind, with corners around and beyond the raster's edges.
Record RandomRecord(std::mt19937& random) {
  // Both ends are included. The generator is taken by reference, so each draw moves the caller's
  // sequence on, and adding or removing a draw changes all the records that follow.
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // Repeats act as weights: black comes up three times in eight, white twice and each other colour
  // once.
  const Color colours[] = {kBlack, kBlack, kBlack, kWhite, kWhite, kRed, kGrey, kNearWhite};
  const auto colour = [&] { return colours[pick(0, std::size(colours) - 1)]; };
  // For x this gives -8 to 83 on a raster of 75 dots, so corners fall on both sides of each edge.
  const auto coordinate = [&](int side) { return pick(-8, side + 8); };
  // The extents may be zero or negative, which gives empty rectangles and reversed corners as well
  // as ordinary ones.
  const auto rect = [&] {
    const int32_t left = coordinate(kWidth), top = coordinate(kHeight);
    return Rect{left, top, left + pick(-6, 30), top + pick(-6, 20)};
  };
  // One pen in four is 2 to 9 wide; the rest take -1, 0 or 1. Braced initialisers are evaluated
  // from left to right, so the order of the draws is fixed here.
  const auto pen = [&] {
    return Pen{colour(), pick(0, 3) == 0 ? pick(2, 9) : pick(-1, 1),
               pick(0, 7) == 0 ? PenStyle::Null : PenStyle::Solid};
  };
  const auto brush = [&] {
    return Brush{colour(), pick(0, 1) == 0 ? BrushStyle::Solid : BrushStyle::Clear};
  };
  // Kinds with two labels come up twice as often. A new kind needs a higher upper bound in this
  // pick as well as its own label, or the default case loses its share.
  switch (pick(0, 9)) {
    case 0:
      return record::FillRect{rect(), colour()};
    case 1:
    case 2:
      return record::Rectangle{rect(), pen(), brush()};
    case 3: {
      // Half the lines run level and half upright, in either direction, and a length of 0 puts
      // both ends on one point. One line in six then gets a free end instead, which mostly makes
      // it slant.
      const Point from{coordinate(kWidth), coordinate(kHeight)};
      const int32_t length = pick(-30, 30);
      Point to = pick(0, 1) == 0 ? Point{from.x + length, from.y} : Point{from.x, from.y + length};
      if (pick(0, 5) == 0) to = Point{coordinate(kWidth), coordinate(kHeight)};
      return record::Line{from, to, pen()};
    }
    case 4:
    case 5: {
      // Four starting corners in two directions make the eight orders in which a rectangle can be
      // walked round.
      const Rect r = rect();
      std::vector<Point> corners{
          {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
      std::rotate(corners.begin(), corners.begin() + pick(0, 3), corners.end());
      if (pick(0, 1) == 0) std::reverse(corners.begin(), corners.end());
      // This comes before the shift below, so a RectPolygon is given the corners of a true
      // rectangle.
      if (pick(0, 1) == 0)
        return record::RectPolygon{{corners[0], corners[1], corners[2], corners[3]}, colour()};
      // One polygon in six has one corner moved sideways by up to three dots. The result is nearly
      // a rectangle and must not be drawn as one; a move of 0 leaves it whole.
      if (pick(0, 5) == 0) corners[static_cast<size_t>(pick(0, 3))].x += pick(-3, 3);
      return record::Polygon{std::move(corners), colour()};
    }
    case 6: {
      const int32_t width = pick(1, 20), height = pick(1, 12);
      const int32_t left = coordinate(kWidth), top = coordinate(kHeight);
      // Three bitmaps in four get a target of their own size, one dot for each dot. The others are
      // scaled, and their target may be empty or turned over.
      const bool stretched = pick(0, 3) == 0;
      const int32_t right = left + (stretched ? pick(-20, 30) : width);
      const int32_t bottom = top + (stretched ? pick(-12, 20) : height);
      // Swapping the two corners reverses both directions at once, so half the bitmaps are placed
      // the other way round.
      return pick(0, 1) == 0 ? record::Bitmap{{left, top, right, bottom}, Checkers(width, height)}
                             : record::Bitmap{{right, bottom, left, top}, Checkers(width, height)};
    }
    case 7:
      return record::Ellipse{rect(), pen(), brush()};
    case 8:
      return record::HatchRect{rect(), colour(), record::HatchStyle::DiagCross};
    default: {
      const char16_t* texts[] = {u"Abc", u"42", u"Жёлтый", u"Wg|", u"i"};
      const int angles[] = {0, 0, 0, 90, 180, 270, 45};
      // The tenths added to x put runs between whole dots. Three of the seven angles are 0, and 45
      // is the only one that is not a multiple of 90.
      record::Text run = TextRun(texts[pick(0, 4)], coordinate(kWidth) + pick(0, 9) / 10.0,
                                 coordinate(kHeight), angles[pick(0, 6)]);
      run.font = FontSpec{pick(0, 1) == 0 ? "Liberation Sans" : "DejaVu Serif",
                          pick(6, 24),
                          pick(0, 2) == 0,
                          pick(0, 3) == 0,
                          pick(0, 5) == 0,
                          pick(0, 5) == 0};
      run.color = colour();
      // One run in three gets a clip of its own, which may be reversed, empty or wholly outside
      // the picture. The others keep the full raster from TextRun.
      if (pick(0, 2) == 0) run.clip = rect();
      return run;
    }
  }
}

TEST_F(OneBit, DirectRenderingGivesTheReducedBitsForMixedPictures) {
  // The fixed seed makes the pictures the same in each run of one build, so the number in a
  // failure message is enough to find the picture again.
  std::mt19937 random(20260321);
  for (int picture = 0; picture < 1500; ++picture) {
    std::vector<Record> records;
    const int count = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < count; ++i)
      records.push_back(RandomRecord(random));
    // Taken in turn: 75 ends three dots into a byte, 64 on a byte boundary and 33 one dot into a
    // byte.
    const int32_t widths[] = {kWidth, 64, 33};
    ExpectSameBits(OnWhite(records, widths[picture % 3]),
                   "mixed picture " + std::to_string(picture));
    // EXPECT lets the test go on, so without this one fault could repeat its message for hundreds
    // of pictures.
    if (HasFailure()) return;
  }
}

// Stretched and shrunk bitmaps wholly inside the raster are set from Qt's dots for the bitmap
// and the target's size, made once: at every ratio, corner and offset, over black and under
// colours Qt must draw, and again from what was kept, the bits are those Qt draws there.
TEST_F(OneBit, ScaledBitmapsGiveQtsDots) {
  std::mt19937 random(20261231);
  const auto noise = [&](int32_t width, int32_t height) {
    auto bitmap = std::make_shared<MonoBitmap>(width, height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (random() % 3 == 0) bitmap->setBlack(x, y);
    return std::shared_ptr<const MonoBitmap>(std::move(bitmap));
  };
  constexpr int32_t kW = 301, kH = 203;
  const struct {
    int32_t width, height;  // the bitmap's
    int32_t across, down;   // the target's
  } sizes[] = {{1, 1, 7, 3},       {3, 2, 1, 1},       {17, 11, 23, 13}, {17, 11, 16, 10},
               {64, 48, 320, 104}, {64, 48, 20, 15},   {5, 40, 33, 7},   {40, 5, 7, 33},
               {9, 9, 301, 203},   {100, 3, 299, 200}, {7, 13, 14, 39},  {13, 7, 12, 8}};
  for (const auto& size : sizes) {
    const std::shared_ptr<const MonoBitmap> bitmap = noise(size.width, size.height);
    for (const Point at : {Point{0, 0}, Point{1, 3}, Point{kW - size.across, kH - size.down},
                           Point{(kW - size.across) / 2, (kH - size.down) / 3}}) {
      const Rect target{at.x, at.y, at.x + size.across, at.y + size.down};
      const Rect reversed{target.right, target.bottom, target.left, target.top};
      const std::string what = std::to_string(size.width) + " x " + std::to_string(size.height) +
                               " to " + std::to_string(size.across) + " x " +
                               std::to_string(size.down) + " at " + std::to_string(at.x) + ", " +
                               std::to_string(at.y);
      ExpectSameBits(
          OnWhite({record::FillRect{{0, 0, kW / 2, kH}, kBlack}, record::Bitmap{target, bitmap}},
                  kW, kH),
          what + " over black");
      // A grey fill makes Qt draw: the bitmap's dots also go into what it draws on.
      ExpectSameBits(
          OnWhite({record::FillRect{{0, kH / 2, kW, kH}, kGrey}, record::Bitmap{reversed, bitmap},
                   record::FillRect{{kW / 3, 0, kW / 3 + 9, kH}, kRed}},
                  kW, kH),
          what + ", corners reversed, among colours");
      if (HasFailure()) return;
    }
  }
  // Kept by bitmap, not by size: two bitmaps of one size into one target, one bitmap at two
  // sizes, each drawn again.
  const std::shared_ptr<const MonoBitmap> first = noise(17, 11), second = noise(17, 11);
  for (int round = 0; round < 2; ++round) {
    ExpectSameBits(OnWhite({record::Bitmap{{5, 5, 40, 30}, first}}, kW, kH), "the first");
    ExpectSameBits(OnWhite({record::Bitmap{{5, 5, 40, 30}, second}}, kW, kH), "the second");
    ExpectSameBits(OnWhite({record::Bitmap{{5, 5, 41, 30}, second}}, kW, kH), "wider");
    ExpectSameBits(OnWhite({record::Bitmap{{5, 5, 40, 31}, second}}, kW, kH), "taller");
  }
}

// Ellipses in black and white within their reach are painted from Qt's dots for the record,
// kept: outlines and fills of either colour over black and white, among colours Qt must draw,
// and each picture again from what was kept, give the bits Qt draws.
TEST_F(OneBit, KeptEllipsesGiveQtsDots) {
  constexpr int32_t kW = 160, kH = 120;
  const Pen pens[] = {
      {kBlack, 1}, {kBlack, 2}, {kWhite, 5}, {kBlack, 16}, {kBlack, 1, PenStyle::Null}};
  const Brush brushes[] = {
      {kWhite, BrushStyle::Clear}, {kWhite, BrushStyle::Solid}, {kBlack, BrushStyle::Solid}};
  const Rect rects[] = {
      {10, 10, 150, 110}, {30, 50, 131, 58}, {75, 5, 79, 115}, {-20, 60, 40, 140}};
  for (int round = 0; round < 2; ++round)
    for (const Pen& pen : pens)
      for (const Brush& brush : brushes)
        for (const Rect& rect : rects) {
          const std::string what = "pen " + std::to_string(pen.width) +
                                   (pen.color == kWhite ? " white" : " black") +
                                   (pen.style == PenStyle::Null ? " none" : "") + ", brush " +
                                   (brush.style == BrushStyle::Clear ? "clear"
                                    : brush.color == kWhite          ? "white"
                                                                     : "black") +
                                   ", rect " + std::to_string(rect.left) + ", " +
                                   std::to_string(rect.top) + ", round " + std::to_string(round);
          ExpectSameBits(OnWhite({record::FillRect{{0, 0, kW / 2, kH}, kBlack},
                                  record::Ellipse{rect, pen, brush}},
                                 kW, kH),
                         what + " over black and white");
          ExpectSameBits(OnWhite({record::FillRect{{0, kH / 2, kW, kH}, kGrey},
                                  record::FillRect{{0, 0, kW / 3, kH}, kBlack},
                                  record::Ellipse{rect, pen, brush},
                                  record::FillRect{{kW / 2, 0, kW / 2 + 7, kH}, kRed}},
                                 kW, kH),
                         what + " among colours");
          if (HasFailure()) return;
        }
}

// What a thread keeps (glyphs, run layouts, fonts, stretched bitmaps, ellipses) is its own:
// threads at once give the main thread's bits, twice each, and end with what they kept.
TEST_F(OneBit, ThreadsRenderAsTheMainThreadDoes) {
  std::vector<Record> records;
  records.emplace_back(TextRun(u"Склад №42 — LABEL", 2.25, 16));
  records.emplace_back(
      record::Ellipse{{40, 4, 72, 38}, Pen{kBlack, 2}, Brush{kWhite, BrushStyle::Clear}});
  records.emplace_back(record::Bitmap{{4, 22, 40, 39}, Checkers(17, 11)});
  const Picture picture = OnWhite(records);
  const MonoBitmap expected = RenderMonoExactWhite(picture);
  std::vector<std::string> differences(3);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < differences.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2 && differences[t].empty(); ++round)
        differences[t] = FirstDifference(RenderMonoExactWhite(picture), expected);
    });
  for (std::thread& thread : threads)
    thread.join();
  for (const std::string& difference : differences)
    EXPECT_EQ(difference, "");
  EXPECT_EQ(FirstDifference(RenderMonoExactWhite(picture), expected), "");
}

// Upright runs are set from glyphs Qt drew once: for every face, style and size that path
// takes, at origins that fall on every kind of fraction of a dot (negative ones and those just
// off a half included), clipped, partly off the raster, in white on black, with characters only
// another font has and with pairs a font may join, the bits are those Qt's own drawText gives.
TEST_F(OneBit, UprightRunsFromCachedGlyphsGiveQtsDots) {
  const char16_t* texts[] = {u"LABEL-2026-000042",
                             u"Мурманск, ул. Ленина 12",
                             u"office ffi fl",
                             u"Ա Ω ß @ № «»",
                             u"iiiiiiiiiiWWWWW",
                             u"$ 5,00 € ¢",
                             u"Склад №42 — 5 ₽ ‰ † • …",
                             u"‘a’ “b” „c“ ‹d› ‐‑‒–―\u2009\u202F℃ ™ ℓ"};
  const char* faces[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"};
  const double fractions[] = {0, 0.5, 0.49999, 0.015625, 0.984375, 0.3, -0.25, -0.75};
  std::mt19937 random(20261231);
  int cases = 0;
  for (const char* face : faces)
    for (int32_t height : {1, 5, 8, 11, 13, 16, 21, 33, 64, 65, 90})
      for (int style = 0; style < 4; ++style) {
        const char16_t* text = texts[static_cast<size_t>(cases) % std::size(texts)];
        const double fx = fractions[static_cast<size_t>(cases) % std::size(fractions)];
        const double fy = fractions[static_cast<size_t>(cases / 3) % std::size(fractions)];
        record::Text run = Styled(TextRun(text, -3 + fx, height + fy),
                                  FontSpec{face, height, (style & 1) != 0, (style & 2) != 0});
        std::vector<Record> records{run};
        // Clipped to a box, and starting off the raster's left edge.
        run.x = std::uniform_int_distribution<int>(-40, 10)(random) + fx;
        run.clip = Rect{3, 2, kWidth - 7, kHeight - 5};
        records.push_back(run);
        // White on black, over what the first runs drew.
        records.push_back(record::FillRect{{0, kHeight / 2, kWidth, kHeight}, kBlack});
        run.color = kWhite;
        run.y = kHeight - 2 + fy;
        run.clip = Rect{0, 0, kWidth, kHeight};
        records.push_back(run);
        ExpectSameBits(OnWhite(records), std::string(face) + " " + std::to_string(height) +
                                             " style " + std::to_string(style));
        if (HasFailure()) return;
        ++cases;
      }
  // Runs that start left of the raster, just short of a whole dot, where glyphs set one by one
  // would fall a dot apart from Qt's.
  struct Edge {
    double x, y;
    int32_t height;
    bool italic;
  };
  for (const Edge& e : {Edge{-9.0044866757173558, 40.318216051029566, 38, true},
                        Edge{-3.0096644811663253, 53.237293199232894, 52, true},
                        Edge{-22.005439978487164, 60.268777385555893, 60, false},
                        Edge{-2.0000302259213747, 64.396037426549441, 64, true}}) {
    record::Text run = Styled(TextRun(u"LABEL Мур", e.x, e.y),
                              FontSpec{"Liberation Sans", e.height, false, e.italic});
    run.clip = Rect{0, 0, e.height * 8, e.height * 2};
    std::vector<Record> records;
    records.emplace_back(run);
    ExpectSameBits(OnWhite(records, e.height * 8, e.height * 2),
                   "origin " + std::to_string(e.x) + " at " + std::to_string(e.height));
    if (HasFailure()) return;
  }
  // Beside a record only Qt draws (the mirror holds the rows then), and in grey, which Qt draws.
  record::Text run = TextRun(u"Glyphs and an ellipse", 1.5, 20.25);
  record::Ellipse ellipse;
  ellipse.rect = Rect{5, 5, 70, 36};
  ellipse.pen = Pen{kBlack, 3};
  ellipse.brush = Brush{kWhite, BrushStyle::Clear};
  std::vector<Record> mixed;
  mixed.emplace_back(ellipse);
  mixed.emplace_back(run);
  mixed.emplace_back(record::FillRect{{0, 30, 40, 41}, Color{90, 90, 90}});
  mixed.emplace_back(run);
  ExpectSameBits(OnWhite(mixed), "glyphs and Qt");
  run.color = Color{120, 120, 120};
  ExpectSameBits(OnWhite({run}), "grey text");
}

// The glyphs, layouts and widths the renderer keeps are forgotten when an application font is
// added or removed, which changes the face a name stands for.
TEST_F(OneBit, CachedGlyphsFollowAChangedFontDatabase) {
  const QString file =
      QLibraryInfo::path(QLibraryInfo::DocumentationPath) + "/global/template/style/icomoon.ttf";
  if (!QFile::exists(file)) GTEST_SKIP() << "no " << file.toStdString();
  // The run lies wholly inside the raster and its clip, so that it is never cut and meets the
  // same layout and glyph entries before and after the change.
  record::Text run = Styled(TextRun(u"Hello Склад", 2.25, 30), FontSpec{"icomoon", 21});
  run.clip = Rect{0, 0, 400, kHeight};
  std::vector<Record> records;
  records.emplace_back(run);
  // A long run its clip cuts at both ends: the part set is found with the font's metrics.
  record::Text cut = Styled(TextRun(u"", 2.25, 20), FontSpec{"icomoon", 12});
  for (int i = 0; i < 12; ++i)
    cut.text += u"Hello Склад ";
  cut.clip = Rect{150, 0, 250, kHeight};
  records.emplace_back(cut);
  const Picture picture = OnWhite(records, 400, kHeight);
  ExpectSameBits(picture, "before the font is added");
  const MonoBitmap fallback = RenderMonoNearest(picture);
  const int id = QFontDatabase::addApplicationFont(file);
  ASSERT_NE(id, -1);
  ExpectSameBits(picture, "with the font added");
  EXPECT_NE(FirstDifference(RenderMonoNearest(picture), fallback), "")
      << "the added font changes nothing, so the check shows nothing";
  ASSERT_TRUE(QFontDatabase::removeApplicationFont(id));
  ExpectSameBits(picture, "with the font removed");
}

// An ellipse is played by Qt over the dots it may reach, which for flat ones pass its rectangle
// far: thin and wide pens, flat, narrow and large ellipses, outlines and filled, on a raster that
// leaves room on every side, give the bits of the whole picture reduced.
TEST_F(OneBit, EllipsesWithinTheirReach) {
  struct Case {
    Rect rect;
    int32_t pen;
    bool filled;
  };
  const Case cases[] = {
      {{60, 100, 1560, 104}, 1, false}, {{60, 100, 1560, 106}, 1, true},
      {{100, 60, 104, 260}, 1, false},  {{60, 90, 1060, 100}, 1, false},
      {{60, 40, 1460, 170}, 3, false},  {{200, 20, 260, 180}, 16, false},
      {{300, 50, 340, 150}, 64, true},  {{10, 10, 1590, 190}, 2, false},
      {{700, 99, 703, 101}, 1, false},  {{500, 80, 500, 120}, 4, false},
      {{100, 120, 1300, 123}, 5, true}, {{-40, -30, 90, 60}, 2, false},
  };
  for (const Case& c : cases) {
    record::Ellipse ellipse;
    ellipse.rect = c.rect;
    ellipse.pen = Pen{kBlack, c.pen};
    ellipse.brush = c.filled ? Brush{Color{60, 60, 60}} : Brush{kWhite, BrushStyle::Clear};
    std::vector<Record> records;
    records.emplace_back(ellipse);
    ExpectSameBits(OnWhite(records, 1620, 200),
                   "ellipse " + std::to_string(c.rect.right - c.rect.left) + " x " +
                       std::to_string(c.rect.bottom - c.rect.top) + " pen " +
                       std::to_string(c.pen));
  }
}

// Unlike the records built by hand above, these come from the label drawing functions, so the
// renderers meet the mixtures and sizes that text blocks, barcodes and shapes really produce.
TEST_F(OneBit, DirectRenderingGivesTheReducedBitsForLabels) {
  for (int32_t rotation : {0, 90, 180, 270}) {
    Picture label;
    // Label units are eight dots each, so this picture is 800 by 480 dots, far larger than the
    // other test rasters.
    BeginLabelPicture(label, 100, 60);
    TextBlock title{2, 2, 98, 12, u"Этикетка склада №42"};
    title.font = FontSpec{"Liberation Sans", PointsToDots(14), true};
    title.rotation = rotation;
    title.hAlign = HAlign::Centre;
    DrawTextBlock(label, title);
    DrawBarcodeOnLabel(label, BarcodeArgs{2, 14, 60, 40, rotation, 2, u"4006381333931", 1, 1,
                                          u"Liberation Sans", 10, u"", 204});
    DrawBarcodeOnLabel(label, BarcodeArgs{2, 42, 98, 58, rotation, 8, u"LABEL-2026-000042", 0, 1,
                                          u"Liberation Sans", 9, u"", 204});
    DrawBarcodeOnLabel(label, BarcodeArgs{62, 14, 98, 40, rotation, 2, u"12", 1, 1,
                                          u"Liberation Sans", 10, u"", 204});  // refused
    // The shapes do not depend on rotation: frame and line stay the same while the text and
    // barcodes turn within their boxes.
    DrawRectangleShape(label, {1, 1, 99, 59, 2});
    DrawLineShape(label, {0, 41, 100, 41, 1});
    ExpectSameBits(label, "label turned " + std::to_string(rotation));
  }
}

TEST_F(OneBit, OtherSizesAndEmptyPicturesGiveTheReducedBits) {
  const Picture picture =
      OnWhite({TextRun(u"Scaled", 4, 20), record::FillRect{{10, 25, 40, 30}, kBlack}});
  // The sizes are the picture's own, one narrower, one larger by different factors in each
  // direction, and two with an empty side. For the empty ones the comparison still requires both
  // ways to report the same width and height.
  for (auto [width, height] :
       {std::pair{kWidth, kHeight}, std::pair{60, kHeight}, std::pair{kWidth + 13, kHeight * 2},
        std::pair{0, kHeight}, std::pair{kWidth, 0}}) {
    EXPECT_EQ(FirstDifference(RenderMonoExactWhite(picture, width, height),
                              ReduceExactWhite(RenderPicture(picture, width, height))),
              "")
        << width << " x " << height;
  }
  ExpectSameBits(Picture(), "the empty picture");
  ExpectSameBits(Picture(kWidth, kHeight), "a picture without records");
  // A zero side above gives an empty raster, but a negative one has to be refused.
  EXPECT_THROW(RenderMonoExactWhite(Picture(), -1, 5), ResourceFailure);
  Picture huge;
  // Each side becomes 2147483640 dots. The direct renderer needs this refusal of its own, as it
  // does not go through the RGB32 image here.
  BeginLabelPicture(huge, 268435455, 268435455);
  EXPECT_THROW(RenderMonoNearest(huge), ResourceFailure);
}

}  // namespace
}  // namespace corvantile
