#include "core/formats/Svg.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/formats/Png.h"
#include "core/graphics/Render.h"

namespace corvantile {
namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";
constexpr std::string_view kPngDataUri = "data:image/png;base64,";

// Qt's diagonal cross hatch: the dots of each 8 x 8 tile whose column equals their row or adds
// up with it to 7. Strokes one dot wide through the centres of those dots, with the pieces that
// reach into the tile from its neighbours, so that the tiles join into unbroken lines.
constexpr int kHatchTile = 8;
constexpr std::string_view kHatchStrokes =
    "M-1 -1L9 9M-1 7L1 9M7 -1L9 1M-1 9L9 -1M-1 1L1 -1M7 9L9 7";

// Numbers in the file: whole ones as they are, others to a thousandth of a dot (every place a
// record gives is a multiple of a half dot or a computed text origin), what is far beyond any
// label in the shortest exponent form; never a locale's separator.
void AppendNumber(std::string& out, double value) {
  char text[64];
  std::to_chars_result end{};
  if (std::abs(value) < 1e15) {
    end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    char* last = end.ptr;
    while (last[-1] == '0')
      --last;
    if (last[-1] == '.') --last;
    end.ptr = last;
  } else {
    end = std::to_chars(text, text + sizeof text, value);
  }
  std::string_view written(text, static_cast<size_t>(end.ptr - text));
  if (written == "-0") written = "0";
  out.append(written);
}

void AppendNumber(std::string& out, int64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value);
  out.append(text, static_cast<size_t>(end.ptr - text));
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Calls take(c) for each code point of UTF-16 text, as XML 1.0 can hold it: a character it does
// not allow (control characters other than tab, line feed and carriage return, a half of a
// surrogate pair standing alone, the non-characters U+FFFE and U+FFFF) becomes the replacement
// character, which keeps its place in the run as the box or mark Qt draws for it does.
template <class Take>
void ForEachXmlCharacter(std::u16string_view text, Take take) {
  constexpr char32_t kReplacement = 0xFFFD;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF)
      c = kReplacement;
    take(c);
  }
}

// Text for element content and double-quoted attribute values. Tab, line feed and carriage return
// go as character references, which the parser keeps as they are.
void AppendEscaped(std::string& out, std::u16string_view text) {
  ForEachXmlCharacter(text, [&](char32_t c) {
    switch (c) {
      case '&':
        out.append("&amp;");
        return;
      case '<':
        out.append("&lt;");
        return;
      case '>':
        out.append("&gt;");
        return;
      case '"':
        out.append("&quot;");
        return;
      case '\t':
        out.append("&#9;");
        return;
      case '\n':
        out.append("&#10;");
        return;
      case '\r':
        out.append("&#13;");
        return;
      default:
        AppendUtf8(out, c);
    }
  });
}

// A font face as one CSS string in the font-family attribute: quoted, so that any name is one
// family, its backslashes and quotes escaped; control characters, which a CSS string cannot hold
// as they are, left out. Qt takes an empty face for the default font, sans-serif here.
void AppendFontFamily(std::string& out, std::string_view face) {
  if (face.empty()) {
    out.append("sans-serif");
    return;
  }
  std::u16string css;
  for (char16_t c : Utf8ToUtf16(face)) {
    if (c < 0x20 || c == 0x7F) continue;
    if (c == u'\\' || c == u'\'') css.push_back(u'\\');
    css.push_back(c);
  }
  out.push_back('\'');
  AppendEscaped(out, css);
  out.push_back('\'');
}

void AppendColour(std::string& out, Color c) {
  constexpr char kHex[] = "0123456789abcdef";
  out.push_back('#');
  for (uint8_t channel : {c.r, c.g, c.b}) {
    out.push_back(kHex[channel >> 4]);
    out.push_back(kHex[channel & 15]);
  }
}

