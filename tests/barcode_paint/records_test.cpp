// The filled polygon, the rectangle kept as a polygon and the hatched rectangle: rendering,
// metafile records and storage.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <utility>
#include <vector>

#include "PaintTesting.h"
#include "core/Failure.h"
#include "core/formats/ImageFiles.h"
#include "core/graphics/Canvas.h"
#include "core/graphics/Render.h"
#include "core/pages/DocumentFile.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using testing::ReadFile;
using testing::RunCapture;
using testing::TempDir;

// Reads four bytes, lowest first, with no bounds check, so the caller must know they exist. The
// casts to uint8_t stop a byte such as FF from being sign-extended, and the top byte is widened to
// uint32_t so that shifting it by 24 cannot reach an int's sign bit.
uint32_t U32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
         static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
// The result is unsigned; callers that read metafile coordinates cast it to int16_t to get
// negative values back.
uint16_t U16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// The order matters to the tests below: background at index 0, black rectangle at 1, blue triangle
// at 2 and the hatch last, where its style byte ends the stored data.
Picture Sample() {
  Picture p(40, 30);
  return p.appended({record::FillRect{Rect{0, 0, 40, 30}, kWhite},
                     record::Polygon{{{2, 3}, {7, 3}, {7, 9}, {2, 9}}, kBlack},
                     record::Polygon{{{20, 2}, {30, 12}, {20, 22}}, Color{0, 0, 255}},
                     record::HatchRect{Rect{2, 12, 18, 28}, Color{255, 0, 0}}});
}

TEST(PolygonRecord, FillsExactlyTheAreaInsideItsCorners) {
  const QImage image = RenderPicture(Sample());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 10; ++x) {
      // The right and bottom edges are excluded: corners 2 to 7 and 3 to 9 fill 5 x 6 = 30 dots.
      // The window of 10 x 12 dots stops short of the hatch, which begins at row 12.
      const bool inside = x >= 2 && x < 7 && y >= 3 && y < 9;
      EXPECT_EQ(image.pixel(x, y) == qRgb(0, 0, 0), inside) << x << "," << y;
      EXPECT_EQ(image.pixel(x, y) == qRgb(255, 255, 255), !inside) << x << "," << y;
    }
  EXPECT_EQ(image.pixel(22, 12), qRgb(0, 0, 255));
  // The triangle's tip is at x = 30, so a pen drawn round the polygon would be likely to colour
  // this dot.
  EXPECT_EQ(image.pixel(31, 12), qRgb(255, 255, 255)) << "no outline";
}

TEST(HatchRecord, DrawsRedCrossingDiagonalsAndLeavesTheGroundBetween) {
  const QImage image = RenderPicture(Sample());
  int red = 0, white = 0;
  for (int y = 12; y < 28; ++y)
    for (int x = 2; x < 18; ++x) {
      red += image.pixel(x, y) == qRgb(255, 0, 0);
      white += image.pixel(x, y) == qRgb(255, 255, 255);
    }
  // Every one of the 256 dots is pure red or pure white, so the lines are not smoothed into
  // in-between shades.
  EXPECT_EQ(red + white, 16 * 16);
  // More than 32 red dots and more than 128 white ones: enough to see lines, yet the ground stays
  // the larger part.
  EXPECT_GT(red, 16 * 16 / 8);
  EXPECT_GT(white, 16 * 16 / 2);
  // These four dots lie just outside the left, right, top and bottom edges of the rectangle, in
  // that order.
  EXPECT_EQ(image.pixel(1, 20), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(18, 20), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(10, 11), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(10, 28), qRgb(255, 255, 255));
  // Both diagonals: some red pixel has red neighbours up-left and up-right somewhere.
  bool falling = false, rising = false;
  // The ranges are one dot narrower at the top and at both sides, so that the neighbours looked at
  // still lie inside the rectangle.
  for (int y = 13; y < 28; ++y)
    for (int x = 3; x < 17; ++x) {
      if (image.pixel(x, y) != qRgb(255, 0, 0)) continue;
      falling |= image.pixel(x - 1, y - 1) == qRgb(255, 0, 0);
      rising |= image.pixel(x + 1, y - 1) == qRgb(255, 0, 0);
    }
  EXPECT_TRUE(falling);
  EXPECT_TRUE(rising);
}

