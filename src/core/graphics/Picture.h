// The label picture: a display list of drawing records measured in dots. Copies share the
// records; appending builds a new picture whose list shares the old one, so composing a label
// of n elements costs O(n) and earlier pictures stay valid and unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/graphics/MonoBitmap.h"

namespace corvantile {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Corners in the platform's convention: right and bottom are exclusive and the corners need not
// be ordered.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  Rect normalized() const {
    return Rect{left < right ? left : right, top < bottom ? top : bottom,
                left < right ? right : left, top < bottom ? bottom : top};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

enum class PenStyle : uint8_t { Solid, Null };

// Width 0 is the thinnest line the output can show: one dot.
struct Pen {
  Color color = kBlack;
  int32_t width = 1;
  PenStyle style = PenStyle::Solid;
  friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle : uint8_t { Solid, Clear };

struct Brush {
  Color color = kWhite;
  BrushStyle style = BrushStyle::Solid;
  friend bool operator==(const Brush&, const Brush&) = default;
};

// A font as the text records carry it; the height is the character (em) height in dots.
struct FontSpec {
  std::string face;  // UTF-8
  int32_t height = 13;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = 204;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

namespace record {
struct FillRect {
  Rect rect;
  Color color;
};
struct Rectangle {
  Rect rect;
  Pen pen;
  Brush brush;
};
struct Ellipse {
  Rect rect;
  Pen pen;
  Brush brush;
};
struct Line {
  Point from;
  Point to;
  Pen pen;
};
// A run of text on one baseline: the origin is the left end of the baseline, the run turned
// counter-clockwise by angle degrees about it, drawn transparently and clipped to clip.
struct Text {
  std::u16string text;
  FontSpec font;
  Color color;
  double x = 0;
  double y = 0;
  double angle = 0;
  Rect clip;
};
// A black-and-white bitmap stretched into the target rectangle.
struct Bitmap {
  Rect target;
  std::shared_ptr<const MonoBitmap> image;
};
// A polygon filled in one colour without an outline (alternate fill). The filled area is the
// exact area inside the corners, so the corners of a rectangle are its exclusive corners.
struct Polygon {
  std::vector<Point> points;
  Color color;
};
// A polygon of four corners that make an upright rectangle: each side is level or upright, so
// corners 0 and 2 are opposite. It is the polygon of these corners in this order wherever it
// goes (files, documents, the dots it covers), kept without allocating; a renderer may fill it
// as the rectangle.
struct RectPolygon {
  std::array<Point, 4> corners;
  Color color;
  // The filled area, normalized.
  Rect rect() const {
    return Rect{corners[0].x, corners[0].y, corners[2].x, corners[2].y}.normalized();
  }
};
// The bar modules of a symbol's upright rows in one colour: run (from, to) of a row covers the
// columns left + from * module to left + to * module of the row's band. It is the RectPolygon
// records of its runs, row by row and left to right, corners left top, right top, right bottom,
// left bottom, wherever it goes (files, documents, the dots it covers); kept in a few bytes a
// run, so that a symbol's records take less room than its dots.
struct ModuleRuns {
  struct Row {
    int32_t top = 0, bottom = 0;
    uint32_t end = 0;  // one past the row's last run
  };
  int32_t left = 0, module = 1;
  std::vector<Row> rows;
  std::vector<std::pair<uint16_t, uint16_t>> runs;
  Color color;

  // visit(RectPolygon) for each run, in order.
  template <class Visit>
  void forEachPolygon(Visit&& visit) const {
    size_t run = 0;
    for (const Row& row : rows)
      for (; run < row.end; ++run) {
        const int32_t from = left + runs[run].first * module, to = left + runs[run].second * module;
        visit(RectPolygon{{Point{from, row.top}, Point{to, row.top}, Point{to, row.bottom},
                           Point{from, row.bottom}},
                          color});
      }
  }
};
enum class HatchStyle : uint8_t { DiagCross };
// A rectangle covered with hatch lines only: what lies under it shows between the lines.
struct HatchRect {
  Rect rect;
  Color color;
  HatchStyle style = HatchStyle::DiagCross;
};
}  // namespace record

using Record = std::variant<record::FillRect, record::Rectangle, record::Ellipse, record::Line,
                            record::Text, record::Bitmap, record::Polygon, record::HatchRect,
                            record::RectPolygon, record::ModuleRuns>;

class Picture {
 public:
  Picture() = default;
  Picture(int32_t width, int32_t height) : width_(width), height_(height) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  void setWidth(int32_t width) { width_ = width; }
  void setHeight(int32_t height) { height_ = height; }

  size_t recordCount() const { return last_ ? last_->total : 0; }

  // A picture of the same size with the records drawn after this one's.
  Picture appended(std::vector<Record> records) const;

  // Calls visit(record) for every record in drawing order.
  template <class Visit>
  void forEachRecord(Visit&& visit) const {
    for (const Node* node : chain())
      for (const Record& r : node->records)
        visit(r);
  }

 private:
  struct Node {
    // mutable only so that the destructor can unlink long chains without deep recursion
    mutable std::shared_ptr<const Node> previous;
    std::vector<Record> records;
    size_t total = 0;
    ~Node();
  };
  std::vector<const Node*> chain() const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::shared_ptr<const Node> last_;
};

}  // namespace corvantile