// Dots from left to right - 1 and top to bottom - 1, in 64 bits so that widening a rectangle by
// its pen cannot overflow.
struct Box {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

Box BoxOf(const Rect& normalized) {
  return {normalized.left, normalized.top, normalized.right, normalized.bottom};
}

// Pens as the renderer takes them: width 0 and 1 are the thinnest line, one dot.
int64_t PenDots(const Pen& pen) {
  return pen.width <= 1 ? 1 : pen.width;
}

// The length of a run as the label lays it out, and the spacing that brings a reader's to it.
// The renderer takes each glyph's advance hinted, a whole number of dots at the label's sizes;
// readers take the fonts' own advances, which add up to a few per cent more or less over a run,
// enough to move a run's end past its clip. The run's length goes into textLength, which
// readers that know it keep to; the difference spread over the run's characters goes into
// letter-spacing, which more readers know and which brings the fonts' advances to about the
// hinted ones.
struct RunLength {
  double advance = 0;
  double letterSpacing = 0;
};

class RunLengths {
 public:
  // Nothing for a run whose metrics cannot be trusted (sizes beyond Qt's fixed-point range).
  std::optional<RunLength> operator()(const record::Text& rec) {
    const Fonts& fonts = FontsOf(rec.font);
    const QString text = QString::fromStdU16String(rec.text);
    const double hinted = TextAdvance(fonts.hinted, text);
    const double own = TextAdvance(fonts.own, text);
    qsizetype characters = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    while (graphemes.toNextBoundary() > 0)
      ++characters;
    if (!(std::isfinite(hinted) && std::isfinite(own) && hinted > 0 && own > 0) ||
        characters == 0 || std::abs(hinted - own) > own / 2)
      return std::nullopt;
    return RunLength{hinted, (hinted - own) / static_cast<double>(characters)};
  }

 private:
  struct Fonts {
    FontSpec font;
    QFontMetricsF hinted, own;
  };
  const Fonts& FontsOf(const FontSpec& font) {
    for (const Fonts& known : fonts_)
      if (known.font == font) return known;
    // Measured on an image, as the renderer draws the label.
    static const QImage device(1, 1, QImage::Format_RGB32);
    QFont hinted = ToQtFont(font), own = hinted;
    own.setHintingPreference(QFont::PreferNoHinting);
    return fonts_.emplace_back(
        Fonts{font, QFontMetricsF(hinted, &device), QFontMetricsF(own, &device)});
  }
  std::vector<Fonts> fonts_;
};

class SvgWriter {
 public:
  SvgWriter(const Picture& picture, int32_t dotsPerMillimetre)
      : dotsPerMetre_(dotsPerMillimetre * 1000) {
    out_.append(kXmlDeclaration);
    out_.append("<svg xmlns=\"").append(kSvgNamespace);
    out_.append("\" xmlns:xlink=\"").append(kXlinkNamespace);
    out_.append("\" version=\"1.1\" width=\"");
    AppendNumber(out_, static_cast<double>(picture.width()) / dotsPerMillimetre);
    out_.append("mm\" height=\"");
    AppendNumber(out_, static_cast<double>(picture.height()) / dotsPerMillimetre);
    out_.append("mm\" viewBox=\"0 0 ");
    AppendNumber(out_, int64_t{picture.width()});
    out_.push_back(' ');
    AppendNumber(out_, int64_t{picture.height()});
    out_.append("\">\n");
    // The label is white where nothing is drawn.
    FillBox(Box{0, 0, picture.width(), picture.height()}, kWhite);
  }

  std::string finish() && {
    out_.append("</svg>\n");
    return std::move(out_);
  }

  void operator()(const record::FillRect& rec) { FillBox(BoxOf(rec.rect.normalized()), rec.color); }
  void operator()(const record::RectPolygon& rec) { FillBox(BoxOf(rec.rect()), rec.color); }
  void operator()(const record::ModuleRuns& rec) {
    rec.forEachPolygon([&](const record::RectPolygon& run) { (*this)(run); });
  }

  void operator()(const record::Polygon& rec) {
    if (rec.points.size() < 3) return;
    out_.append("<polygon points=\"");
    for (size_t i = 0; i < rec.points.size(); ++i) {
      if (i > 0) out_.push_back(' ');
      AppendNumber(out_, int64_t{rec.points[i].x});
      out_.push_back(',');
      AppendNumber(out_, int64_t{rec.points[i].y});
    }
    out_.append("\" fill-rule=\"evenodd\"");
    Fill(rec.color);
    out_.append("/>\n");
  }