TEST(NewRecords, AreStoredAndReadBack) {
  ByteWriter out;
  WritePicture(out, Sample());
  ByteReader in(out.str());
  const Picture back = ReadPicture(in);
  EXPECT_EQ(back.recordCount(), 4u);
  // Equal dots alone would not prove that points and colours survived storage, so the fields are
  // compared below as well.
  EXPECT_EQ(RenderPicture(back), RenderPicture(Sample()));
  std::vector<Record> records;
  back.forEachRecord([&](const Record& r) { records.push_back(r); });
  const auto& polygon = std::get<record::Polygon>(records[2]);
  EXPECT_EQ(polygon.points, (std::vector<Point>{{20, 2}, {30, 12}, {20, 22}}));
  EXPECT_EQ(polygon.color, (Color{0, 0, 255}));
  const auto& hatch = std::get<record::HatchRect>(records[3]);
  EXPECT_EQ(hatch.rect, (Rect{2, 12, 18, 28}));
  EXPECT_EQ(hatch.color, (Color{255, 0, 0}));
}

TEST(NewRecords, DamagedStorageIsRefused) {
  ByteWriter out;
  WritePicture(out, Sample());
  std::string bytes = out.str();
  // A polygon claiming more points than the data holds.
  std::string bad = bytes;
  // Takes the first byte of value 7 for the polygon's tag. This holds as long as nothing stored
  // before the first polygon contains that value, so a change to Sample or to the format can make
  // it hit another byte.
  const size_t polygonTag = bad.find(static_cast<char>(7));
  ASSERT_NE(polygonTag, std::string::npos);
  // Both bytes belong to the number of points. With them at FF the reader has to notice that the
  // data ends too soon, instead of reading on or reserving room for the claim.
  bad[polygonTag + 4] = '\xFF';
  bad[polygonTag + 5] = '\xFF';
  ByteReader in(bad);
  EXPECT_THROW(ReadPicture(in), Failure);
  // The hatch style byte at the very end.
  bad = bytes;
  // Works because the hatch is the last record of Sample and its style its last byte; 9 must be
  // refused as a style.
  bad.back() = 9;
  ByteReader in2(bad);
  EXPECT_THROW(ReadPicture(in2), Failure);
}

// Walks the records of an enhanced metafile and collects their types.
std::vector<uint32_t> EmfTypes(const std::string& emf) {
  std::vector<uint32_t> types;
  // An enhanced metafile record opens with its type and its size in bytes, 4 bytes each, so 8
  // bytes must be left to read them.
  for (size_t at = 0; at + 8 <= emf.size();) {
    types.push_back(U32(emf, at));
    const uint32_t size = U32(emf, at + 4);
    // The size counts the 8 header bytes too. A smaller one is malformed, and zero would keep the
    // loop at the same place for ever.
    if (size < 8) break;
    at += size;
  }
  return types;
}

