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

void Canvas::hatchRect(const Rect& rect, Color color, record::HatchStyle style) {
  records_.emplace_back(record::HatchRect{rect, color, style});
}

std::vector<Record> Canvas::takeRecords() {
  return std::exchange(records_, {});
}

}  // namespace corvantile
