#include "core/graphics/Canvas.h"

#include <utility>

namespace corvantile {

void Canvas::fillRect(const Rect& rect, Color color) {
  records_.emplace_back(record::FillRect{rect, color});
}

void Canvas::rectangle(const Rect& rect) {
  records_.emplace_back(record::Rectangle{rect, pen_, brush_});
}

void Canvas::ellipse(const Rect& rect) {
  records_.emplace_back(record::Ellipse{rect, pen_, brush_});
}

void Canvas::line(Point from, Point to) {
  records_.emplace_back(record::Line{from, to, pen_});
}

void Canvas::text(record::Text run) {
  records_.emplace_back(std::move(run));
}

void Canvas::bitmap(const Rect& target, std::shared_ptr<const MonoBitmap> image) {
  records_.emplace_back(record::Bitmap{target, std::move(image)});
}

void Canvas::polygon(std::vector<Point> points) {
  records_.emplace_back(record::Polygon{std::move(points), brush_.color});
}

void Canvas::rectPolygon(const std::array<Point, 4>& c) {
  const bool levelFirst =
      c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x;
  const bool uprightFirst =
      c[0].x == c[1].x && c[1].y == c[2].y && c[2].x == c[3].x && c[3].y == c[0].y;
  if (levelFirst || uprightFirst)
    records_.emplace_back(record::RectPolygon{c, brush_.color});
  else
    polygon({c.begin(), c.end()});
}

void Canvas::moduleRuns(record::ModuleRuns runs) {
  runs.color = brush_.color;
  records_.emplace_back(std::move(runs));
}

void Canvas::hatchRect(const Rect& rect, Color color, record::HatchStyle style) {
  records_.emplace_back(record::HatchRect{rect, color, style});
}

std::vector<Record> Canvas::takeRecords() {
  return std::exchange(records_, {});
}

}  // namespace corvantile