  // The interior filled as the brush says, then the outline as the one-bit renderer sets its
  // dots: a pen k dots wide centred on the dots from left to right - 1 and top to bottom - 1,
  // an even one reaching a dot further out at the top and left. The outline is a ring of whole
  // dots, which shows exactly at the label's resolution.
  void operator()(const record::Rectangle& rec) {
    const Box r = BoxOf(rec.rect.normalized());
    if (r.empty()) return;
    if (rec.brush.style == BrushStyle::Solid) FillBox(r, rec.brush.color);
    if (rec.pen.style == PenStyle::Null) return;
    const int64_t k = PenDots(rec.pen);
    const Box outer{r.left - k / 2, r.top - k / 2, r.right + (k - 1) / 2, r.bottom + (k - 1) / 2};
    const Box inner{r.left + (k + 1) / 2, r.top + (k + 1) / 2, r.right - 1 - k / 2,
                    r.bottom - 1 - k / 2};
    if (inner.empty()) return FillBox(outer, rec.pen.color);
    out_.append("<path d=\"");
    BoxPath(outer);
    BoxPath(inner);
    out_.append("\" fill-rule=\"evenodd\"");
    Fill(rec.pen.color);
    out_.append("/>\n");
  }

  // Qt's aliased ellipse in the rectangle from left, top to right - 1, bottom - 1: its inside and
  // a wide pen filled where dot centres fall, which is the geometry as it is; the thinnest pen
  // traced through the dots the outline passes, a stroke through their centres.
  void operator()(const record::Ellipse& rec) {
    const Box r = BoxOf(rec.rect.normalized());
    if (r.empty()) return;
    const double rx = static_cast<double>(r.right - r.left - 1) / 2;
    const double ry = static_cast<double>(r.bottom - r.top - 1) / 2;
    const double cx = static_cast<double>(r.left) + rx, cy = static_cast<double>(r.top) + ry;
    if (rec.brush.style == BrushStyle::Solid && rx > 0 && ry > 0) {
      EllipseStart(cx, cy, rx, ry);
      Fill(rec.brush.color);
      out_.append("/>\n");
    }
    if (rec.pen.style == PenStyle::Null) return;
    // A flat ellipse is the line along it.
    if (rx == 0 || ry == 0) {
      Stroke(cx - rx, cy - ry, cx + rx, cy + ry, rec.pen);
      return;
    }
    const int64_t k = PenDots(rec.pen);
    const double shift = k == 1 ? 0.5 : 0;
    EllipseStart(cx + shift, cy + shift, rx, ry);
    out_.append(" fill=\"none\"");
    StrokeAttributes(rec.pen.color, k);
    out_.append("/>\n");
  }

  void operator()(const record::Line& rec) {
    if (rec.pen.style == PenStyle::Null) return;
    Stroke(rec.from.x, rec.from.y, rec.to.x, rec.to.y, rec.pen);
  }

  void operator()(const record::Text& rec) {
    const Box clip = BoxOf(rec.clip.normalized());
    if (clip.empty() || rec.text.empty()) return;
    if (!(std::isfinite(rec.x) && std::isfinite(rec.y) && std::isfinite(rec.angle))) return;
    const std::string clipId = ClipId(clip);
    out_.append("<g clip-path=\"url(#");
    out_.append(clipId);
    out_.append(")\"><text x=\"");
    AppendNumber(out_, rec.x);
    out_.append("\" y=\"");
    AppendNumber(out_, rec.y);
    out_.push_back('"');
    if (rec.angle != 0) {
      // SVG turns clockwise, as y runs down.
      out_.append(" transform=\"rotate(");
      AppendNumber(out_, -rec.angle);
      out_.push_back(' ');
      AppendNumber(out_, rec.x);
      out_.push_back(' ');
      AppendNumber(out_, rec.y);
      out_.append(")\"");
    }
    out_.append(" font-family=\"");
    AppendFontFamily(out_, rec.font.face);
    out_.append("\" font-size=\"");
    AppendNumber(out_, int64_t{rec.font.height > 0 ? rec.font.height : 1});
    out_.push_back('"');
    if (rec.font.bold) out_.append(" font-weight=\"bold\"");
    if (rec.font.italic) out_.append(" font-style=\"italic\"");
    if (rec.font.underline || rec.font.strikeOut) {
      out_.append(" text-decoration=\"");
      if (rec.font.underline) out_.append("underline");
      if (rec.font.underline && rec.font.strikeOut) out_.push_back(' ');
      if (rec.font.strikeOut) out_.append("line-through");
      out_.push_back('"');
    }
    Fill(rec.color);
    if (const std::optional<RunLength> length = lengths_(rec)) {
      out_.append(" textLength=\"");
      AppendNumber(out_, length->advance);
      out_.append("\" letter-spacing=\"");
      AppendNumber(out_, length->letterSpacing);
      out_.push_back('"');
    }
    // Spaces keep their width, as Qt draws them; Qt sets text without kerning.
    out_.append(" xml:space=\"preserve\" style=\"font-kerning:none\">");
    AppendEscaped(out_, rec.text);
    out_.append("</text></g>\n");
  }

