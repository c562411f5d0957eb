/*
 * Turns a picture into a sequence of tagged binary records and back again. WritePicture puts the
 * size and a record count first, then sends each record through RecordWriter, which writes a tag
 * byte and the fields of that kind. ReadPicture reads the count, switches on each tag and rebuilds
 * the records. The fields carry no names or sizes, so each reading step must take exactly what the
 * writing step put out, in the same order. Values that break a rule end in Damaged, which throws,
 * so no half-read picture is returned.
 */
#include "core/pages/DocumentFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "core/Failure.h"
#include "core/graphics/Render.h"

namespace corvantile {
namespace {

// Does not return, so a check can be a plain if and the code after it may rely on the value having
// passed.
[[noreturn]] void Damaged(const std::string& what) {
  throw Failure("the file is damaged: " + what);
}

// These numbers are stored in files. A new kind belongs at the end, because inserting one would
// renumber those after it and change the meaning of saved records.
enum Tag : uint8_t {
  kFillRect = 1,
  kRectangle,
  kEllipse,
  kLine,
  kText,
  kBitmap,
  kPolygon,
  kHatchRect
};

void WriteRect(ByteWriter& o, const Rect& r) {
  o.i32(r.left), o.i32(r.top), o.i32(r.right), o.i32(r.bottom);
}
Rect ReadRect(ByteReader& in) {
  Rect r;
  r.left = in.i32(), r.top = in.i32(), r.right = in.i32(), r.bottom = in.i32();
  return r;
}
void WriteColor(ByteWriter& o, Color c) {
  o.u8(c.r), o.u8(c.g), o.u8(c.b);
}
Color ReadColor(ByteReader& in) {
  Color c;
  c.r = in.u8(), c.g = in.u8(), c.b = in.u8();
  return c;
}
void WritePen(ByteWriter& o, const Pen& p) {
  WriteColor(o, p.color), o.i32(p.width), o.u8(static_cast<uint8_t>(p.style));
}
// The style byte is checked before the cast, so the enum holds only the values 0 and 1.
Pen ReadPen(ByteReader& in) {
  Pen p;
  p.color = ReadColor(in);
  p.width = in.i32();
  uint8_t style = in.u8();
  if (style > 1) Damaged("pen style");
  p.style = static_cast<PenStyle>(style);
  return p;
}
void WriteBrush(ByteWriter& o, const Brush& b) {
  WriteColor(o, b.color), o.u8(static_cast<uint8_t>(b.style));
}
Brush ReadBrush(ByteReader& in) {
  Brush b;
  b.color = ReadColor(in);
  uint8_t style = in.u8();
  if (style > 1) Damaged("brush style");
  b.style = static_cast<BrushStyle>(style);
  return b;
}

// Visitor for the Record variant: std::visit picks the overload by the kind held. A new kind needs
// an overload here, a tag, and a case in ReadPicture that reads the same fields in the same order.
struct RecordWriter {
  ByteWriter& o;
  void operator()(const record::FillRect& r) {
    o.u8(kFillRect), WriteRect(o, r.rect), WriteColor(o, r.color);
  }
  void operator()(const record::Rectangle& r) {
    o.u8(kRectangle), WriteRect(o, r.rect), WritePen(o, r.pen), WriteBrush(o, r.brush);
  }
  void operator()(const record::Ellipse& r) {
    o.u8(kEllipse), WriteRect(o, r.rect), WritePen(o, r.pen), WriteBrush(o, r.brush);
  }
  void operator()(const record::Line& r) {
    o.u8(kLine), o.i32(r.from.x), o.i32(r.from.y), o.i32(r.to.x), o.i32(r.to.y);
    WritePen(o, r.pen);
  }
  void operator()(const record::Text& r) {
    o.u8(kText), o.text(r.text), WriteFont(o, r.font), WriteColor(o, r.color);
    o.f64(r.x), o.f64(r.y), o.f64(r.angle), WriteRect(o, r.clip);
  }
  void operator()(const record::Bitmap& r) {
    o.u8(kBitmap), WriteRect(o, r.target);
    // A bitmap without area draws nothing and is written as the one such bitmap, 0 x 0.
    const MonoBitmap empty;
    // A missing image takes this path too, so the code below can use the reference without a null
    // check.
    const MonoBitmap& image =
        r.image && r.image->width() > 0 && r.image->height() > 0 ? *r.image : empty;
    o.i32(image.width()), o.i32(image.height());
    std::string bits;
    for (int32_t y = 0; y < image.height(); ++y)
      bits.append(reinterpret_cast<const char*>(image.row(y)), image.stride());
    // The block carries its own length, which the reader compares with the one it works out from
    // width and height.
    o.bytes(bits);
  }
  void operator()(const record::Polygon& r) { WritePolygon(r.points, r.color); }
  // Stored as the polygon it stands for; it reads back as that polygon.
  void operator()(const record::RectPolygon& r) { WritePolygon(r.corners, r.color); }
  // Each run becomes a polygon record with its own tag, so one record in memory may put many in
  // the file, or none. WritePicture has to count them the same way.
  void operator()(const record::ModuleRuns& r) {
    r.forEachPolygon([&](const record::RectPolygon& run) { (*this)(run); });
  }
  // The colour goes before the corner count, and ReadPicture takes them in that order. Each corner
  // is two 32-bit numbers, 8 bytes, which is the item size the reader passes to count.
  void WritePolygon(std::span<const Point> points, Color color) {
    o.u8(kPolygon), WriteColor(o, color), o.u32(static_cast<uint32_t>(points.size()));
    for (const Point& p : points)
      o.i32(p.x), o.i32(p.y);
  }
  void operator()(const record::HatchRect& r) {
    o.u8(kHatchRect), WriteRect(o, r.rect), WriteColor(o, r.color);
    o.u8(static_cast<uint8_t>(r.style));
  }
};

// Counted in UTF-16 code units, so a text read back takes at most 2 MiB of the file.
constexpr size_t kMaxText = 1 << 20;
// The shortest record in a file: a polygon without corners.
constexpr size_t kLeastRecordBytes = 1 + 3 + 4;

}  // namespace

void ByteWriter::bytes(std::string_view b) {
  u32(static_cast<uint32_t>(b.size()));
  raw(b);
}
void ByteWriter::text(std::u16string_view t) {
  u32(static_cast<uint32_t>(t.size()));
  for (char16_t c : t)
    u16(c);
}

// The callback is what the base reader is given for data that runs out; it throws, so a short file
// ends as a Failure like other damage.
ByteReader::ByteReader(std::string_view data)
    : LittleEndianReader(data, [] { Damaged("it ends early"); }) {}
// Hides the base version so that infinities and NaN stop here and do not reach coordinates or
// angles.
double ByteReader::f64() {
  const double v = LittleEndianReader::f64();
  if (!std::isfinite(v)) Damaged("a number is not finite");
  return v;
}
// The length is compared with the limit before raw takes the bytes, so the caller's limit bounds
// the string that is made.
std::string ByteReader::bytes(size_t limit) {
  uint32_t n = u32();
  if (n > limit) Damaged("a block of " + std::to_string(n) + " bytes is too long");
  return std::string(raw(n));
}
std::u16string ByteReader::text(size_t limit) {
  // Two bytes per code unit: the count is known to fit the remaining data before room is reserved
  // for it.
  uint32_t n = count(2, static_cast<uint32_t>(limit));
  std::u16string t;
  t.reserve(n);
  for (uint32_t i = 0; i < n; ++i)
    t.push_back(static_cast<char16_t>(u16()));
  return t;
}
uint32_t ByteReader::count(size_t minItemSize, uint32_t limit) {
  uint32_t n = u32();
  // The product is taken in 64 bits so that a large count cannot wrap to a small one. With 100
  // bytes left and items of 8, a count of 12 needs 96 and passes, while 13 needs 104 and is
  // refused.
  if (n > limit || static_cast<uint64_t>(n) * minItemSize > left())
    Damaged("a count of " + std::to_string(n) + " does not fit");
  return n;
}

void WriteFont(ByteWriter& o, const FontSpec& f) {
  o.bytes(f.face);
  o.i32(f.height);
  // One bit per style, from bold in the lowest: bold with underline gives 1 + 4 = 5. ReadFont
  // tests the same bits and ignores the upper four.
  o.u8(static_cast<uint8_t>(f.bold | f.italic << 1 | f.underline << 2 | f.strikeOut << 3));
  o.u8(f.charSet);
}

FontSpec ReadFont(ByteReader& in) {
  FontSpec f;
  f.face = in.bytes(1024);
  f.height = in.i32();
  uint8_t flags = in.u8();
  f.bold = flags & 1, f.italic = flags & 2, f.underline = flags & 4, f.strikeOut = flags & 8;
  f.charSet = in.u8();
  return f;
}

void WritePicture(ByteWriter& o, const Picture& picture) {
  o.i32(picture.width());
  o.i32(picture.height());
  // Module runs are stored as the polygons they stand for.
  size_t stored = 0;
  // The count comes before the records, so a first walk works it out. It must equal what the
  // second walk writes: a fill and a set of 5 runs make 6. A wrong total would make the reader
  // stop early or take later bytes for a tag.
  picture.forEachRecord([&](const Record& r) {
    const auto* runs = std::get_if<record::ModuleRuns>(&r);
    stored += runs != nullptr ? runs->runs.size() : 1;
  });
  o.u32(static_cast<uint32_t>(stored));
  RecordWriter writer{o};
  picture.forEachRecord([&](const Record& r) { std::visit(writer, r); });
}

Picture ReadPicture(ByteReader& in) {
  int32_t width = in.i32();
  int32_t height = in.i32();
  if (width < 0 || height < 0) Damaged("a picture has a negative size");
  // Each record takes at least 8 bytes, so 80 remaining bytes allow a count of 10 at most.
  uint32_t n = in.count(kLeastRecordBytes, 50'000'000);
  std::vector<Record> records;
  // A record in memory is many times its bytes in the file: room grows with what was read.
  records.reserve(std::min<uint32_t>(n, 4096));
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t tag = in.u8();
    switch (tag) {
      case kFillRect: {
        // Read in a statement of its own, ahead of the colour, to keep the file's order.
        Rect r = ReadRect(in);
        records.emplace_back(record::FillRect{r, ReadColor(in)});
        break;
      }
      case kRectangle:
      // Both shapes have the same fields, so one body reads them and the tag decides which record
      // is made.
      case kEllipse: {
        Rect r = ReadRect(in);
        Pen p = ReadPen(in);
        Brush b = ReadBrush(in);
        if (tag == kRectangle)
          records.emplace_back(record::Rectangle{r, p, b});
        else
          records.emplace_back(record::Ellipse{r, p, b});
        break;
      }
      case kLine: {
        record::Line l;
        l.from.x = in.i32(), l.from.y = in.i32(), l.to.x = in.i32(), l.to.y = in.i32();
        l.pen = ReadPen(in);
        records.emplace_back(l);
        break;
      }
      case kText: {
        record::Text t;
        t.text = in.text(kMaxText);
        t.font = ReadFont(in);
        t.color = ReadColor(in);
        t.x = in.f64(), t.y = in.f64(), t.angle = in.f64();
        t.clip = ReadRect(in);
        records.emplace_back(std::move(t));
        break;
      }
      case kBitmap: {
        Rect target = ReadRect(in);
        int32_t w = in.i32(), h = in.i32();
        if (w < 0 || h < 0) Damaged("a bitmap has a negative size");
        // Rows of no bytes would let a row count run free of the file's length.
        if ((w == 0) != (h == 0))
          Damaged("a bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                  " dots has no area");
        CheckBitmapSize(w, h);
        // One bit per dot, rounded up to whole bytes: 10 dots across take (10 + 7) / 8 = 2 bytes,
        // and 3 such rows take 6.
        const size_t stride = (static_cast<size_t>(w) + 7) / 8;
        const size_t size = stride * static_cast<size_t>(h);
        // The rows are in the file before anything is allocated for them.
        std::string bits = in.bytes(size);
        // The call above refuses a longer block and this line a shorter one, so the copy loop has
        // exactly h rows to read from.
        if (bits.size() != size) Damaged("a bitmap is short");
        auto image = std::make_shared<MonoBitmap>(w, h);
        for (int32_t y = 0; y < h; ++y)
          std::memcpy(image->row(y), bits.data() + stride * static_cast<size_t>(y), stride);
        records.emplace_back(record::Bitmap{target, std::move(image)});
        break;
      }
      case kPolygon: {
        record::Polygon polygon;
        polygon.color = ReadColor(in);
        uint32_t count = in.count(8, 1 << 24);
        polygon.points.reserve(count);
        for (uint32_t k = 0; k < count; ++k) {
          Point p;
          p.x = in.i32(), p.y = in.i32();
          polygon.points.push_back(p);
        }
        records.emplace_back(std::move(polygon));
        break;
      }
      case kHatchRect: {
        Rect r = ReadRect(in);
        Color c = ReadColor(in);
        // DiagCross is the only style accepted; another one needs this check widened and the style
        // passed on to the record.
        if (in.u8() != static_cast<uint8_t>(record::HatchStyle::DiagCross)) Damaged("hatch style");
        records.emplace_back(record::HatchRect{r, c, record::HatchStyle::DiagCross});
        break;
      }
      default:
        // Records do not store their length, so an unknown one cannot be skipped to find the next.
        Damaged("an unknown drawing record");
    }
  }
  return Picture(width, height).appended(std::move(records));
}

}  // namespace corvantile