TEST(NewRecords, EnhancedMetafileHasPolygonsAndAHatchedBrush) {
  const std::string emf = EncodeEmf(Sample());
  const auto types = EmfTypes(emf);
  // One for the black rectangle and one for the blue triangle; the background and the hatch must
  // not be written as polygons.
  EXPECT_EQ(std::count(types.begin(), types.end(), 3u), 2) << "EMR_POLYGON";
  // The hatched brush: EMR_CREATEBRUSHINDIRECT with BS_HATCHED, red, HS_DIAGCROSS.
  bool hatched = false;
  // After type and size come the brush's index at offset 8, its style at 12, its colour at 16 and
  // its hatch at 20.
  for (size_t at = 0; at + 8 <= emf.size(); at += U32(emf, at + 4))
    if (U32(emf, at) == 39 && U32(emf, at + 12) == 2) {
      hatched = true;
      // The colour is stored with red in the lowest byte, so pure red is FF and not FF0000.
      EXPECT_EQ(U32(emf, at + 16), 0x0000FFu);
      EXPECT_EQ(U32(emf, at + 20), 5u);
    }
  EXPECT_TRUE(hatched);
  // An independent reader draws them where we do.
  TempDir dir;
  const std::string path = dir.write("p.emf", emf);
  // The converter must be installed at this path; if it fails, the test ends here with its error
  // output.
  auto svg = RunCapture({"/usr/bin/emf2svg-conv", "-i", path, "-o", dir.file("p.svg")});
  ASSERT_EQ(svg.status, 0) << svg.err;
  const std::string text = ReadFile(dir.file("p.svg"));
  // The black rectangle with its corners in their original order and not shifted by any offset or
  // scale.
  EXPECT_NE(text.find("M 2.0000,3.0000 L 7.0000,3.0000 L 7.0000,9.0000 L 2.0000,9.0000 Z"),
            std::string::npos)
      << text;
}

TEST(NewRecords, WindowsMetafileHasPolygonsAndAHatchedBrush) {
  const std::string wmf = EncodeWmf(Sample());
  int polygons = 0;
  bool hatched = false;
  // Records start after the placeable header of 22 bytes and the standard header of 18. Each needs
  // 6 bytes for its size and function number.
  for (size_t at = 22 + 18; at + 6 <= wmf.size();) {
    const uint32_t words = U32(wmf, at);
    const uint16_t function = U16(wmf, at + 4);
    if (function == 0x0324) {
      ++polygons;
      // The number of points comes first in a polygon record, directly after the function number.
      EXPECT_GE(U16(wmf, at + 6), 3);
    }
    // 0x02FC creates a brush: style at offset 6, a colour of four bytes at 8 and the hatch at 12.
    // Style 2 is hatched, hatch 5 the diagonal cross.
    if (function == 0x02FC && U16(wmf, at + 6) == 2) {
      hatched = true;
      EXPECT_EQ(U16(wmf, at + 12), 5);
    }
    // The size is in 16-bit words and includes the three words of the record's own head, so less
    // than 3 is malformed and 0 would not advance.
    if (words < 3) break;
    at += 2 * words;
  }
  EXPECT_EQ(polygons, 2);
  EXPECT_TRUE(hatched);
  TempDir dir;
  const std::string path = dir.write("p.wmf", wmf);
  auto svg = RunCapture({"/usr/bin/wmf2svg", "-o", dir.file("p.svg"), path});
  ASSERT_EQ(svg.status, 0) << svg.err;
  const std::string text = ReadFile(dir.file("p.svg"));
  // Either element is accepted, since how the converter writes a polygon is its own choice.
  EXPECT_TRUE(text.find("<polygon") != std::string::npos || text.find("<path") != std::string::npos)
      << text;
}

// Corners beyond the 16-bit range are cut off the polygon, not refused: the corners within range
// stay, and the polygon read back covers the same dots of the picture.
TEST(NewRecords, WindowsMetafileCutsPolygonCornersBeyondItsRange) {
  Picture p(10, 10);
  // 40000 is above 32767, the largest coordinate a Windows metafile can hold, while the other two
  // corners fit.
  p = p.appended({record::Polygon{{{0, 0}, {40000, 0}, {0, 5}}, kBlack}});
  const std::string wmf = EncodeWmf(p);
  std::vector<Point> corners;
  for (size_t at = 22 + 18; at + 6 <= wmf.size();) {
    const uint32_t words = U32(wmf, at);
    if (U16(wmf, at + 4) == 0x0324)
      for (int i = 0; i < static_cast<int16_t>(U16(wmf, at + 6)); ++i)
        corners.push_back(Point{static_cast<int16_t>(U16(wmf, at + 8 + 4 * i)),
                                static_cast<int16_t>(U16(wmf, at + 10 + 4 * i))});
    if (words < 3) break;
    at += 2 * words;
  }
  // Cutting can add corners, so their number is not fixed; fewer than three would be no area at
  // all.
  ASSERT_GE(corners.size(), 3u);
  EXPECT_NE(std::find(corners.begin(), corners.end(), Point{0, 0}), corners.end());
  EXPECT_NE(std::find(corners.begin(), corners.end(), Point{0, 5}), corners.end());
  Picture back(10, 10);
  // Draws the corners as read back on the same 10 x 10 picture, so what counts is the visible dots
  // and not where the cut was made.
  back = back.appended({record::Polygon{corners, kBlack}});
  EXPECT_EQ(RenderPicture(back), RenderPicture(p));
}

