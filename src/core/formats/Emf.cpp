#include "core/formats/Emf.h"

#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "core/Codec.h"
#include "core/Rounding.h"
#include "core/formats/Fit.h"
#include "core/formats/Gdi.h"
#include "core/formats/LittleEndian.h"
#include "core/graphics/Render.h"

namespace corvantile {
namespace formats {
namespace {

constexpr std::string_view kEmfFormat = "an enhanced metafile";

// EMF record types.
enum EmfRecordType : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYGON = 3,
  EMR_EOF = 14,
  EMR_SETBKMODE = 18,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_MOVETOEX = 27,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_LINETO = 54,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
};

// Objects every device has, selected by these numbers instead of a handle.
enum StockObject : uint32_t {
  WHITE_BRUSH = 0x80000000,
  BLACK_PEN = 0x80000007,
  NULL_PEN = 0x80000008,
  SYSTEM_FONT = 0x8000000D,
};

constexpr uint32_t GM_COMPATIBLE = 1;

// Every record starts with its type and its size in bytes.
constexpr size_t kRecordHeaderSize = 8;
constexpr size_t kRectLSize = 16;

// EMR_HEADER: after the bounds and the frame come the signature, the version, and the file
// size, record count and handle count that are known only at the end.
constexpr uint32_t ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
constexpr uint32_t kEmfVersion = 0x00010000;
constexpr size_t kHeaderBytesAt = kRecordHeaderSize + 2 * kRectLSize + 4 + 4;
constexpr size_t kHeaderRecordsAt = kHeaderBytesAt + 4;
constexpr size_t kHeaderHandlesAt = kHeaderRecordsAt + 4;
// The reference screen: 960 pixels on 254 mm is 96 per inch.
constexpr int32_t kReferencePixels = 960;
constexpr int32_t kReferenceMillimetres = 254;
static_assert(kReferencePixels * 254 / (kReferenceMillimetres * 10) == kScreenDpi);

// EMR_EOF: the palette, had it one, would start where the last field, the record size, is.
constexpr uint32_t kEofPaletteOffset = kRecordHeaderSize + 4 + 4;
constexpr uint32_t kEofSize = kEofPaletteOffset + 4;

// EMR_STRETCHDIBITS before its bitmap: the bounds, then 14 fields of 4 bytes (destination and
// source corners, source size, where and how long the bitmap header and the rows are, the colour
// usage, the raster operation, destination size).
constexpr uint32_t kStretchDibitsSize = kRecordHeaderSize + kRectLSize + 14 * 4;

class EmfWriter {
 public:
  explicit EmfWriter(const Picture& p) : picture_(p) {}

  std::string Write() {
    Header();
    Record(EMR_SETBKMODE, [&] { b_.u32(TRANSPARENT); });
    Record(EMR_SETTEXTALIGN, [&] { b_.u32(TA_BASELINE); });
    picture_.forEachRecord([&](const corvantile::Record& r) { std::visit(*this, r); });
    Record(EMR_EOF, [&] {
      b_.u32(0);  // no palette
      b_.u32(kEofPaletteOffset);
      b_.u32(kEofSize);
    });
    b_.put32(kHeaderBytesAt, Fit<uint32_t>(b_.size(), "file size", kEmfFormat));
    b_.put32(kHeaderRecordsAt, Fit<uint32_t>(records_, "record count", kEmfFormat));
    // Index 0 of the object table is the metafile itself.
    b_.put16(kHeaderHandlesAt, Fit<uint16_t>(maxHandle_ + 1, "handle count", kEmfFormat));
    return b_.take();
  }

