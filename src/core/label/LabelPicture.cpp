#include "core/label/LabelPicture.h"

#include "core/Rounding.h"

namespace corvantile {
namespace {

void SetShapePen(Canvas& canvas, int32_t lineSize) {
  if (lineSize >= 0) canvas.pen().width = lineSize;
}

Rect DotsRect(const ShapeArgs& args) {
  return Rect{MillimetresToDots(args.left), MillimetresToDots(args.top),
              MillimetresToDots(args.right), MillimetresToDots(args.bottom)};
}

}  // namespace

void BeginLabelPicture(Picture& picture, int32_t widthMm, int32_t heightMm) {
  picture = Picture();
  picture.setWidth(MillimetresToDots(widthMm));
  picture.setHeight(MillimetresToDots(heightMm));
  AppendStep(picture, [&](Canvas& canvas) {
    canvas.fillRect(Rect{0, 0, picture.width(), picture.height()}, kWhite);
  });
}

void DrawRectangleShape(Picture& picture, const ShapeArgs& args) {
  AppendStep(picture, [&](Canvas& canvas) {
    SetShapePen(canvas, args.lineSize);
    canvas.brush().style = BrushStyle::Clear;
    canvas.rectangle(DotsRect(args));
  });
}

void DrawEllipseShape(Picture& picture, const ShapeArgs& args) {
  AppendStep(picture, [&](Canvas& canvas) {
    SetShapePen(canvas, args.lineSize);
    canvas.brush().style = BrushStyle::Clear;
    canvas.ellipse(DotsRect(args));
  });
}

void DrawLineShape(Picture& picture, const ShapeArgs& args) {
  AppendStep(picture, [&](Canvas& canvas) {
    SetShapePen(canvas, args.lineSize);
    Rect r = DotsRect(args);
    canvas.line(Point{r.left, r.top}, Point{r.right, r.bottom});
  });
}

}  // namespace corvantile
