#include "core/formats/Wmf.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/formats/Fit.h"
#include "core/formats/Gdi.h"
#include "core/formats/LittleEndian.h"
#include "core/graphics/Render.h"

namespace corvantile {
namespace formats {
namespace {

constexpr std::string_view kWmfFormat = "a Windows metafile";

// WMF record functions.
enum WmfRecordFunction : uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DELETEOBJECT = 0x01F0,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_EXTTEXTOUT = 0x0A32,
  META_STRETCHDIB = 0x0F43,
};

// The placeable header before the metafile: its key, and its checksum over the words before it.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableChecksumAt = 20;
constexpr size_t kPlaceableSize = kPlaceableChecksumAt + 2;

// The metafile header: type, its own size in words, version, file size in words, object slots,
// the largest record in words, and a field unused.
constexpr uint16_t MEMORYMETAFILE = 0x0001;
constexpr uint16_t kHeaderWords = 9;
constexpr uint16_t METAVERSION300 = 0x0300;
constexpr size_t kHeaderSizeAt = kPlaceableSize + 6;
constexpr size_t kHeaderMaxRecordAt = kHeaderSizeAt + 4 + 2;

// Every record starts with its size in words (32 bits) and its function.
constexpr uint32_t kRecordHeaderWords = 3;

// The object table: a pen and a brush, or a font, at one time.
constexpr uint16_t kObjectSlots = 3;
constexpr uint16_t kPenSlot = 0, kBrushSlot = 1, kFontSlot = 0;

// Bits already limited to 16: two bytes of a word, a half of a colour, a slot number.
uint16_t W(uint32_t v) {
  return static_cast<uint16_t>(v & 0xFFFF);
}

// Bytes as the little-endian 16-bit words a record holds; an odd byte count is padded with a
// zero.
void AppendWords(std::vector<uint16_t>& words, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t low = static_cast<uint8_t>(bytes[i]);
    uint32_t high = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    words.push_back(W(low | (high << 8)));
  }
}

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
    b_.u32(kPlaceableKey);
    b_.u16(0);
    b_.u16(0);
    b_.u16(0);
    b_.u16(w);
    b_.u16(h);
    b_.u16(kScreenDpi);
    b_.u32(0);
    uint32_t checksum = 0;
    for (size_t i = 0; i < kPlaceableChecksumAt; i += 2)
      checksum ^= static_cast<uint8_t>(b_.str()[i]) | (static_cast<uint8_t>(b_.str()[i + 1]) << 8);
    b_.u16(W(checksum));
    // Metafile header; size and the largest record are filled in at the end.
    b_.u16(MEMORYMETAFILE);
    b_.u16(kHeaderWords);
    b_.u16(METAVERSION300);
    b_.u32(0);
    b_.u16(kObjectSlots);
    b_.u32(0);
    b_.u16(0);  // no members, a field unused
    Record(META_SETWINDOWORG, {0, 0});
    Record(META_SETWINDOWEXT, {h, w});
    Record(META_SETBKMODE, {TRANSPARENT});
    Record(META_SETTEXTALIGN, {TA_BASELINE});
    picture_.forEachRecord([&](const corvantile::Record& r) { std::visit(*this, r); });
    Record(META_EOF, {});
    b_.put32(kHeaderSizeAt,
             Fit<uint32_t>((b_.size() - kPlaceableSize) / 2, "file size in words", kWmfFormat));
    b_.put32(kHeaderMaxRecordAt, maxRecord_);
    return b_.take();
  }

  void operator()(const record::FillRect& r) {
    std::optional<Rect> rect = Fitted(r.rect.normalized(), 1, 0);  // a null pen draws 1 less
    if (!rect) return;
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{r.color, BrushStyle::Solid});
    RectRecord(META_RECTANGLE, *rect);
    DeleteObjects();
  }
  void operator()(const record::Rectangle& r) {
    std::optional<Rect> rect = Fitted(r.rect.normalized(), 0, Reach(r.pen));
    if (!rect) return;
    Objects(r.pen, r.brush);
    RectRecord(META_RECTANGLE, *rect);
    DeleteObjects();
  }
  void operator()(const record::Ellipse& r) {
    const Rect n = r.rect.normalized();
    if (Fits16(n)) {
      Objects(r.pen, r.brush);
      RectRecord(META_ELLIPSE, n);
      DeleteObjects();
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
    DeleteObjects();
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
    Record(META_MOVETO, {Coord(from.y), Coord(from.x)});
    Record(META_LINETO, {Coord(to.y), Coord(to.x)});
    DeleteObjects();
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
    Record(META_SAVEDC, {});
    Record(META_INTERSECTCLIPRECT,
           {Coord(clip.bottom), Coord(clip.right), Coord(clip.top), Coord(clip.left)});
    FontFields f = Fields(r.font, r.angle);
    std::string face = r.font.face.substr(0, LF_FACESIZE - 1);
    face.resize(LF_FACESIZE, '\0');
    const uint16_t escapement = Field16(f.escapement, "font escapement");
    // The one-byte fields two to a word, the first in the low byte. The quality value sits in
    // the clip precision byte and the quality byte is 0, unlike the enhanced metafile's font.
    std::vector<uint16_t> words = {Field16(f.height, "font height"),
                                   0,  // width
                                   escapement,
                                   escapement,  // orientation
                                   Field16(f.weight, "font weight"),
                                   W(f.italic | (f.underline << 8)),
                                   W(f.strikeOut | (f.charSet << 8)),
                                   W(OUT_DEFAULT_PRECIS | (NONANTIALIASED_QUALITY << 8)),
                                   W(DEFAULT_PITCH << 8)};  // quality 0, pitch and family
    AppendWords(words, face);
    Record(META_CREATEFONTINDIRECT, words);
    Record(META_SELECTOBJECT, {kFontSlot});
    Record(META_SETTEXTCOLOR, {W(ColorRef(r.color) & 0xFFFF), W(ColorRef(r.color) >> 16)});
    std::string bytes = ToCp1251(r.text);
    std::vector<uint16_t> text = {Field16(y, "text position"),
                                  Field16(x, "text position"),
                                  Field16(bytes.size(), "text length"),
                                  ETO_CLIPPED,
                                  Coord(clip.left),
                                  Coord(clip.top),
                                  Coord(clip.right),
                                  Coord(clip.bottom)};
    if (bytes.size() % 2) bytes.push_back('\0');
    AppendWords(text, bytes);
    Record(META_EXTTEXTOUT, text);
    Record(META_DELETEOBJECT, {kFontSlot});
    Record(META_RESTOREDC, {Word(kRestoreLatest)});
  }
  void operator()(const record::Polygon& r) { FilledPolygon(r.points, r.color); }
  void operator()(const record::RectPolygon& r) { FilledPolygon(r.corners, r.color); }
  void operator()(const record::ModuleRuns& r) {
    r.forEachPolygon([&](const record::RectPolygon& run) { (*this)(run); });
  }
  void operator()(const record::HatchRect& r) {
    std::optional<Rect> rect = Fitted(r.rect.normalized(), 1, 0);
    if (!rect) return;
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{r.color, BrushStyle::Solid}, HatchCode(r.style));
    RectRecord(META_RECTANGLE, *rect);
    DeleteObjects();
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
    WriteMonoBitmapInfo(dib, *image, bits.size(), kWmfFormat);
    dib.raw(bits);
    std::vector<uint16_t> words = {W(SRCCOPY & 0xFFFF),
                                   W(SRCCOPY >> 16),
                                   W(DIB_RGB_COLORS),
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
    Record(META_STRETCHDIB, words);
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
  void FilledPolygon(std::span<const Point> points, Color color) {
    if (points.size() < 3) return;
    const bool fits = std::all_of(points.begin(), points.end(), [](const Point& p) {
      return Fits16(int64_t{p.x}) && Fits16(int64_t{p.y});
    });
    std::vector<Point> clipped;
    if (!fits) {
      const Rect box = Box(0);
      std::vector<PointF> corners;
      corners.reserve(points.size());
      for (const Point& p : points)
        corners.push_back(PointF{static_cast<double>(p.x), static_cast<double>(p.y)});
      clipped = Rounded(ClipPolygon(std::move(corners), box), box);
      if (clipped.size() < 3) return;
    }
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{color, BrushStyle::Solid});
    PolygonRecord(fits ? points : std::span<const Point>(clipped));
    DeleteObjects();
  }
  void PolygonRecord(std::span<const Point> points) {
    std::vector<uint16_t> words = {Field16(points.size(), "polygon point count")};
    for (const Point& p : points) {
      words.push_back(Coord(p.x));
      words.push_back(Coord(p.y));
    }
    Record(META_POLYGON, words);
  }
  void Record(WmfRecordFunction function, const std::vector<uint16_t>& words) {
    const uint32_t size =
        Fit<uint32_t>(kRecordHeaderWords + words.size(), "record size", kWmfFormat);
    b_.u32(size);
    b_.u16(function);
    for (uint16_t w : words)
      b_.u16(w);
    if (size > maxRecord_) maxRecord_ = size;
  }
  // A pen in slot 0 and a brush in slot 1, both selected; a hatch code makes the brush hatched.
  void Objects(const Pen& pen, const Brush& brush, std::optional<uint16_t> hatch = {}) {
    uint32_t color = ColorRef(pen.color);
    Record(META_CREATEPENINDIRECT, {pen.style == PenStyle::Null ? PS_NULL : PS_SOLID,
                                    Coord(PenWidth(pen)), 0, W(color & 0xFFFF), W(color >> 16)});
    Record(META_SELECTOBJECT, {kPenSlot});
    uint32_t fill = ColorRef(brush.color);
    const uint16_t style = hatch                              ? BS_HATCHED
                           : brush.style == BrushStyle::Clear ? BS_NULL
                                                              : BS_SOLID;
    Record(META_CREATEBRUSHINDIRECT, {style, W(fill & 0xFFFF), W(fill >> 16), hatch.value_or(0)});
    Record(META_SELECTOBJECT, {kBrushSlot});
  }
  // The pen and the brush, deleted by their slots.
  void DeleteObjects() {
    Record(META_DELETEOBJECT, {kPenSlot});
    Record(META_DELETEOBJECT, {kBrushSlot});
  }
  void RectRecord(WmfRecordFunction function, const Rect& r) {
    Record(function, {Coord(r.bottom), Coord(r.right), Coord(r.top), Coord(r.left)});
  }

  const Picture& picture_;
  const int16_t width_;
  const int16_t height_;
  LittleEndianWriter b_;
  uint32_t maxRecord_ = 0;
};

}  // namespace
}  // namespace formats

std::string EncodeWmf(const Picture& picture) {
  return formats::WmfWriter(picture).Write();
}

}  // namespace corvantile