  void operator()(const record::FillRect& r) {
    Rect n = r.rect.normalized();
    SelectStock(NULL_PEN);
    uint32_t brush = CreateBrush(r.color, BS_SOLID);
    RectangleRecord(EMR_RECTANGLE, Grown(n));  // a null pen draws 1 less
    Delete(brush);
  }
  void operator()(const record::Rectangle& r) { Shape(EMR_RECTANGLE, r.rect, r.pen, r.brush); }
  void operator()(const record::Ellipse& r) { Shape(EMR_ELLIPSE, r.rect, r.pen, r.brush); }
  void operator()(const record::Line& r) {
    uint32_t pen = CreatePen(r.pen);
    Record(EMR_MOVETOEX, [&] {
      b_.i32(r.from.x);
      b_.i32(r.from.y);
    });
    Record(EMR_LINETO, [&] {
      b_.i32(r.to.x);
      b_.i32(r.to.y);
    });
    SelectStock(BLACK_PEN);
    Delete(pen);
  }
  void operator()(const record::Text& r) {
    Rect clip = r.clip.normalized();
    QFontMetricsF metrics(ToQtFont(r.font));
    Record(EMR_SAVEDC, [] {});
    Record(EMR_INTERSECTCLIPRECT, [&] { RectL(clip); });
    uint32_t font = Handle();
    Record(EMR_EXTCREATEFONTINDIRECTW, [&] {
      b_.u32(font);
      FontFields f = Fields(r.font, r.angle);
      b_.i32(Fit<int32_t>(f.height, "font height", kEmfFormat));
      b_.i32(0);
      const int32_t escapement = Fit<int32_t>(f.escapement, "font escapement", kEmfFormat);
      b_.i32(escapement);
      b_.i32(escapement);
      b_.i32(Fit<int32_t>(f.weight, "font weight", kEmfFormat));
      b_.u8(f.italic);
      b_.u8(f.underline);
      b_.u8(f.strikeOut);
      b_.u8(f.charSet);
      b_.u8(OUT_DEFAULT_PRECIS);
      b_.u8(CLIP_DEFAULT_PRECIS);
      b_.u8(NONANTIALIASED_QUALITY);
      b_.u8(DEFAULT_PITCH);
      std::u16string face = Utf8ToUtf16(r.font.face).substr(0, LF_FACESIZE - 1);
      face.resize(LF_FACESIZE, u'\0');
      for (char16_t c : face)
        b_.u16(c);
    });
    Select(font);
    Record(EMR_SETTEXTCOLOR, [&] { b_.u32(ColorRef(r.color)); });
    Record(EMR_EXTTEXTOUTW, [&] {
      size_t start = b_.size() - kRecordHeaderSize;
      RectL(clip);  // bounds
      b_.u32(GM_COMPATIBLE);
      b_.f32(0);  // scales, unused in this mode
      b_.f32(0);
      b_.i32(Fit<int32_t>(std::round(r.x), "text position", kEmfFormat));
      b_.i32(Fit<int32_t>(std::round(r.y), "text position", kEmfFormat));
      b_.u32(Fit<uint32_t>(r.text.size(), "text length", kEmfFormat));
      size_t offString = b_.size();
      b_.u32(0);
      b_.u32(ETO_CLIPPED);
      RectL(clip);
      size_t offDx = b_.size();
      b_.u32(0);
      b_.put32(offString, Fit<uint32_t>(b_.size() - start, "text offset", kEmfFormat));
      for (char16_t c : r.text)
        b_.u16(c);
      b_.pad(4);
      b_.put32(offDx, Fit<uint32_t>(b_.size() - start, "text offset", kEmfFormat));
      double pen = 0;
      int64_t placed = 0;
      for (char16_t c : r.text) {  // advances rounded so that their sum does not drift
        pen += metrics.horizontalAdvance(QChar(c));
        int64_t next = Fit<int32_t>(std::round(pen), "text advance", kEmfFormat);
        b_.i32(Fit<int32_t>(next - placed, "text advance", kEmfFormat));
        placed = next;
      }
    });
    SelectStock(SYSTEM_FONT);
    Delete(font);
    Record(EMR_RESTOREDC, [&] { b_.i32(kRestoreLatest); });
  }
  void operator()(const record::Polygon& r) { FilledPolygon(r.points, r.color); }
  void operator()(const record::RectPolygon& r) { FilledPolygon(r.corners, r.color); }
  void operator()(const record::ModuleRuns& r) {
    r.forEachPolygon([&](const record::RectPolygon& run) { (*this)(run); });
  }
  void operator()(const record::HatchRect& r) {
    Rect n = r.rect.normalized();
    SelectStock(NULL_PEN);
    uint32_t brush = CreateBrush(r.color, BS_HATCHED, HatchCode(r.style));
    RectangleRecord(EMR_RECTANGLE, Grown(n));  // a null pen draws 1 less
    SelectStock(BLACK_PEN);
    SelectStock(WHITE_BRUSH);
    Delete(brush);
  }
  void operator()(const record::Bitmap& r) {
    if (r.image == nullptr || r.image->width() == 0 || r.image->height() == 0) return;
    Rect t = r.target.normalized();
    std::string bits = DibBits(*r.image);
    Record(EMR_STRETCHDIBITS, [&] {
      RectL(t);
      b_.i32(t.left);
      b_.i32(t.top);
      b_.i32(0);
      b_.i32(0);
      b_.i32(r.image->width());
      b_.i32(r.image->height());
      // The bitmap header follows the fixed part of the record, the rows follow the header.
      b_.u32(kStretchDibitsSize);
      b_.u32(kMonoBitmapInfoSize);
      b_.u32(kStretchDibitsSize + kMonoBitmapInfoSize);
      b_.u32(Fit<uint32_t>(bits.size(), "bitmap size", kEmfFormat));
      b_.u32(DIB_RGB_COLORS);
      b_.u32(SRCCOPY);
      b_.i32(Fit<int32_t>(int64_t{t.right} - t.left, "bitmap destination width", kEmfFormat));
      b_.i32(Fit<int32_t>(int64_t{t.bottom} - t.top, "bitmap destination height", kEmfFormat));
      WriteMonoBitmapInfo(b_, *r.image, bits.size(), kEmfFormat);
      b_.raw(bits);
    });
  }

