// A recording canvas: drawing calls become records of a picture, drawn with the canvas's current
// pen and brush. A new canvas starts at the platform defaults: black solid pen one dot wide and a
// solid white brush.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/graphics/Picture.h"

namespace corvantile {

class Canvas {
 public:
  Canvas(int32_t width, int32_t height) : width_(width), height_(height) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  Pen& pen() { return pen_; }
  Brush& brush() { return brush_; }

  void fillRect(const Rect& rect, Color color);
  // Outline with the pen, interior with the brush.
  void rectangle(const Rect& rect);
  void ellipse(const Rect& rect);
  void line(Point from, Point to);
  void text(record::Text run);
  void bitmap(const Rect& target, std::shared_ptr<const MonoBitmap> image);
  // Filled with the brush colour, whatever the pen and the brush style are.
  void polygon(std::vector<Point> points);
  // The same as polygon() of the four corners, recorded without allocating when they make an
  // upright rectangle (each side level or upright, as the sides of upright bars are).
  void rectPolygon(const std::array<Point, 4>& corners);
  void hatchRect(const Rect& rect, Color color, record::HatchStyle style);
  // The runs in the brush colour, as rectPolygon() of each run's corners would draw them.
  void moduleRuns(record::ModuleRuns runs);

  // Room for this many more records, so that a caller that knows roughly how many it draws
  // does not grow the list step by step.
  void reserve(size_t more) { records_.reserve(records_.size() + more); }

  std::vector<Record> takeRecords();

 private:
  int32_t width_;
  int32_t height_;
  Pen pen_;
  Brush brush_;
  std::vector<Record> records_;
};

}  // namespace corvantile
