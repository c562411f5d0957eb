#include "core/formats/ImageFiles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/formats/LittleEndian.h"
#include "core/graphics/Render.h"

namespace corvantile {
namespace {

constexpr std::string_view kEmfFormat = "an enhanced metafile";
constexpr std::string_view kWmfFormat = "a Windows metafile";
constexpr std::string_view kBmpFormat = "a Windows bitmap";

std::string Number(double x) {
  char text[64];
  std::snprintf(text, sizeof text, std::isfinite(x) ? "%.0f" : "%g", x);
  return text;
}

// Every number stored in a fixed-width field of a file passes here: a value the field cannot
// hold ends the save with a message naming the field, never a wrapped number in the file.
// Floating-point values arrive rounded to whole numbers.
template <class Field, class Value>
Field Fit(Value value, std::string_view field, std::string_view format) {
  using Limits = std::numeric_limits<Field>;
  bool fits;
  std::string text;
  if constexpr (std::is_floating_point_v<Value>) {
    fits =
        value >= static_cast<double>(Limits::min()) && value <= static_cast<double>(Limits::max());
    text = Number(value);
  } else {
    fits = std::in_range<Field>(value);
    text = std::to_string(value);
  }
  if (!fits)
    throw RangeFailure("the " + std::string(field) + " " + text + " does not fit the " +
                       std::to_string(Limits::digits + Limits::is_signed) + "-bit field of " +
                       std::string(format) + " (" + std::to_string(Limits::min()) + " to " +
                       std::to_string(Limits::max()) + ")");
  return static_cast<Field>(value);
}

uint32_t ColorRef(Color c) {
  return c.r | (c.g << 8) | (c.b << 16);
}
// Bits already limited to 16: two bytes of a word, a half of a colour, a slot number.
uint16_t W(uint32_t v) {
  return static_cast<uint16_t>(v & 0xFFFF);
}

// Bytes as the little-endian 16-bit words a Windows metafile record holds; an odd byte count
// is padded with a zero.
void AppendWords(std::vector<uint16_t>& words, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t low = static_cast<uint8_t>(bytes[i]);
    uint32_t high = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    words.push_back(W(low | (high << 8)));
  }
}

// The rows of a device-independent bitmap: bottom-up, padded to 4 bytes; a set bit is colour 1.
std::string DibBits(const MonoBitmap& image) {
  size_t stride = ((static_cast<size_t>(image.width()) + 31) / 32) * 4;
  std::string bits(stride * static_cast<size_t>(image.height()), '\0');
  for (int32_t y = 0; y < image.height(); ++y)
    std::memcpy(bits.data() + stride * static_cast<size_t>(image.height() - 1 - y), image.row(y),
                image.stride());
  return bits;
}

// BITMAPINFOHEADER with the two-colour table: 0 white, 1 black.
void MonoBitmapInfo(LittleEndianWriter& b, const MonoBitmap& image, size_t bitsSize,
                    std::string_view format) {
  b.u32(40);
  b.i32(image.width());
  b.i32(image.height());
  b.u16(1);
  b.u16(1);
  b.u32(0);
  b.u32(Fit<uint32_t>(bitsSize, "bitmap size", format));
  b.i32(8000);  // 8 dots per millimetre
  b.i32(8000);
  b.u32(2);
  b.u32(2);
  b.u32(0x00FFFFFF);
  b.u32(0x00000000);
}

constexpr int kTransparent = 1;
constexpr int kBaseline = 24;          // TA_BASELINE | TA_LEFT | TA_NOUPDATECP
constexpr uint16_t kSolidBrush = 0;    // BS_SOLID
constexpr uint16_t kHollowBrush = 1;   // BS_NULL
constexpr uint16_t kHatchedBrush = 2;  // BS_HATCHED

uint16_t HatchCode(record::HatchStyle style) {
  switch (style) {
    case record::HatchStyle::DiagCross:
      return 5;  // HS_DIAGCROSS
  }
  return 5;
}

// A font's numbers before they meet the field widths of a format.
struct FontFields {
  int64_t height, weight;
  double escapement;
  uint8_t italic, underline, strikeOut, charSet;
};
FontFields Fields(const FontSpec& f, double angle) {
  return FontFields{-static_cast<int64_t>(f.height),
                    f.bold ? 700 : 400,
                    std::round(angle * 10),
                    f.italic,
                    f.underline,
                    f.strikeOut,
                    f.charSet};
}

// ---------------------------------------------------------------- enhanced metafile
class EmfWriter {
 public:
  explicit EmfWriter(const Picture& p) : picture_(p) {}

