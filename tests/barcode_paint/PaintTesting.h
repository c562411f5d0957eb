// Helpers of the barcode painting tests: painting a component onto a white picture, the
// printer's one-bit raster of a picture, and decoding rasters with an independent program.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "core/barcode/BarcodeComponent.h"
#include "core/graphics/Picture.h"

namespace corvantile::testing {

inline constexpr const char* kZXingReader = "/usr/bin/ZXingReader";

// A white picture of width × height dots with the component painted into box.
Picture PaintOnWhite(TCustomEAN& ean, int32_t width, int32_t height, const Rect& box);

// The picture as the printer receives it: exactly white stays white, all else is black.
QImage PrinterRaster(const Picture& picture);

// A copy with `margin` white dots on every side.
QImage WithMargin(const QImage& image, int margin);

struct Decoded {
  std::string format;      // as the decoder names it: "EAN-13", "Code128", ...
  std::string text;        // the decoded text
  std::string identifier;  // the symbology identifier, "]C1" for GS1-128
  bool hasEci = false;     // the symbol carries an Extended Channel Interpretation
  std::string bytes;       // the decoded bytes, before any character set is applied
};

// Every barcode the decoder finds in the image; a missing or failing decoder fails the test
// through ADD_FAILURE and gives nothing.
std::vector<Decoded> DecodeWithZXing(const QImage& image, const std::string& format = {});
// The same for an image file the decoder reads itself (PNG, BMP, ...).
std::vector<Decoded> DecodeFileWithZXing(const std::string& path, const std::string& format = {});

// Columns of a raster row as '1' (black) and '0' (white).
std::string RowBits(const QImage& image, int y);
std::string ColumnBits(const QImage& image, int x);

int BlackIn(const QImage& image, const QRect& area);

// How many records of type T the picture holds.
template <class T>
int CountRecords(const Picture& picture) {
  int n = 0;
  picture.forEachRecord([&](const Record& r) { n += std::holds_alternative<T>(r); });
  return n;
}

// The picture's RectPolygon records, those module runs stand for in their place.
inline std::vector<record::RectPolygon> RectPolygons(const Picture& picture) {
  std::vector<record::RectPolygon> out;
  picture.forEachRecord([&](const Record& r) {
    if (const auto* p = std::get_if<record::RectPolygon>(&r)) out.push_back(*p);
    if (const auto* runs = std::get_if<record::ModuleRuns>(&r))
      runs->forEachPolygon([&](const record::RectPolygon& p) { out.push_back(p); });
  });
  return out;
}

// Filled polygons of either kind: the rectangles of upright bars and general polygons.
inline int CountFills(const Picture& picture) {
  return CountRecords<record::Polygon>(picture) + static_cast<int>(RectPolygons(picture).size());
}

}  // namespace corvantile::testing
