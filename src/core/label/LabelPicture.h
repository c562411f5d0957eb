// The label picture's operations: beginning a label, the append step by which every drawing
// operation adds its element, and the shapes.
#pragma once

#include <cstdint>
#include <utility>

#include "core/graphics/Canvas.h"
#include "core/graphics/Picture.h"

namespace corvantile {

// Replaces the picture with a new, empty one of dots(widthMm) × dots(heightMm) and fills it
// white. A size that does not fit in dots fails after the old picture is already gone.
void BeginLabelPicture(Picture& picture, int32_t widthMm, int32_t heightMm);

// Opens a recording canvas of the picture's size at the default pen and brush, lets draw add
// to it and makes the result the picture. The picture also takes what draw recorded before it
// failed, so a failure leaves the old content plus the partial element.
template <class Draw>
void AppendStep(Picture& picture, Draw&& draw) {
  Canvas canvas(picture.width(), picture.height());
  try {
    std::forward<Draw>(draw)(canvas);
  } catch (...) {
    picture = picture.appended(canvas.takeRecords());
    throw;
  }
  picture = picture.appended(canvas.takeRecords());
}

// Shapes take corners in millimetres and the line size in dots: a negative size keeps the one-dot
// pen, 0 is the thinnest visible line. Interiors are hollow.
struct ShapeArgs {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t lineSize = 1;
};
void DrawRectangleShape(Picture& picture, const ShapeArgs& args);
void DrawEllipseShape(Picture& picture, const ShapeArgs& args);
void DrawLineShape(Picture& picture, const ShapeArgs& args);

}  // namespace corvantile
