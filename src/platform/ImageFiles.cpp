#include "platform/ImageFiles.h"

#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "platform/Codec.h"
#include "platform/Failure.h"
#include "platform/Render.h"
#include "platform/Rounding.h"

namespace corvantile {
namespace {

// Little-endian fields of the file formats.
class Bytes {
 public:
  void u8(uint32_t v) { s_.push_back(static_cast<char>(v & 0xFF)); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void i16(int32_t v) { u16(static_cast<uint32_t>(v) & 0xFFFF); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void f32(float v) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
  }
  void raw(std::string_view b) { s_.append(b); }
  void pad(size_t multiple) {
    while (s_.size() % multiple != 0)
      s_.push_back('\0');
  }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      s_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  void put16(size_t at, uint32_t v) {
    s_[at] = static_cast<char>(v & 0xFF);
    s_[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  size_t size() const { return s_.size(); }
  std::string& str() { return s_; }

 private:
  std::string s_;
};

uint32_t ColorRef(Color c) {
  return c.r | (c.g << 8) | (c.b << 16);
}
uint16_t W(uint32_t v) {
  return static_cast<uint16_t>(v);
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
void MonoBitmapInfo(Bytes& b, const MonoBitmap& image, size_t bitsSize) {
  b.u32(40);
  b.i32(image.width());
  b.i32(image.height());
  b.u16(1);
  b.u16(1);
  b.u32(0);
  b.u32(static_cast<uint32_t>(bitsSize));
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

struct FontFields {
  int32_t height, escapement, weight;
  uint8_t italic, underline, strikeOut, charSet;
};
FontFields Fields(const FontSpec& f, double angle) {
  return FontFields{-f.height,          static_cast<int32_t>(std::lround(angle * 10)),
                    f.bold ? 700 : 400, f.italic,
                    f.underline,        f.strikeOut,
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
    b_.put32(48, static_cast<uint32_t>(b_.size()));
    b_.put32(52, records_);
    b_.put16(56, maxHandle_ + 1);
    return std::move(b_.str());
  }

  void operator()(const record::FillRect& r) {
    Rect n = r.rect.normalized();
    SelectStock(kNullPen);
    uint32_t brush = CreateBrush(r.color, kSolidBrush);
    RectangleRecord(43, Rect{n.left, n.top, n.right + 1, n.bottom + 1});  // a null pen draws 1 less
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
      b_.i32(f.height);
      b_.i32(0);
      b_.i32(f.escapement);
      b_.i32(f.escapement);
      b_.i32(f.weight);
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
      b_.i32(static_cast<int32_t>(std::lround(r.x)));
      b_.i32(static_cast<int32_t>(std::lround(r.y)));
      b_.u32(static_cast<uint32_t>(r.text.size()));
      size_t offString = b_.size();
      b_.u32(0);
      b_.u32(0x4);  // ETO_CLIPPED
      RectL(clip);
      size_t offDx = b_.size();
      b_.u32(0);
      b_.put32(offString, static_cast<uint32_t>(b_.size() - start));
      for (char16_t c : r.text)
        b_.u16(c);
      b_.pad(4);
      b_.put32(offDx, static_cast<uint32_t>(b_.size() - start));
      double pen = 0;
      int32_t placed = 0;
      for (char16_t c : r.text) {  // advances rounded so that their sum does not drift
        pen += metrics.horizontalAdvance(QChar(c));
        int32_t next = static_cast<int32_t>(std::lround(pen));
        b_.i32(next - placed);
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
      b_.u32(static_cast<uint32_t>(r.points.size()));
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
    RectangleRecord(43, Rect{n.left, n.top, n.right + 1, n.bottom + 1});  // a null pen draws 1 less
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
      const size_t header = 80;  // the fixed part of the record
      b_.u32(static_cast<uint32_t>(header));
      b_.u32(48);
      b_.u32(static_cast<uint32_t>(header + 48));
      b_.u32(static_cast<uint32_t>(bits.size()));
      b_.u32(0);           // DIB_RGB_COLORS
      b_.u32(0x00CC0020);  // SRCCOPY
      b_.i32(t.right - t.left);
      b_.i32(t.bottom - t.top);
      MonoBitmapInfo(b_, *r.image, bits.size());
      b_.raw(bits);
    });
  }

 private:
  static constexpr uint32_t kNullBrush = 0x80000005, kBlackPen = 0x80000007, kNullPen = 0x80000008,
                            kSystemFont = 0x8000000D, kWhiteBrush = 0x80000000;

  template <class Body>
  void Record(uint32_t type, Body body) {
    size_t start = b_.size();
    b_.u32(type);
    b_.u32(0);
    body();
    b_.pad(4);
    b_.put32(start + 4, static_cast<uint32_t>(b_.size() - start));
    ++records_;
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
      auto hundredths = [](int32_t dots) {
        return static_cast<int32_t>(RoundHalfEven(dots * 2540.0 / kScreenDpi));
      };
      RectL(Rect{0, 0, hundredths(w), hundredths(h)});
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
  Bytes b_;
  uint32_t records_ = 0;
  uint32_t nextHandle_ = 0;
  uint32_t maxHandle_ = 0;
};

// ---------------------------------------------------------------- Windows metafile
class WmfWriter {
 public:
  explicit WmfWriter(const Picture& p) : picture_(p) {}

  std::string Write() {
    const uint16_t w = Coord(picture_.width()), h = Coord(picture_.height());
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    b_.u32(0x9AC6CDD7);
    b_.u16(0);
    b_.i16(0);
    b_.i16(0);
    b_.i16(w);
    b_.i16(h);
    b_.u16(kScreenDpi);
    b_.u32(0);
    uint32_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
      checksum ^= static_cast<uint8_t>(b_.str()[i]) | (static_cast<uint8_t>(b_.str()[i + 1]) << 8);
    b_.u16(checksum);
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
    b_.put32(22 + 6, static_cast<uint32_t>((b_.size() - 22) / 2));
    b_.put32(22 + 12, maxRecord_);
    return std::move(b_.str());
  }

  void operator()(const record::FillRect& r) {
    Rect n = r.rect.normalized();
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{r.color, BrushStyle::Solid});
    RectRecord(0x041B, Rect{n.left, n.top, n.right + 1, n.bottom + 1});
    DeleteObjects(2);
  }
  void operator()(const record::Rectangle& r) {
    Objects(r.pen, r.brush);
    RectRecord(0x041B, r.rect.normalized());
    DeleteObjects(2);
  }
  void operator()(const record::Ellipse& r) {
    Objects(r.pen, r.brush);
    RectRecord(0x0418, r.rect.normalized());
    DeleteObjects(2);
  }
  void operator()(const record::Line& r) {
    Objects(r.pen, Brush{kWhite, BrushStyle::Clear});
    Record(0x0214, {Coord(r.from.y), Coord(r.from.x)});
    Record(0x0213, {Coord(r.to.y), Coord(r.to.x)});
    DeleteObjects(2);
  }
  void operator()(const record::Text& r) {
    Rect clip = r.clip.normalized();
    Record(0x001E, {});  // SAVEDC
    Record(0x0416, {Coord(clip.bottom), Coord(clip.right), Coord(clip.top), Coord(clip.left)});
    FontFields f = Fields(r.font, r.angle);
    std::string face = r.font.face.substr(0, 31);
    face.resize(32, '\0');
    std::vector<uint16_t> words = {static_cast<uint16_t>(f.height),
                                   0,
                                   static_cast<uint16_t>(f.escapement),
                                   static_cast<uint16_t>(f.escapement),
                                   static_cast<uint16_t>(f.weight),
                                   static_cast<uint16_t>(f.italic | (f.underline << 8)),
                                   static_cast<uint16_t>(f.strikeOut | (f.charSet << 8)),
                                   static_cast<uint16_t>(3 << 8),
                                   0};
    AppendWords(words, face);
    Record(0x02FB, words);  // CREATEFONTINDIRECT, slot 0
    Record(0x012D, {0});
    Record(0x0209, {W(ColorRef(r.color) & 0xFFFF), W(ColorRef(r.color) >> 16)});
    std::string bytes = ToCp1251(r.text);
    std::vector<uint16_t> text = {Coord(std::lround(r.y)),
                                  Coord(std::lround(r.x)),
                                  static_cast<uint16_t>(bytes.size()),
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
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{r.color, BrushStyle::Solid});
    std::vector<uint16_t> words = {Coord(static_cast<int64_t>(r.points.size()))};
    for (const Point& p : r.points) {
      words.push_back(Coord(p.x));
      words.push_back(Coord(p.y));
    }
    Record(0x0324, words);  // POLYGON
    DeleteObjects(2);
  }
  void operator()(const record::HatchRect& r) {
    Rect n = r.rect.normalized();
    Objects(Pen{kBlack, 1, PenStyle::Null}, Brush{r.color, BrushStyle::Solid}, HatchCode(r.style));
    RectRecord(0x041B, Rect{n.left, n.top, n.right + 1, n.bottom + 1});
    DeleteObjects(2);
  }
  void operator()(const record::Bitmap& r) {
    if (r.image == nullptr || r.image->width() == 0 || r.image->height() == 0) return;
    Rect t = r.target.normalized();
    std::string bits = DibBits(*r.image);
    Bytes dib;
    MonoBitmapInfo(dib, *r.image, bits.size());
    dib.raw(bits);
    std::vector<uint16_t> words = {0x0020,
                                   0x00CC,  // SRCCOPY
                                   0,       // DIB_RGB_COLORS
                                   Coord(r.image->height()),
                                   Coord(r.image->width()),
                                   0,
                                   0,
                                   Coord(t.bottom - t.top),
                                   Coord(t.right - t.left),
                                   Coord(t.top),
                                   Coord(t.left)};
    const std::string& d = dib.str();
    AppendWords(words, d);
    Record(0x0F43, words);  // STRETCHDIB
  }

 private:
  static uint16_t Coord(int64_t v) {
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
      throw RangeFailure("the coordinate " + std::to_string(v) +
                         " does not fit a Windows metafile");
    return static_cast<uint16_t>(static_cast<int16_t>(v));
  }
  void Record(uint16_t function, const std::vector<uint16_t>& words) {
    uint32_t size = static_cast<uint32_t>(3 + words.size());
    b_.u32(size);
    b_.u16(function);
    for (uint16_t w : words)
      b_.u16(w);
    if (size > maxRecord_) maxRecord_ = size;
  }
  // A pen in slot 0 and a brush in slot 1, both selected; a hatch code makes the brush hatched.
  void Objects(const Pen& pen, const Brush& brush, std::optional<uint16_t> hatch = {}) {
    uint32_t color = ColorRef(pen.color);
    Record(0x02FA, {W(pen.style == PenStyle::Null ? 5 : 0), Coord(pen.width <= 1 ? 0 : pen.width),
                    0, W(color & 0xFFFF), W(color >> 16)});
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
  Bytes b_;
  uint32_t maxRecord_ = 0;
};

}  // namespace

std::string EncodeBmp8(const MonoBitmap& image) {
  const size_t stride = ((static_cast<size_t>(image.width()) + 3) / 4) * 4;
  const size_t bits = stride * static_cast<size_t>(image.height());
  Bytes b;
  b.raw("BM");
  // A full table of 256 colours: readers that guess a greyscale image from a short table
  // would misread the two indices.
  constexpr uint32_t kTable = 256 * 4;
  b.u32(static_cast<uint32_t>(14 + 40 + kTable + bits));
  b.u32(0);
  b.u32(14 + 40 + kTable);
  b.u32(40);
  b.i32(image.width());
  b.i32(image.height());  // bottom-up
  b.u16(1);
  b.u16(8);
  b.u32(0);
  b.u32(static_cast<uint32_t>(bits));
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
  return std::move(b.str());
}

std::string EncodeEmf(const Picture& picture) {
  return EmfWriter(picture).Write();
}

std::string EncodeWmf(const Picture& picture) {
  return WmfWriter(picture).Write();
}

}  // namespace corvantile