  std::string Write() {
    Header();
    Record(18, [&] { b_.u32(kTransparent); });  // SETBKMODE
    Record(22, [&] { b_.u32(kBaseline); });     // SETTEXTALIGN
    picture_.forEachRecord([&](const corvantile::Record& r) { std::visit(*this, r); });
    Record(14, [&] {  // EOF
      b_.u32(0);
      b_.u32(16);
      b_.u32(20);
    });
    b_.put32(48, Fit<uint32_t>(b_.size(), "file size", kEmfFormat));
    b_.put32(52, Fit<uint32_t>(records_, "record count", kEmfFormat));
    b_.put16(56, Fit<uint16_t>(maxHandle_ + 1, "handle count", kEmfFormat));
    return b_.take();
  }

  void operator()(const record::FillRect& r) {
    Rect n = r.rect.normalized();
    SelectStock(kNullPen);
    uint32_t brush = CreateBrush(r.color, kSolidBrush);
    RectangleRecord(43, Grown(n));  // a null pen draws 1 less
    Delete(brush);
  }
  void operator()(const record::Rectangle& r) { Shape(43, r.rect, r.pen, r.brush); }
  void operator()(const record::Ellipse& r) { Shape(42, r.rect, r.pen, r.brush); }
  void operator()(const record::Line& r) {
    uint32_t pen = CreatePen(r.pen);
    Record(27, [&] {  // MOVETOEX
      b_.i32(r.from.x);
      b_.i32(r.from.y);
    });
    Record(54, [&] {  // LINETO
      b_.i32(r.to.x);
      b_.i32(r.to.y);
    });
    SelectStock(kBlackPen);
    Delete(pen);
  }
  void operator()(const record::Text& r) {
    Rect clip = r.clip.normalized();
    QFontMetricsF metrics(ToQtFont(r.font));
    Record(33, [] {});                 // SAVEDC
    Record(30, [&] { RectL(clip); });  // INTERSECTCLIPRECT
    uint32_t font = Handle();
    Record(82, [&] {  // EXTCREATEFONTINDIRECTW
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
      b_.u8(0);  // precision, quality, pitch and family: defaults
      b_.u8(0);
      b_.u8(3);  // non-antialiased quality
      b_.u8(0);
      std::u16string face = Utf8ToUtf16(r.font.face).substr(0, 31);
      face.resize(32, u'\0');
      for (char16_t c : face)
        b_.u16(c);
    });
    Select(font);
    Record(24, [&] { b_.u32(ColorRef(r.color)); });  // SETTEXTCOLOR
    Record(84, [&] {                                 // EXTTEXTOUTW
      size_t start = b_.size() - 8;
      RectL(clip);  // bounds
      b_.u32(1);    // GM_COMPATIBLE
      b_.f32(0);
      b_.f32(0);
      b_.i32(Fit<int32_t>(std::round(r.x), "text position", kEmfFormat));
      b_.i32(Fit<int32_t>(std::round(r.y), "text position", kEmfFormat));
      b_.u32(Fit<uint32_t>(r.text.size(), "text length", kEmfFormat));
      size_t offString = b_.size();
      b_.u32(0);
      b_.u32(0x4);  // ETO_CLIPPED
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
    SelectStock(kSystemFont);
    Delete(font);
    Record(34, [&] { b_.i32(-1); });  // RESTOREDC
  }
  void operator()(const record::Polygon& r) {
    if (r.points.size() < 3) return;
    SelectStock(kNullPen);
    uint32_t brush = CreateBrush(r.color, kSolidBrush);
    Record(3, [&] {  // POLYGON
      Rect bounds{r.points[0].x, r.points[0].y, r.points[0].x, r.points[0].y};
      for (const Point& p : r.points) {
        bounds.left = std::min(bounds.left, p.x), bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x), bounds.bottom = std::max(bounds.bottom, p.y);
      }
      RectL(bounds);
      b_.u32(Fit<uint32_t>(r.points.size(), "polygon point count", kEmfFormat));
      for (const Point& p : r.points) {
        b_.i32(p.x);
        b_.i32(p.y);
      }
    });
    SelectStock(kBlackPen);
    SelectStock(kWhiteBrush);
    Delete(brush);
  }
  void operator()(const record::HatchRect& r) {
    Rect n = r.rect.normalized();
    SelectStock(kNullPen);
    uint32_t brush = CreateBrush(r.color, kHatchedBrush, HatchCode(r.style));
    RectangleRecord(43, Grown(n));  // a null pen draws 1 less
    SelectStock(kBlackPen);
    SelectStock(kWhiteBrush);
    Delete(brush);
  }
  void operator()(const record::Bitmap& r) {
    if (r.image == nullptr || r.image->width() == 0 || r.image->height() == 0) return;
    Rect t = r.target.normalized();
    std::string bits = DibBits(*r.image);
    Record(81, [&] {  // STRETCHDIBITS
      RectL(t);
      b_.i32(t.left);
      b_.i32(t.top);
      b_.i32(0);
      b_.i32(0);
      b_.i32(r.image->width());
      b_.i32(r.image->height());
      const uint32_t header = 80;  // the fixed part of the record
      b_.u32(header);
      b_.u32(48);
      b_.u32(header + 48);
      b_.u32(Fit<uint32_t>(bits.size(), "bitmap size", kEmfFormat));
      b_.u32(0);           // DIB_RGB_COLORS
      b_.u32(0x00CC0020);  // SRCCOPY
      b_.i32(Fit<int32_t>(int64_t{t.right} - t.left, "bitmap destination width", kEmfFormat));
      b_.i32(Fit<int32_t>(int64_t{t.bottom} - t.top, "bitmap destination height", kEmfFormat));
      MonoBitmapInfo(b_, *r.image, bits.size(), kEmfFormat);
      b_.raw(bits);
    });
  }

 private:
  static constexpr uint32_t kBlackPen = 0x80000007, kNullPen = 0x80000008, kSystemFont = 0x8000000D,
                            kWhiteBrush = 0x80000000;

  template <class Body>
  void Record(uint32_t type, Body body) {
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
    Record(37, [&] { b_.u32(handle); });
  }
  void SelectStock(uint32_t stock) { Select(stock); }
  void Delete(uint32_t handle) {
    Record(40, [&] { b_.u32(handle); });
    --nextHandle_;
  }
  uint32_t CreatePen(const Pen& pen) {
    uint32_t h = Handle();
    Record(38, [&] {
      b_.u32(h);
      b_.u32(pen.style == PenStyle::Null ? 5 : 0);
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
    Record(39, [&] {
      b_.u32(h);
      b_.u32(style);
      b_.u32(ColorRef(color));
      b_.u32(hatch);
    });
    Select(h);
    return h;
  }
  void RectangleRecord(uint32_t type, const Rect& r) {
    Record(type, [&] { RectL(r); });
  }
  void Shape(uint32_t type, const Rect& rect, const Pen& pen, const Brush& brush) {
    uint32_t p = CreatePen(pen);
    uint32_t b =
        CreateBrush(brush.color, brush.style == BrushStyle::Clear ? kHollowBrush : kSolidBrush);
    RectangleRecord(type, rect.normalized());
    SelectStock(kBlackPen);
    SelectStock(kWhiteBrush);
    Delete(b);
    Delete(p);
  }
  void Header() {
    const int32_t w = picture_.width(), h = picture_.height();
    Record(1, [&] {
      RectL(Rect{0, 0, w > 0 ? w - 1 : 0, h > 0 ? h - 1 : 0});  // bounds, inclusive
      // The frame in 0.01 mm: one dot taken as one pixel of a 96-per-inch screen.
      auto hundredths = [](int32_t dots, std::string_view edge) {
        return Fit<int32_t>(RoundHalfEven(dots * 2540.0 / kScreenDpi), edge, kEmfFormat);
      };
      RectL(Rect{0, 0, hundredths(w, "frame right edge (0.01 mm)"),
                 hundredths(h, "frame bottom edge (0.01 mm)")});
      b_.u32(0x464D4520);  // " EMF"
      b_.u32(0x00010000);
      b_.u32(0);  // size, records and handles are filled in at the end
      b_.u32(0);
      b_.u16(0);
      b_.u16(0);
      b_.u32(0);  // no description
      b_.u32(0);
      b_.u32(0);    // no palette
      b_.i32(960);  // the reference screen: 960 pixels on 254 mm is 96 per inch
      b_.i32(960);
      b_.i32(254);
      b_.i32(254);
      b_.u32(0);
      b_.u32(0);
      b_.u32(0);
      b_.i32(254000);
      b_.i32(254000);
    });
  }

  const Picture& picture_;
  LittleEndianWriter b_;
  size_t records_ = 0;
  uint32_t nextHandle_ = 0;
  uint32_t maxHandle_ = 0;
};

// ---------------------------------------------------------------- Windows metafile
// Coordinates are 16-bit. A record whose geometry fits is written as it is; geometry that reaches
// further is clipped to a box around the label that the format can hold, which changes nothing
// on the label: only the label's own rectangle is visible.

constexpr int64_t kMin16 = std::numeric_limits<int16_t>::min();
constexpr int64_t kMax16 = std::numeric_limits<int16_t>::max();
// Chords of a flattened ellipse stay this close to the curve, in dots.
constexpr double kChordError = 0.25;
constexpr size_t kMaxEllipsePoints = size_t{1} << 20;

struct PointF {
  double x, y;
};

bool Fits16(int64_t v) {
  return v >= kMin16 && v <= kMax16;
}
bool Fits16(double v) {
  return v >= static_cast<double>(kMin16) && v <= static_cast<double>(kMax16);
}
bool Fits16(const Rect& r) {
  return Fits16(int64_t{r.left}) && Fits16(int64_t{r.top}) && Fits16(int64_t{r.right}) &&
         Fits16(int64_t{r.bottom});
}

Rect Intersected(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return r.right > r.left && r.bottom > r.top ? r : Rect{};
}
bool IsEmpty(const Rect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// Liang-Barsky: the parameters t0 <= t1 of the part of a + t (b - a), 0 <= t <= 1, inside the
// closed box, if there is one.
std::optional<std::pair<double, double>> ClipSegment(PointF a, PointF b, const Rect& box) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;  // parallel to this side and outside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return std::nullopt;
  }
  return std::pair{t0, t1};
}

// Sutherland-Hodgman: the polygon cut by each side of the closed box in turn.
std::vector<PointF> ClipPolygon(std::vector<PointF> points, const Rect& box) {
  auto cut = [&points](auto inside, auto cross) {
    std::vector<PointF> kept;
    kept.reserve(points.size() + 4);
    for (size_t i = 0; i < points.size(); ++i) {
      const PointF& previous = points[(i + points.size() - 1) % points.size()];
      const PointF& current = points[i];
      if (inside(current) != inside(previous)) kept.push_back(cross(previous, current));
      if (inside(current)) kept.push_back(current);
    }
    points = std::move(kept);
  };
  auto atX = [](double x) {
    return [x](PointF a, PointF b) {
      return PointF{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
    };
  };
  auto atY = [](double y) {
    return [y](PointF a, PointF b) {
      return PointF{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
    };
  };
  const double left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  cut([left](PointF p) { return p.x >= left; }, atX(left));
  cut([right](PointF p) { return p.x <= right; }, atX(right));
  cut([top](PointF p) { return p.y >= top; }, atY(top));
  cut([bottom](PointF p) { return p.y <= bottom; }, atY(bottom));
  return points;
}

// The nearest whole point, kept inside the box.
Point Rounded(PointF p, const Rect& box) {
  auto round = [](double v, int32_t low, int32_t high) {
    return Fit<int32_t>(
        std::clamp(std::round(v), static_cast<double>(low), static_cast<double>(high)),
        "coordinate", kWmfFormat);
  };
  return Point{round(p.x, box.left, box.right), round(p.y, box.top, box.bottom)};
}

// The corners rounded, without the repeats rounding makes.
std::vector<Point> Rounded(const std::vector<PointF>& points, const Rect& box) {
  std::vector<Point> result;
  result.reserve(points.size());
  for (const PointF& p : points) {
    Point q = Rounded(p, box);
    if (result.empty() || !(result.back() == q)) result.push_back(q);
  }
  while (result.size() > 1 && result.back() == result.front())
    result.pop_back();
  return result;
}

// The line a pen follows round an ellipse (the renderer's: the rectangle one dot smaller), as a
// polygon whose chords stay within kChordError of the curve.
std::vector<PointF> EllipseOutline(const Rect& n) {
  const double a = (static_cast<double>(n.right) - 1 - n.left) / 2;
  const double b = (static_cast<double>(n.bottom) - 1 - n.top) / 2;
  const double cx = n.left + a, cy = n.top + b;
  const double radius = std::max(a, b);
  const double step =
      radius > kChordError ? 2 * std::acos(1 - kChordError / radius) : std::numbers::pi / 4;
  const double wanted = std::ceil(2 * std::numbers::pi / step);
  const size_t count = wanted >= static_cast<double>(kMaxEllipsePoints)
                           ? kMaxEllipsePoints
                           : std::max<size_t>(8, static_cast<size_t>(wanted));
  std::vector<PointF> points(count);
  for (size_t i = 0; i < count; ++i) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
    points[i] = PointF{cx + a * std::cos(angle), cy + b * std::sin(angle)};
  }
  return points;
}

// Pens wider than the format holds are as wide as it holds: such a pen covers the label anyway.
int32_t PenWidth(const Pen& pen) {
  return pen.width <= 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(pen.width, kMax16));
}
// How far ink reaches from the geometry a pen follows, with room to spare.
int32_t Reach(const Pen& pen) {
  return pen.style == PenStyle::Null ? 0 : PenWidth(pen);
}

class WmfWriter {
 public:
  explicit WmfWriter(const Picture& p)
      : picture_(p),
        width_(Fit<int16_t>(p.width(), "label width in dots", kWmfFormat)),
        height_(Fit<int16_t>(p.height(), "label height in dots", kWmfFormat)) {}

  std::string Write() {
    const uint16_t w = Word(width_), h = Word(height_);
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    b_.u32(0x9AC6CDD7);
    b_.u16(0);
    b_.u16(0);
    b_.u16(0);
    b_.u16(w);
    b_.u16(h);
    b_.u16(kScreenDpi);
    b_.u32(0);
    uint32_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
      checksum ^= static_cast<uint8_t>(b_.str()[i]) | (static_cast<uint8_t>(b_.str()[i + 1]) << 8);
    b_.u16(W(checksum));
    // Metafile header; size and the largest record are filled in at the end.
    b_.u16(1);
    b_.u16(9);
    b_.u16(0x0300);
    b_.u32(0);
    b_.u16(3);  // pen, brush and font at most at one time
    b_.u32(0);
    b_.u16(0);
    Record(0x020B, {0, 0});  // SETWINDOWORG
    Record(0x020C, {h, w});  // SETWINDOWEXT
    Record(0x0102, {kTransparent});
    Record(0x012E, {kBaseline});
    picture_.forEachRecord([&](const corvantile::Record& r) { std::visit(*this, r); });
    Record(0x0000, {});  // EOF
    b_.put32(22 + 6, Fit<uint32_t>((b_.size() - 22) / 2, "file size in words", kWmfFormat));
    b_.put32(22 + 12, maxRecord_);
    return b_.take();
  }

  void operator()(const record::FillRect& r) {
    std::optional<Rect> rect = Fitted(r.rect.normalized(), 1, 0);  // a null pen draws 1 less
    if (!rect) return;
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{r.color, BrushStyle::Solid});
    RectRecord(0x041B, *rect);
    DeleteObjects(2);
  }
  void operator()(const record::Rectangle& r) {
    std::optional<Rect> rect = Fitted(r.rect.normalized(), 0, Reach(r.pen));
    if (!rect) return;
    Objects(r.pen, r.brush);
    RectRecord(0x041B, *rect);
    DeleteObjects(2);
  }
  void operator()(const record::Ellipse& r) {
    const Rect n = r.rect.normalized();
    if (Fits16(n)) {
      Objects(r.pen, r.brush);
      RectRecord(0x0418, n);
      DeleteObjects(2);
      return;
    }
    // Clamping the rectangle would bend the visible arc: the ellipse goes as a polygon cut to the
    // box instead, drawn with the same pen and brush.
    if (IsEmpty(n) || (r.pen.style == PenStyle::Null && r.brush.style == BrushStyle::Clear)) return;
    const Rect box = Box(Reach(r.pen));
    std::vector<Point> points = Rounded(ClipPolygon(EllipseOutline(n), box), box);
    if (points.size() < 3) return;
    Objects(r.pen, r.brush);
    PolygonRecord(points);
    DeleteObjects(2);
  }
  void operator()(const record::Line& r) {
    Point from = r.from, to = r.to;
    if (!(Fits16(int64_t{from.x}) && Fits16(int64_t{from.y}) && Fits16(int64_t{to.x}) &&
          Fits16(int64_t{to.y}))) {
      // Cut, not clamped, so that the part on the label keeps its direction.
      const Rect box = Box(Reach(r.pen));
      const PointF a{static_cast<double>(from.x), static_cast<double>(from.y)};
      const PointF b{static_cast<double>(to.x), static_cast<double>(to.y)};
      std::optional<std::pair<double, double>> part = ClipSegment(a, b, box);
      if (!part) return;
      auto at = [&](double t) {
        return Rounded(PointF{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, box);
      };
      from = part->first == 0 ? from : at(part->first);
      to = part->second == 1 ? to : at(part->second);
    }
    Objects(r.pen, Brush{kWhite, BrushStyle::Clear});
    Record(0x0214, {Coord(from.y), Coord(from.x)});
    Record(0x0213, {Coord(to.y), Coord(to.x)});
    DeleteObjects(2);
  }
  void operator()(const record::Text& r) {
    Rect clip = r.clip.normalized();
    const double x = std::round(r.x), y = std::round(r.y);
    if (!(Fits16(clip) && Fits16(x) && Fits16(y))) {
      // Only what falls on the label shows: the clip is cut to the box, and a run that cannot
      // reach the label is left out. One that can and starts beyond the range fails below.
      clip = Clamped(clip, Box(0));
      const Rect visible = Intersected(clip, Rect{0, 0, width_, height_});
      if (IsEmpty(visible)) return;
      if (!(Fits16(x) && Fits16(y)) && !Reaches(r, visible)) return;
    }
    Record(0x001E, {});  // SAVEDC
    Record(0x0416, {Coord(clip.bottom), Coord(clip.right), Coord(clip.top), Coord(clip.left)});
    FontFields f = Fields(r.font, r.angle);
    std::string face = r.font.face.substr(0, 31);
    face.resize(32, '\0');
    const uint16_t escapement = Field16(f.escapement, "font escapement");
    std::vector<uint16_t> words = {Field16(f.height, "font height"),
                                   0,
                                   escapement,
                                   escapement,
                                   Field16(f.weight, "font weight"),
                                   W(f.italic | (f.underline << 8)),
                                   W(f.strikeOut | (f.charSet << 8)),
                                   W(3 << 8),
                                   0};
    AppendWords(words, face);
    Record(0x02FB, words);  // CREATEFONTINDIRECT, slot 0
    Record(0x012D, {0});
    Record(0x0209, {W(ColorRef(r.color) & 0xFFFF), W(ColorRef(r.color) >> 16)});
    std::string bytes = ToCp1251(r.text);
    std::vector<uint16_t> text = {Field16(y, "text position"),
                                  Field16(x, "text position"),
                                  Field16(bytes.size(), "text length"),
                                  0x4,
                                  Coord(clip.left),
                                  Coord(clip.top),
                                  Coord(clip.right),
                                  Coord(clip.bottom)};
    if (bytes.size() % 2) bytes.push_back('\0');
    AppendWords(text, bytes);
    Record(0x0A32, text);  // EXTTEXTOUT, clipped
    Record(0x01F0, {0});
    Record(0x0127, {0xFFFF});  // RESTOREDC -1
  }
  void operator()(const record::Polygon& r) {
    if (r.points.size() < 3) return;
    const bool fits = std::all_of(r.points.begin(), r.points.end(), [](const Point& p) {
      return Fits16(int64_t{p.x}) && Fits16(int64_t{p.y});
    });
    std::vector<Point> clipped;
    if (!fits) {
      const Rect box = Box(0);
      std::vector<PointF> corners;
      corners.reserve(r.points.size());
      for (const Point& p : r.points)
        corners.push_back(PointF{static_cast<double>(p.x), static_cast<double>(p.y)});
      clipped = Rounded(ClipPolygon(std::move(corners), box), box);
      if (clipped.size() < 3) return;
    }
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{r.color, BrushStyle::Solid});
    PolygonRecord(fits ? r.points : clipped);
    DeleteObjects(2);
  }
  void operator()(const record::HatchRect& r) {
    std::optional<Rect> rect = Fitted(r.rect.normalized(), 1, 0);
    if (!rect) return;
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{r.color, BrushStyle::Solid}, HatchCode(r.style));
    RectRecord(0x041B, *rect);
    DeleteObjects(2);
  }
  void operator()(const record::Bitmap& r) {
    if (r.image == nullptr || r.image->width() == 0 || r.image->height() == 0) return;
    Rect t = r.target.normalized();
    std::shared_ptr<const MonoBitmap> image = r.image;
    if (!(Fits16(t) && Fits16(int64_t{t.right} - t.left) && Fits16(int64_t{t.bottom} - t.top) &&
          Fits16(int64_t{image->width()}) && Fits16(int64_t{image->height()}))) {
      // The part on the label, drawn as the renderer draws it, one pixel a dot.
      t = Intersected(t, Rect{0, 0, width_, height_});
      if (IsEmpty(t)) return;
      image = std::make_shared<const MonoBitmap>(VisiblePart(r, t));
    }
    std::string bits = DibBits(*image);
    LittleEndianWriter dib;
    MonoBitmapInfo(dib, *image, bits.size(), kWmfFormat);
    dib.raw(bits);
    std::vector<uint16_t> words = {0x0020,
                                   0x00CC,  // SRCCOPY
                                   0,       // DIB_RGB_COLORS
                                   Coord(image->height()),
                                   Coord(image->width()),
                                   0,
                                   0,
                                   Coord(int64_t{t.bottom} - t.top),
                                   Coord(int64_t{t.right} - t.left),
                                   Coord(t.top),
                                   Coord(t.left)};
    const std::string& d = dib.str();
    AppendWords(words, d);
    Record(0x0F43, words);  // STRETCHDIB
  }