 private:
  template <class Body>
  void Record(EmfRecordType type, Body body) {
    size_t start = b_.size();
    b_.u32(type);
    b_.u32(0);
    body();
    b_.pad(4);
    b_.put32(start + 4, Fit<uint32_t>(b_.size() - start, "record size", kEmfFormat));
    ++records_;
  }
  // A rectangle one dot larger to the right and below.
  static Rect Grown(const Rect& n) {
    return Rect{n.left, n.top, Fit<int32_t>(int64_t{n.right} + 1, "rectangle edge", kEmfFormat),
                Fit<int32_t>(int64_t{n.bottom} + 1, "rectangle edge", kEmfFormat)};
  }
  void RectL(const Rect& r) {
    b_.i32(r.left);
    b_.i32(r.top);
    b_.i32(r.right);
    b_.i32(r.bottom);
  }
  uint32_t Handle() {
    uint32_t h = ++nextHandle_;
    if (h > maxHandle_) maxHandle_ = h;
    return h;
  }
  void Select(uint32_t handle) {
    Record(EMR_SELECTOBJECT, [&] { b_.u32(handle); });
  }
  void SelectStock(StockObject stock) { Select(stock); }
  void Delete(uint32_t handle) {
    Record(EMR_DELETEOBJECT, [&] { b_.u32(handle); });
    --nextHandle_;
  }
  uint32_t CreatePen(const Pen& pen) {
    uint32_t h = Handle();
    Record(EMR_CREATEPEN, [&] {
      b_.u32(h);
      b_.u32(pen.style == PenStyle::Null ? PS_NULL : PS_SOLID);
      b_.i32(pen.width <= 1 ? 0 : pen.width);
      b_.i32(0);
      b_.u32(ColorRef(pen.color));
    });
    Select(h);
    return h;
  }
  // A LOGBRUSH of the given style; the hatch counts for hatched brushes only.
  uint32_t CreateBrush(Color color, uint32_t style, uint32_t hatch = 0) {
    uint32_t h = Handle();
    Record(EMR_CREATEBRUSHINDIRECT, [&] {
      b_.u32(h);
      b_.u32(style);
      b_.u32(ColorRef(color));
      b_.u32(hatch);
    });
    Select(h);
    return h;
  }
  void FilledPolygon(std::span<const Point> points, Color color) {
    if (points.size() < 3) return;
    SelectStock(NULL_PEN);
    uint32_t brush = CreateBrush(color, BS_SOLID);
    Record(EMR_POLYGON, [&] {
      Rect bounds{points[0].x, points[0].y, points[0].x, points[0].y};
      for (const Point& p : points) {
        bounds.left = std::min(bounds.left, p.x), bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x), bounds.bottom = std::max(bounds.bottom, p.y);
      }
      RectL(bounds);
      b_.u32(Fit<uint32_t>(points.size(), "polygon point count", kEmfFormat));
      for (const Point& p : points) {
        b_.i32(p.x);
        b_.i32(p.y);
      }
    });
    SelectStock(BLACK_PEN);
    SelectStock(WHITE_BRUSH);
    Delete(brush);
  }
  void RectangleRecord(EmfRecordType type, const Rect& r) {
    Record(type, [&] { RectL(r); });
  }
  void Shape(EmfRecordType type, const Rect& rect, const Pen& pen, const Brush& brush) {
    uint32_t p = CreatePen(pen);
    uint32_t b = CreateBrush(brush.color, brush.style == BrushStyle::Clear ? BS_NULL : BS_SOLID);
    RectangleRecord(type, rect.normalized());
    SelectStock(BLACK_PEN);
    SelectStock(WHITE_BRUSH);
    Delete(b);
    Delete(p);
  }
  void Header() {
    const int32_t w = picture_.width(), h = picture_.height();
    Record(EMR_HEADER, [&] {
      RectL(Rect{0, 0, w > 0 ? w - 1 : 0, h > 0 ? h - 1 : 0});  // bounds, inclusive
      // The frame in 0.01 mm: one dot taken as one pixel of a 96-per-inch screen.
      auto hundredths = [](int32_t dots, std::string_view edge) {
        return Fit<int32_t>(RoundHalfEven(dots * 2540.0 / kScreenDpi), edge, kEmfFormat);
      };
      RectL(Rect{0, 0, hundredths(w, "frame right edge (0.01 mm)"),
                 hundredths(h, "frame bottom edge (0.01 mm)")});
      b_.u32(ENHMETA_SIGNATURE);
      b_.u32(kEmfVersion);
      b_.u32(0);  // size, records and handles are filled in at the end
      b_.u32(0);
      b_.u16(0);
      b_.u16(0);  // reserved
      b_.u32(0);  // no description
      b_.u32(0);
      b_.u32(0);  // no palette
      b_.i32(kReferencePixels);
      b_.i32(kReferencePixels);
      b_.i32(kReferenceMillimetres);
      b_.i32(kReferenceMillimetres);
      b_.u32(0);  // no pixel format
      b_.u32(0);
      b_.u32(0);  // no OpenGL records
      b_.i32(kReferenceMillimetres * 1000);
      b_.i32(kReferenceMillimetres * 1000);
    });
  }

  const Picture& picture_;
  LittleEndianWriter b_;
  size_t records_ = 0;
  uint32_t nextHandle_ = 0;
  uint32_t maxHandle_ = 0;
};

}  // namespace
}  // namespace formats

std::string EncodeEmf(const Picture& picture) {
  return formats::EmfWriter(picture).Write();
}

}  // namespace corvantile