// Rectangles as their polygons' corners: every order of the corners, inverted and empty ones,
// ones past the picture's edges and beyond 16 bits.
std::vector<record::RectPolygon> SampleRectangles() {
  // The last rectangle is 4294967294 wide, more than an int holds, so a width computed in 32 bits
  // would overflow.
  return {
      {{{{2, 3}, {7, 3}, {7, 9}, {2, 9}}}, kBlack},
      {{{{12, 3}, {12, 9}, {17, 9}, {17, 3}}}, Color{0, 0, 255}},
      {{{{27, 9}, {22, 9}, {22, 3}, {27, 3}}}, kBlack},
      {{{{35, 2}, {35, 7}, {31, 7}, {31, 2}}}, Color{255, 0, 0}},
      {{{{5, 20}, {5, 12}, {1, 12}, {1, 20}}}, kBlack},
      {{{{9, 14}, {9, 14}, {9, 18}, {9, 18}}}, kBlack},      // no width
      {{{{-5, 25}, {45, 25}, {45, 27}, {-5, 27}}}, kBlack},  // across the picture
      {{{{20, -40000}, {23, -40000}, {23, 40000}, {20, 40000}}}, Color{0, 255, 0}},
      {{{{-2147483647, 28}, {2147483647, 28}, {2147483647, 29}, {-2147483647, 29}}}, kBlack},
  };
}

// The same picture with every rectangle as a general polygon of its corners.
Picture WithRectangles(bool asPolygons) {
  // The white background takes index 0, so rectangle i of SampleRectangles is record i + 1 in both
  // variants.
  std::vector<Record> records{record::FillRect{Rect{0, 0, 40, 30}, kWhite}};
  for (const record::RectPolygon& r : SampleRectangles()) {
    if (asPolygons)
      records.push_back(record::Polygon{{r.corners.begin(), r.corners.end()}, r.color});
    else
      records.push_back(r);
  }
  return Picture(40, 30).appended(std::move(records));
}

// Plays the picture into any target rectangle of a larger white image, which RenderPicture as used
// here cannot do: fractional offsets, scales and parts falling outside. The painter is ended
// before the image it draws on is returned.
QImage Played(const Picture& picture, const QRectF& target, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PlayPicture(picture, painter, target);
  painter.end();
  return image;
}

TEST(RectPolygonRecord, RendersTheDotsOfItsPolygonAtAnyPlaceAndScale) {
  const Picture rects = WithRectangles(false), polygons = WithRectangles(true);
  EXPECT_EQ(RenderPicture(rects), RenderPicture(polygons));
  // Stretched, as thermal rasters and previews play pictures, and at whole and half offsets.
  for (auto [w, h] : {std::pair{40, 30}, {48, 30}, {61, 47}, {20, 15}, {123, 7}})
    EXPECT_EQ(RenderPicture(rects, w, h), RenderPicture(polygons, w, h)) << w << "x" << h;
  // A target at 2.5 or 0.5 puts edges between dots, where two ways of rounding would first
  // disagree.
  for (const QRectF& target : {QRectF(3, -2, 40, 30), QRectF(2.5, 1.25, 40, 30),
                               QRectF(-7, 4, 80, 60), QRectF(0.5, 0.5, 53.3, 29)})
    EXPECT_EQ(Played(rects, target, 60, 50), Played(polygons, target, 60, 50))
        << target.x() << "," << target.y() << " " << target.width() << "x" << target.height();
  // And what it fills is the rectangle itself.
  const QImage image = RenderPicture(rects);
  // First and last dot of the rectangle from (2, 3) to (7, 9), then the dots right of it and below
  // it. Comparing the two variants alone would miss an error they share.
  EXPECT_EQ(image.pixel(2, 3), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(6, 8), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(7, 8), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(6, 9), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(9, 15), qRgb(255, 255, 255)) << "no width, no dots";
}