  void operator()(const record::Bitmap& rec) {
    if (rec.image == nullptr || rec.image->width() == 0 || rec.image->height() == 0) return;
    const Box r = BoxOf(rec.target.normalized());
    if (r.empty()) return;
    const std::string png = EncodePng(*rec.image, dotsPerMetre_);
    const QByteArray base64 = QByteArray(png.data(), static_cast<qsizetype>(png.size())).toBase64();
    out_.append("<image x=\"");
    AppendNumber(out_, r.left);
    out_.append("\" y=\"");
    AppendNumber(out_, r.top);
    out_.append("\" width=\"");
    AppendNumber(out_, r.right - r.left);
    out_.append("\" height=\"");
    AppendNumber(out_, r.bottom - r.top);
    // Stretched as the renderer stretches it: to the target exactly, each dot the nearest pixel.
    out_.append(
        "\" preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" "
        "style=\"image-rendering:pixelated\" xlink:href=\"");
    out_.append(kPngDataUri);
    out_.append(base64.constData(), static_cast<size_t>(base64.size()));
    out_.append("\"/>\n");
  }

  void operator()(const record::HatchRect& rec) {
    const Box r = BoxOf(rec.rect.normalized());
    if (r.empty()) return;
    const std::string hatchId = HatchId(rec.color);
    out_.append("<rect x=\"");
    AppendBox(r);
    out_.append(" fill=\"url(#");
    out_.append(hatchId);
    out_.append(")\"/>\n");
  }

 private:
  // x, y, width and height of a box, as attributes, the last one's quote closed.
  void AppendBox(const Box& b) {
    AppendNumber(out_, b.left);
    out_.append("\" y=\"");
    AppendNumber(out_, b.top);
    out_.append("\" width=\"");
    AppendNumber(out_, b.right - b.left);
    out_.append("\" height=\"");
    AppendNumber(out_, b.bottom - b.top);
    out_.push_back('"');
  }

  void FillBox(const Box& b, Color colour) {
    if (b.empty()) return;
    out_.append("<rect x=\"");
    AppendBox(b);
    Fill(colour);
    out_.append("/>\n");
  }

  void BoxPath(const Box& b) {
    out_.push_back('M');
    AppendNumber(out_, b.left);
    out_.push_back(' ');
    AppendNumber(out_, b.top);
    out_.push_back('H');
    AppendNumber(out_, b.right);
    out_.push_back('V');
    AppendNumber(out_, b.bottom);
    out_.push_back('H');
    AppendNumber(out_, b.left);
    out_.push_back('Z');
  }

  void Fill(Color colour) {
    out_.append(" fill=\"");
    AppendColour(out_, colour);
    out_.push_back('"');
  }

  // Wide pens of ellipses and lines have round caps and joins, as the renderer sets them.
  void StrokeAttributes(Color colour, int64_t width) {
    out_.append(" stroke=\"");
    AppendColour(out_, colour);
    out_.append("\" stroke-width=\"");
    AppendNumber(out_, width);
    out_.push_back('"');
    if (width > 1) out_.append(" stroke-linecap=\"round\" stroke-linejoin=\"round\"");
  }

  void EllipseStart(double cx, double cy, double rx, double ry) {
    out_.append("<ellipse cx=\"");
    AppendNumber(out_, cx);
    out_.append("\" cy=\"");
    AppendNumber(out_, cy);
    out_.append("\" rx=\"");
    AppendNumber(out_, rx);
    out_.append("\" ry=\"");
    AppendNumber(out_, ry);
    out_.push_back('"');
  }

