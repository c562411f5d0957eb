// Pictures from bitmap files: loading (Windows bitmaps only), the black-and-white reduction and
// rotation by any angle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"

namespace corvantile {

// A 24-bit image, rows from the top, three bytes (red, green, blue) a pixel.
struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  RgbImage() = default;
  RgbImage(int32_t w, int32_t h);  // ResourceFailure above the pixel cap
  uint8_t* at(int32_t x, int32_t y) {
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
  }
  const uint8_t* at(int32_t x, int32_t y) const {
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
  }
};

RgbImage ToRgb(const MonoBitmap& bitmap);
MonoBitmap ToMono(const RgbImage& image);  // nearest of black and white

// Turns the image clockwise by angle degrees: exact quarter and half turns by transposition,
// every other angle by inverse nearest-neighbour mapping onto a background of the given colour.
void RotateBitmap(RgbImage& bitmap, Color background, double angle);
// The same turn of a one-bit bitmap onto white, without a 24-bit copy.
void RotateMonoBitmap(MonoBitmap& bitmap, double angle);

struct ImagePlacement {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // mm
  int32_t rotation = 0;                              // degrees, clockwise
};

// Loads, reduces, rotates and stretches the file's picture into the rectangle.
void DrawImageFile(Picture& picture, const std::string& path, const ImagePlacement& placement);

}  // namespace corvantile
