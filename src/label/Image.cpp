#include "label/Image.h"

#include <QImage>
#include <QImageReader>
#include <cmath>
#include <fstream>
#include <numbers>

#include "label/LabelPicture.h"
#include "platform/Failure.h"
#include "platform/Render.h"
#include "platform/Rounding.h"

namespace corvantile {

RgbImage::RgbImage(int32_t w, int32_t h) : width(w), height(h) {
  CheckBitmapSize(w, h);
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
}

RgbImage ToRgb(const MonoBitmap& bitmap) {
  RgbImage image(bitmap.width(), bitmap.height());
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      uint8_t v = bitmap.black(x, y) ? 0 : 255;
      uint8_t* p = image.at(x, y);
      p[0] = p[1] = p[2] = v;
    }
  return image;
}

MonoBitmap ToMono(const RgbImage& image) {
  MonoBitmap bitmap(image.width, image.height);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = image.at(x, y);
      if (NearerBlack(p[0], p[1], p[2])) bitmap.setBlack(x, y);
    }
  return bitmap;
}

void RotateBitmap(RgbImage& bitmap, Color background, double angle) {
  const RgbImage source = bitmap;
  const int32_t w = source.width, h = source.height;
  const double truncated = std::trunc(angle);
  auto copy = [](uint8_t* to, const uint8_t* from) {
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
  };

  if (truncated == -360 || truncated == 0 || truncated == 360 || truncated == 720) return;
  if (truncated == 90 || truncated == 270) {
    RgbImage turned(h, w);
    // One table of source row starts, so each target row is filled without searching.
    std::vector<const uint8_t*> rows(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
      rows[static_cast<size_t>(y)] = source.at(0, y);
    const bool clockwise = angle == 90;
    for (int32_t y = 0; y < turned.height; ++y)
      for (int32_t x = 0; x < turned.width; ++x) {
        // clockwise: B(x, y) = S(y, H-1-x); otherwise B(x, y) = S(W-1-y, x)
        int32_t sx = clockwise ? y : w - 1 - y;
        int32_t sy = clockwise ? h - 1 - x : x;
        copy(turned.at(x, y), rows[static_cast<size_t>(sy)] + static_cast<size_t>(sx) * 3);
      }
    bitmap = std::move(turned);
    return;
  }
  if (truncated == 180) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        copy(bitmap.at(x, y), source.at(w - 1 - x, h - 1 - y));
    return;
  }
  const double theta = angle * std::numbers::pi / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const double corners[4][2] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    double x = RoundHalfEven(corners[i][0] * c - corners[i][1] * s);
    double y = RoundHalfEven(corners[i][0] * s + corners[i][1] * c);
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  RgbImage turned(RoundToInt32(maxX - minX), RoundToInt32(maxY - minY));
  for (int32_t y = 0; y < turned.height; ++y)
    for (int32_t x = 0; x < turned.width; ++x) {
      uint8_t* p = turned.at(x, y);
      p[0] = background.r, p[1] = background.g, p[2] = background.b;
      double X = minX + x, Y = minY + y;
      double sx = RoundHalfEven(X * c + Y * s);
      double sy = RoundHalfEven(-X * s + Y * c);
      if (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)
        copy(p, source.at(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
    }
  bitmap = std::move(turned);
}

namespace {

uint32_t Le32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
         static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// The bitmap reader fills in what a short file lacks; refuse such files instead of drawing
// made-up dots. Uncompressed bitmaps must hold every row their header announces.
void CheckBitmapFileComplete(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw Failure("the bitmap file cannot be opened");
  const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  std::string header(static_cast<size_t>(std::min<uint64_t>(54, fileSize)), '\0');
  in.seekg(0);
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  if (header.substr(0, 2) != "BM") throw Failure("the file is not a Windows bitmap (BMP)");
  if (header.size() < 26) throw Failure("the bitmap file is truncated");
  const uint32_t offset = Le32(header, 10);
  const uint32_t infoSize = Le32(header, 14);
  if (infoSize < 40) return;  // old core headers: left to the reader
  if (header.size() < 54) throw Failure("the bitmap file is truncated");
  const int64_t width = static_cast<int32_t>(Le32(header, 18));
  const int64_t height = static_cast<int32_t>(Le32(header, 22));
  const uint32_t bits = Le32(header, 28) & 0xFFFF;
  const uint32_t compression = Le32(header, 30);
  if (width <= 0 || height == 0) throw Failure("the bitmap file gives no valid size");
  if (compression != 0 && compression != 3) return;  // run-length data has no fixed size
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t needed = offset + stride * static_cast<uint64_t>(height < 0 ? -height : height);
  if (needed > fileSize) throw Failure("the bitmap file is truncated");
}

}  // namespace

MonoBitmap LoadBitmapFile(const std::string& path) {
  CheckBitmapFileComplete(path);
  QImageReader reader(QString::fromStdString(path), "bmp");
  reader.setDecideFormatFromContent(false);
  if (!reader.canRead()) throw Failure("the file is not a Windows bitmap (BMP)");
  QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) throw Failure("the bitmap file gives no valid size");
  CheckBitmapSize(size.width(), size.height());
  QImage image;
  if (!reader.read(&image))
    throw Failure("the bitmap cannot be read: " + reader.errorString().toStdString());
  return ReduceNearest(image);
}

void DrawImageFile(Picture& picture, const std::string& path, const ImagePlacement& placement) {
  MonoBitmap bitmap = LoadBitmapFile(path);
  if (placement.rotation != 0) {
    RgbImage rgb = ToRgb(bitmap);
    RotateBitmap(rgb, kWhite, placement.rotation);
    bitmap = ToMono(rgb);
  }
  Rect target{MillimetresToDots(placement.left), MillimetresToDots(placement.top),
              MillimetresToDots(placement.right), MillimetresToDots(placement.bottom)};
  auto image = std::make_shared<const MonoBitmap>(std::move(bitmap));
  AppendStep(picture, [&](Canvas& canvas) { canvas.bitmap(target, image); });
}

}  // namespace corvantile