  // A line as Qt draws it aliased. The thinnest pen sets the dots the line passes from its first
  // end up to, not including, its last: level and upright ones are those dots as a rectangle, a
  // line of no length the dot at its end, slanted ones a stroke through the dots' centres. A
  // wider pen is filled where dot centres fall, its round caps on the ends themselves.
  void Stroke(double x1, double y1, double x2, double y2, const Pen& pen) {
    const int64_t k = PenDots(pen);
    if (k == 1) {
      const bool whole = x1 == std::floor(x1) && y1 == std::floor(y1) && x2 == std::floor(x2) &&
                         y2 == std::floor(y2);
      if (whole && (x1 == x2 || y1 == y2)) {
        const auto dots = [](double v) { return static_cast<int64_t>(v); };
        const Box b{dots(std::min(x1, x2)), dots(std::min(y1, y2)),
                    dots(std::max(x1, x2)) + (x1 == x2 ? 1 : 0),
                    dots(std::max(y1, y2)) + (y1 == y2 ? 1 : 0)};
        return FillBox(b, pen.color);
      }
      // Through the dots' centres, half a dot back along the line: the first dot is covered
      // whole and the last one is not.
      const double length = std::hypot(x2 - x1, y2 - y1);
      const double backX = length > 0 ? 0.5 * (x2 - x1) / length : 0;
      const double backY = length > 0 ? 0.5 * (y2 - y1) / length : 0;
      x1 += 0.5 - backX, y1 += 0.5 - backY, x2 += 0.5 - backX, y2 += 0.5 - backY;
    }
    out_.append("<line x1=\"");
    AppendNumber(out_, x1);
    out_.append("\" y1=\"");
    AppendNumber(out_, y1);
    out_.append("\" x2=\"");
    AppendNumber(out_, x2);
    out_.append("\" y2=\"");
    AppendNumber(out_, y2);
    out_.push_back('"');
    StrokeAttributes(pen.color, k);
    out_.append("/>\n");
  }

  // The id of the clip path of a box, defined where it is first used.
  std::string ClipId(const Box& b) {
    const auto key = std::make_tuple(b.left, b.top, b.right, b.bottom);
    auto found = clips_.find(key);
    if (found != clips_.end()) return found->second;
    std::string id = "clip" + std::to_string(clips_.size() + 1);
    out_.append("<defs><clipPath id=\"").append(id).append("\"><rect x=\"");
    AppendBox(b);
    out_.append("/></clipPath></defs>\n");
    clips_.emplace(key, id);
    return id;
  }

  // The id of the hatch pattern of a colour, defined where it is first used. The tiles start at
  // the picture's origin, as Qt's brush patterns start at the device's.
  std::string HatchId(Color colour) {
    const auto key = std::make_tuple(colour.r, colour.g, colour.b);
    auto found = hatches_.find(key);
    if (found != hatches_.end()) return found->second;
    std::string id = "hatch" + std::to_string(hatches_.size() + 1);
    out_.append("<defs><pattern id=\"").append(id);
    out_.append("\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"");
    AppendNumber(out_, int64_t{kHatchTile});
    out_.append("\" height=\"");
    AppendNumber(out_, int64_t{kHatchTile});
    out_.append("\"><path d=\"").append(kHatchStrokes).append("\" fill=\"none\"");
    StrokeAttributes(colour, 1);
    out_.append("/></pattern></defs>\n");
    hatches_.emplace(key, id);
    return id;
  }

  int32_t dotsPerMetre_;  // of the embedded bitmaps
  RunLengths lengths_;
  std::string out_;
  std::map<std::tuple<int64_t, int64_t, int64_t, int64_t>, std::string> clips_;
  std::map<std::tuple<uint8_t, uint8_t, uint8_t>, std::string> hatches_;
};

}  // namespace

std::string EncodeSvg(const Picture& picture, int32_t dotsPerMillimetre) {
  if (picture.width() <= 0 || picture.height() <= 0)
    throw RangeFailure("a label of " + std::to_string(picture.width()) + " x " +
                       std::to_string(picture.height()) +
                       " dots does not fit an SVG document, which needs a size each way");
  SvgWriter writer(picture, dotsPerMillimetre);
  picture.forEachRecord([&](const Record& r) { std::visit(writer, r); });
  return std::move(writer).finish();
}

}  // namespace corvantile