 private:
  // The 16 bits of a signed field.
  static uint16_t Word(int16_t v) { return static_cast<uint16_t>(v); }
  template <class Value>
  static uint16_t Field16(Value v, std::string_view field) {
    return Word(Fit<int16_t>(v, field, kWmfFormat));
  }
  static uint16_t Coord(int64_t v) { return Field16(v, "coordinate"); }

  // Where geometry the format cannot hold is cut to: the label grown on every side by its longer
  // side and the reach of the pen, within the 16-bit range. An outline moved onto its edge stays
  // off the label, unless the label itself nearly fills the range.
  Rect Box(int32_t reach) const {
    const int64_t grow = int64_t{std::max(width_, height_)} + reach;
    auto limit = [](int64_t v) { return static_cast<int32_t>(std::clamp(v, kMin16, kMax16)); };
    return Rect{limit(-grow), limit(-grow), limit(width_ + grow), limit(height_ + grow)};
  }
  static Rect Clamped(const Rect& r, const Rect& box) {
    return Rect{std::clamp(r.left, box.left, box.right), std::clamp(r.top, box.top, box.bottom),
                std::clamp(r.right, box.left, box.right),
                std::clamp(r.bottom, box.top, box.bottom)};
  }
  // A normalized rectangle, grown to the right and below, as the format can hold it: unchanged
  // when it fits, else clamped to the box; none when it lies outside the box.
  std::optional<Rect> Fitted(const Rect& n, int64_t grow, int32_t reach) const {
    const int64_t right = int64_t{n.right} + grow, bottom = int64_t{n.bottom} + grow;
    if (Fits16(n) && Fits16(right) && Fits16(bottom))
      return Rect{n.left, n.top, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    const Rect box = Box(reach);
    if (right <= box.left || n.left >= box.right || bottom <= box.top || n.top >= box.bottom)
      return std::nullopt;
    const Rect inside{n.left, n.top, static_cast<int32_t>(std::min<int64_t>(right, box.right)),
                      static_cast<int32_t>(std::min<int64_t>(bottom, box.bottom))};
    return Clamped(inside, box);
  }
  // Whether any of the run can fall on the visible rectangle: its ink lies within its advance and
  // a few line heights of the origin, whichever way it turns.
  static bool Reaches(const record::Text& r, const Rect& visible) {
    QFontMetricsF metrics(ToQtFont(r.font));
    const double reach = metrics.horizontalAdvance(QString::fromStdU16String(r.text)) +
                         2 * metrics.height() + metrics.maxWidth();
    const double dx = std::max({visible.left - r.x, 0.0, r.x - visible.right});
    const double dy = std::max({visible.top - r.y, 0.0, r.y - visible.bottom});
    return !(std::hypot(dx, dy) > reach);
  }
  MonoBitmap VisiblePart(const record::Bitmap& r, const Rect& visible) const {
    const int32_t w = visible.right - visible.left, h = visible.bottom - visible.top;
    CheckBitmapSize(w, h);
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
      throw ResourceFailure("Out of memory: cannot allocate a bitmap of " + std::to_string(w) +
                            " x " + std::to_string(h) + " pixels");
    image.fill(Qt::white);
    QPainter painter(&image);
    PlayPicture(Picture(width_, height_).appended({r}), painter,
                QRectF(-visible.left, -visible.top, width_, height_));
    painter.end();
    return ReduceNearest(image);
  }
  void PolygonRecord(const std::vector<Point>& points) {
    std::vector<uint16_t> words = {Field16(points.size(), "polygon point count")};
    for (const Point& p : points) {
      words.push_back(Coord(p.x));
      words.push_back(Coord(p.y));
    }
    Record(0x0324, words);  // POLYGON
  }
  void Record(uint16_t function, const std::vector<uint16_t>& words) {
    const uint32_t size = Fit<uint32_t>(3 + words.size(), "record size", kWmfFormat);
    b_.u32(size);
    b_.u16(function);
    for (uint16_t w : words)
      b_.u16(w);
    if (size > maxRecord_) maxRecord_ = size;
  }
  // A pen in slot 0 and a brush in slot 1, both selected; a hatch code makes the brush hatched.
  void Objects(const Pen& pen, const Brush& brush, std::optional<uint16_t> hatch = {}) {
    uint32_t color = ColorRef(pen.color);
    Record(0x02FA, {W(pen.style == PenStyle::Null ? 5 : 0), Coord(PenWidth(pen)), 0,
                    W(color & 0xFFFF), W(color >> 16)});
    Record(0x012D, {0});
    uint32_t fill = ColorRef(brush.color);
    const uint16_t style = hatch                              ? kHatchedBrush
                           : brush.style == BrushStyle::Clear ? kHollowBrush
                                                              : kSolidBrush;
    Record(0x02FC, {style, W(fill & 0xFFFF), W(fill >> 16), hatch.value_or(0)});
    Record(0x012D, {1});
  }
  void DeleteObjects(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      Record(0x01F0, {W(i)});
  }
  void RectRecord(uint16_t function, const Rect& r) {
    Record(function, {Coord(r.bottom), Coord(r.right), Coord(r.top), Coord(r.left)});
  }

  const Picture& picture_;
  const int16_t width_;
  const int16_t height_;
  LittleEndianWriter b_;
  uint32_t maxRecord_ = 0;
};

}  // namespace

std::string EncodeBmp8(const MonoBitmap& image) {
  const size_t stride = ((static_cast<size_t>(image.width()) + 3) / 4) * 4;
  const size_t bits = stride * static_cast<size_t>(image.height());
  LittleEndianWriter b;
  b.raw("BM");
  // A full table of 256 colours: readers that guess a greyscale image from a short table
  // would misread the two indices.
  constexpr uint32_t kTable = 256 * 4;
  b.u32(Fit<uint32_t>(14 + 40 + kTable + bits, "file size", kBmpFormat));
  b.u32(0);
  b.u32(14 + 40 + kTable);
  b.u32(40);
  b.i32(image.width());
  b.i32(image.height());  // bottom-up
  b.u16(1);
  b.u16(8);
  b.u32(0);
  b.u32(Fit<uint32_t>(bits, "image size", kBmpFormat));
  b.i32(8000);
  b.i32(8000);
  b.u32(256);
  b.u32(2);
  b.u32(0x00000000);  // 0 black
  b.u32(0x00FFFFFF);  // 1 white
  for (int i = 2; i < 256; ++i)
    b.u32(0);
  std::string row(stride, '\0');
  for (int32_t y = image.height() - 1; y >= 0; --y) {
    for (int32_t x = 0; x < image.width(); ++x)
      row[x] = image.black(x, y) ? 0 : 1;
    b.raw(row);
  }
  return b.take();
}

std::string EncodeEmf(const Picture& picture) {
  return EmfWriter(picture).Write();
}

std::string EncodeWmf(const Picture& picture) {
  return WmfWriter(picture).Write();
}

}  // namespace corvantile