TEST(RectPolygonRecord, ExportsAndIsStoredAsItsPolygon) {
  const Picture rects = WithRectangles(false), polygons = WithRectangles(true);
  // The exported bytes must be identical, not merely look alike, so the special record leaves no
  // trace outside memory.
  EXPECT_EQ(EncodeEmf(rects), EncodeEmf(polygons));
  EXPECT_EQ(EncodeWmf(rects), EncodeWmf(polygons));
  ByteWriter a, b;
  WritePicture(a, rects);
  WritePicture(b, polygons);
  EXPECT_EQ(a.str(), b.str());
  ByteReader in(a.str());
  std::vector<Record> back;
  ReadPicture(in).forEachRecord([&](const Record& r) { back.push_back(r); });
  ASSERT_EQ(back.size(), 1 + SampleRectangles().size());
  // Index 2 is the second rectangle, after the background and the first. It comes back as a
  // general polygon with its corners in the order given, which runs down the left side first.
  const auto& polygon = std::get<record::Polygon>(back[2]);
  EXPECT_EQ(polygon.points, (std::vector<Point>{{12, 3}, {12, 9}, {17, 9}, {17, 3}}));
  EXPECT_EQ(polygon.color, (Color{0, 0, 255}));
}

TEST(RectPolygonRecord, TheCanvasKeepsOnlyUprightRectanglesAsSuch) {
  struct Case {
    std::array<Point, 4> corners;
    bool rectangle;
  };
  // A rectangle may start at any corner and run either way, and four equal points still count as
  // one. The last case has two upright sides but a sloping top and bottom.
  const Case cases[] = {
      {{{{0, 0}, {5, 0}, {5, 3}, {0, 3}}}, true},
      {{{{0, 0}, {0, 3}, {5, 3}, {5, 0}}}, true},
      {{{{5, 3}, {5, 3}, {5, 3}, {5, 3}}}, true},
      {{{{0, 0}, {5, 0}, {5, 3}, {1, 3}}}, false},  // a side aslant
      {{{{0, 0}, {5, 3}, {5, 0}, {0, 3}}}, false},  // crossed
      {{{{0, 0}, {5, 1}, {5, 4}, {0, 3}}}, false},
  };
  for (const Case& c : cases) {
    Canvas canvas(10, 10);
    // The fill colour comes from the brush; three different channel values would show two of them
    // being swapped.
    canvas.brush().color = Color{1, 2, 3};
    canvas.rectPolygon(c.corners);
    const std::vector<Record> records = canvas.takeRecords();
    ASSERT_EQ(records.size(), 1u);
    if (c.rectangle) {
      const auto* r = std::get_if<record::RectPolygon>(&records[0]);
      ASSERT_NE(r, nullptr) << c.corners[1].x << "," << c.corners[1].y;
      EXPECT_EQ(r->corners, c.corners);
      EXPECT_EQ(r->color, (Color{1, 2, 3}));
    } else {
      // A shape that is no upright rectangle is still recorded, as a general polygon with the same
      // corners and colour, so the caller loses nothing.
      const auto* p = std::get_if<record::Polygon>(&records[0]);
      ASSERT_NE(p, nullptr) << c.corners[1].x << "," << c.corners[1].y;
      EXPECT_EQ(p->points, (std::vector<Point>{c.corners.begin(), c.corners.end()}));
      EXPECT_EQ(p->color, (Color{1, 2, 3}));
    }
  }
}

}  // namespace
}  // namespace corvantile
