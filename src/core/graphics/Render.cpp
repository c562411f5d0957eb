#include "core/graphics/Render.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/Failure.h"
#include "core/graphics/Passing.h"

#ifdef CORVANTILE_RASTER_LOG
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace corvantile {
namespace {

QColor ToQt(Color c) {
  return QColor(c.r, c.g, c.b);
}

// Outlines follow the platform's convention: a one-dot pen covers the dots from left to
// right - 1 and from top to bottom - 1; a wider pen is centred on that outline.
QRectF OutlineRect(const Rect& r) {
  return QRectF(r.left, r.top, static_cast<double>(r.right) - r.left - 1,
                static_cast<double>(r.bottom) - r.top - 1);
}

bool SetPen(QPainter& painter, const Pen& pen, bool wide_caps_round) {
  if (pen.style == PenStyle::Null) {
    painter.setPen(Qt::NoPen);
    return false;
  }
  int width = pen.width <= 1 ? 1 : pen.width;
  Qt::PenCapStyle cap = width > 1 && wide_caps_round ? Qt::RoundCap : Qt::FlatCap;
  Qt::PenJoinStyle join = wide_caps_round ? Qt::RoundJoin : Qt::MiterJoin;
  QPen qpen(QBrush(ToQt(pen.color)), width, Qt::SolidLine, cap, join);
  painter.setPen(qpen);
  return true;
}

void FillInterior(QPainter& painter, const Rect& r, const Brush& brush) {
  if (brush.style == BrushStyle::Solid)
    painter.fillRect(QRectF(r.left, r.top, static_cast<double>(r.right) - r.left,
                            static_cast<double>(r.bottom) - r.top),
                     ToQt(brush.color));
}

// When the painter draws onto raster dots, each unit one dot at a whole-dot offset, the raster
// engine fills a rectangle with the very dots it fills the polygon of its corners with, once the
// rectangle is cut to the device (it rounds the edges to int): the device's dots in picture
// units, grown by one on every side.
std::optional<QRectF> WholeDotArea(QPainter& painter) {
  const QTransform& device = painter.deviceTransform();
  if (painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster ||
      device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx()) ||
      device.dy() != std::floor(device.dy()))
    return std::nullopt;
  return QRectF(-1 - device.dx(), -1 - device.dy(), painter.device()->width() + 2.0,
                painter.device()->height() + 2.0);
}

// Whether the character at `i` belongs to the glyph of the one before it: the second half of a
// surrogate pair or a combining mark.
bool ContinuesCluster(const QString& text, qsizetype i) {
  return i > 0 && i < text.size() && (text[i].isLowSurrogate() || text[i].isMark());
}

// The part of a run that can set dots in its clip, and where that part starts along the run.
struct SeenPart {
  QString text;
  double x = 0;
};

// A run is cut to what its clip can show, so that text beyond the box costs no painting:
// characters more than a margin beyond either end of what is seen are left out, and nothing is
// left of a run whose line lies wholly outside. Glyphs keep the places they have in the whole
// run: the end is cut after a glyph that starts beyond the margin; the start is cut only where
// the advances of the two parts add up to the advance of the whole, so that nothing after the
// cut moves.
SeenPart SeenPartOf(const record::Text& rec, const QFontMetricsF& metrics) {
  SeenPart part{QString::fromStdU16String(rec.text), 0};
  // Metrics of fonts too large for Qt's fixed-point sizes wrap round: such runs stay whole.
  if (!(metrics.ascent() >= 0 && metrics.descent() >= 0 && metrics.height() > 0)) return part;
  const Rect clip = rec.clip.normalized();
  QTransform placed;
  placed.translate(rec.x, rec.y);
  placed.rotate(-rec.angle);
  bool invertible = false;
  const QTransform back = placed.inverted(&invertible);
  if (!invertible) return part;
  // The clip in the run's own frame: its start on the baseline at 0, the line along x.
  const QRectF seen =
      back.mapRect(QRectF(clip.left, clip.top, static_cast<double>(clip.right) - clip.left,
                          static_cast<double>(clip.bottom) - clip.top));
  // Ink may reach past a glyph's cell (italics, stacked marks): a margin of two line heights.
  const double margin = 2 * metrics.height() + 2;
  if (!(std::isfinite(seen.left()) && std::isfinite(seen.right()))) return part;
  if (metrics.descent() + margin < seen.top() || -metrics.ascent() - margin > seen.bottom() ||
      -margin > seen.right())
    return {};
  double width = TextAdvance(metrics, part.text);
  if (width + margin < seen.left()) return {};
  const QString& text = part.text;
  const auto advance = [&](qsizetype from, qsizetype n) {
    return TextAdvance(metrics, QStringView(text).sliced(from, n));
  };
  if (width > seen.right() + margin) {
    const double limit = seen.right() + margin;
    qsizetype keep = FewestPassing(text.size(), limit, GuessPassing(text.size(), width, limit),
                                   [&](qsizetype n) { return advance(0, n); });
    while (ContinuesCluster(text, keep))
      ++keep;
    part.text.truncate(keep);
    width = TextAdvance(metrics, text);
  }
  if (seen.left() - margin > 0) {
    const qsizetype size = text.size();
    const double limit = width - (seen.left() - margin);
    qsizetype from = size - FewestPassing(size, limit, GuessPassing(size, width, limit),
                                          [&](qsizetype n) { return advance(size - n, n); });
    // The cut must not join its neighbours (kerning, ligatures, joining forms): a few
    // characters either side measure the same together as apart. Else earlier cuts are tried.
    constexpr qsizetype kContext = 8;
    for (int tries = 0; tries < 16 && from > 0; ++tries, --from) {
      while (ContinuesCluster(text, from))
        --from;
      if (from <= 0) break;
      const qsizetype before = std::min(kContext, from), after = std::min(kContext, size - from);
      if (advance(from - before, before) + advance(from, after) ==
          advance(from - before, before + after)) {
        part.x = width - advance(from, size - from);
        part.text.remove(0, from);
        break;
      }
    }
  }
  return part;
}

struct Player {
  QPainter& painter;
  std::optional<QRectF> dots;  // see WholeDotArea

  void operator()(const record::FillRect& rec) {
    Rect r = rec.rect.normalized();
    painter.fillRect(QRectF(r.left, r.top, static_cast<double>(r.right) - r.left,
                            static_cast<double>(r.bottom) - r.top),
                     ToQt(rec.color));
  }
  void operator()(const record::Rectangle& rec) {
    Rect r = rec.rect.normalized();
    if (r.right <= r.left || r.bottom <= r.top) return;
    FillInterior(painter, r, rec.brush);
    if (SetPen(painter, rec.pen, false)) {
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(OutlineRect(r));
    }
  }
  void operator()(const record::Ellipse& rec) {
    Rect r = rec.rect.normalized();
    if (r.right <= r.left || r.bottom <= r.top) return;
    painter.setBrush(rec.brush.style == BrushStyle::Solid ? QBrush(ToQt(rec.brush.color))
                                                          : QBrush(Qt::NoBrush));
    SetPen(painter, rec.pen, true);
    painter.drawEllipse(OutlineRect(r));
  }
  void operator()(const record::Line& rec) {
    if (!SetPen(painter, rec.pen, true)) return;
    painter.drawLine(QPointF(rec.from.x, rec.from.y), QPointF(rec.to.x, rec.to.y));
  }

  void operator()(const record::Text& rec) {
    Rect clip = rec.clip.normalized();
    if (clip.right <= clip.left || clip.bottom <= clip.top || rec.text.empty()) return;
    painter.save();
    painter.setClipRect(QRectF(clip.left, clip.top, static_cast<double>(clip.right) - clip.left,
                               static_cast<double>(clip.bottom) - clip.top),
                        Qt::IntersectClip);
    painter.setFont(ToQtFont(rec.font));
    const SeenPart part = SeenPartOf(rec, QFontMetricsF(painter.font(), painter.device()));
    if (!part.text.isEmpty()) {
      painter.setPen(ToQt(rec.color));
      painter.translate(rec.x, rec.y);
      painter.rotate(-rec.angle);  // Qt turns clockwise
      DrawTextRun(painter, QPointF(part.x, 0), part.text);
    }
    painter.restore();
  }
  void operator()(const record::Bitmap& rec) {
    if (rec.image == nullptr || rec.image->width() == 0 || rec.image->height() == 0) return;
    Rect r = rec.target.normalized();
    painter.drawImage(QRectF(r.left, r.top, static_cast<double>(r.right) - r.left,
                             static_cast<double>(r.bottom) - r.top),
                      ToQtImage(*rec.image));
  }
  void operator()(const record::Polygon& rec) { FillPolygon(rec.points, rec.color); }
  void operator()(const record::RectPolygon& rec) {
    if (!dots) {
      FillPolygon(rec.corners, rec.color);
      return;
    }
    const Rect r = rec.rect();
    auto x = [&](int32_t v) { return std::clamp<double>(v, dots->left(), dots->right()); };
    auto y = [&](int32_t v) { return std::clamp<double>(v, dots->top(), dots->bottom()); };
    painter.fillRect(QRectF(QPointF(x(r.left), y(r.top)), QPointF(x(r.right), y(r.bottom))),
                     ToQt(rec.color));
  }
  void FillPolygon(std::span<const Point> points, Color color) {
    if (points.size() < 3) return;
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
      polygon << QPointF(p.x, p.y);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQt(color));
    painter.drawPolygon(polygon, Qt::OddEvenFill);
    painter.restore();
  }
  void operator()(const record::HatchRect& rec) {
    Rect r = rec.rect.normalized();
    if (r.right <= r.left || r.bottom <= r.top) return;
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.fillRect(QRectF(r.left, r.top, static_cast<double>(r.right) - r.left,
                            static_cast<double>(r.bottom) - r.top),
                     QBrush(ToQt(rec.color), Qt::DiagCrossPattern));
    painter.restore();
  }
};

// An RGB32 image whose pixels are yet to be set; a ResourceFailure when it cannot be had.
QImage NewRgb32Image(int32_t width, int32_t height) {
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull())
    throw ResourceFailure("Out of memory: cannot allocate a bitmap of " + std::to_string(width) +
                          " x " + std::to_string(height) + " pixels");
  return image;
}

// The painter state every record is played in: its picture mapped onto target, nothing
// antialiased.
void PreparePainter(const Picture& picture, QPainter& painter, const QRectF& target) {
  // Only the part of the picture inside its own rectangle shows, wherever it is played.
  painter.setClipRect(target, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.translate(target.topLeft());
  painter.scale(target.width() / picture.width(), target.height() / picture.height());
}

// Both reductions ignore the alpha byte. Each decides one pixel and, where SSE2 is there, four
// at once (a lane of ones for a black pixel).
struct NotExactWhite {
  bool operator()(QRgb px) const { return (px & 0xFFFFFFu) != 0xFFFFFFu; }
#ifdef __SSE2__
  static __m128i Black4(__m128i px) {
    const __m128i white = _mm_set1_epi32(0xFFFFFF);
    return _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(px, white), white), _mm_set1_epi32(-1));
  }
#endif
};
struct NearerBlackPixel {
  bool operator()(QRgb px) const { return NearerBlack(qRed(px), qGreen(px), qBlue(px)); }
#ifdef __SSE2__
  static __m128i Black4(__m128i px) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i sum = _mm_add_epi32(
        _mm_add_epi32(_mm_and_si128(px, byte), _mm_and_si128(_mm_srli_epi32(px, 8), byte)),
        _mm_and_si128(_mm_srli_epi32(px, 16), byte));
    return _mm_cmplt_epi32(sum, _mm_set1_epi32(kNearerBlackSums));
  }
#endif
};

// Packs one row of pixels into bits, eight dots a byte, most significant first; the bits past
// the width stay clear.
template <class IsBlack>
void ReduceRow(const QRgb* line, int32_t width, uint8_t* bits, IsBlack is_black) {
  int32_t x = 0;
#ifdef __SSE2__
  // Sixteen pixels give two bytes, the lanes of each four reversed so that the first pixel lands
  // in the top bit. Exactly white is white in both reductions: runs of it, the most of a label,
  // take one test.
  const auto load = [&](int at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
  };
  const auto black4 = [&](int at) {
    return _mm_shuffle_epi32(IsBlack::Black4(load(at)), _MM_SHUFFLE(0, 1, 2, 3));
  };
  const __m128i white = _mm_set1_epi32(0xFFFFFF);
  for (; x + 16 <= width; x += 16, line += 16, bits += 2) {
    const __m128i all =
        _mm_and_si128(_mm_and_si128(load(0), load(4)), _mm_and_si128(load(8), load(12)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, white), white)) == 0xFFFF) {
      bits[0] = 0;
      bits[1] = 0;
      continue;
    }
    const __m128i first = _mm_packs_epi32(black4(4), black4(0));
    const __m128i second = _mm_packs_epi32(black4(12), black4(8));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(first, second)));
    bits[0] = static_cast<uint8_t>(mask);
    bits[1] = static_cast<uint8_t>(mask >> 8);
  }
#endif
  for (; x + 8 <= width; x += 8, line += 8, ++bits) {
    unsigned byte = 0;
    for (int i = 0; i < 8; ++i)
      byte |= (is_black(line[i]) ? 1u : 0u) << (7 - i);
    *bits = static_cast<uint8_t>(byte);
  }
  unsigned byte = 0;
  for (int i = 0; x + i < width; ++i)
    byte |= (is_black(line[i]) ? 1u : 0u) << (7 - i);
  if (x < width) *bits = static_cast<uint8_t>(byte);
}

template <class IsBlack>
MonoBitmap Reduce(const QImage& source, IsBlack is_black) {
  QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                     ? source
                     : source.convertToFormat(QImage::Format_RGB32);
  const int32_t width = image.width(), height = image.height();
  MonoBitmap result(width, height);
  if (width == 0 || height == 0) return result;
  const uchar* line = image.constBits();
  const qsizetype bytesPerLine = image.bytesPerLine();
  for (int32_t y = 0; y < height; ++y, line += bytesPerLine)
    ReduceRow(reinterpret_cast<const QRgb*>(line), width, result.row(y), is_black);
  return result;
}

}  // namespace

QFont ToQtFont(const FontSpec& wanted) {
  QFont font(QString::fromStdString(wanted.face));
  font.setPixelSize(wanted.height > 0 ? wanted.height : 1);
  font.setBold(wanted.bold);
  font.setItalic(wanted.italic);
  font.setUnderline(wanted.underline);
  font.setStrikeOut(wanted.strikeOut);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setKerning(false);
  return font;
}

QImage ToQtImage(const MonoBitmap& bitmap) {
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_Mono);
  if (image.isNull()) throw ResourceFailure("Out of memory: cannot allocate a bitmap");
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // a set bit is black
  for (int32_t y = 0; y < bitmap.height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.row(y), bitmap.stride());
  return image;
}

namespace {

// Qt draws text from glyph images it rasterises and caches whenever a glyph's em covers few
// device pixels, and at any size for glyphs of colour fonts and of scripts no installed font has
// (drawn as boxes). Squeezed along one axis, a glyph counts as small while it comes out tens of
// thousands of pixels long the other way, which the rasteriser cannot draw; a run of many large
// glyphs of the second kind takes their sizes squared, many times over. Such runs are filled from
// their outlines instead, which costs no images: those squeezed more than kGreatestSqueeze to 1
// with an em longer than kSqueezedEmPixels, and those whose glyph images could pass
// kGlyphImageBudget pixels.
constexpr double kSqueezedEmPixels = 1024, kGreatestSqueeze = 256;
constexpr double kGlyphImageBudget = double{1 << 26};

bool NeedsOutlines(const QTransform& t, double emPixels, qsizetype glyphs) {
  // The longest and shortest stretch of the transform: its singular values.
  const double squares =
      t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() + t.m22() * t.m22();
  const double det = std::abs(t.m11() * t.m22() - t.m12() * t.m21());
  const double longest =
      std::sqrt((squares + std::sqrt(std::max(0.0, squares * squares - 4 * det * det))) / 2);
  const double longer = longest * emPixels, shorter = longest > 0 ? det / longest * emPixels : 0;
  if (longer > kSqueezedEmPixels && longer > kGreatestSqueeze * shorter) return true;
  // A glyph's image is made at the font's size, then transformed.
  const double side = std::max(emPixels, longer);
  return static_cast<double>(glyphs) * side * side > kGlyphImageBudget;
}

}  // namespace

double TextAdvance(const QFontMetricsF& metrics, QStringView text) {
  const double widest = std::max(1.0, metrics.maxWidth());
  const auto part = static_cast<qsizetype>(std::max(1.0, std::floor(double{1 << 24} / widest)));
  if (text.size() <= part) return metrics.horizontalAdvance(text.toString());
  double sum = 0;
  for (qsizetype at = 0; at < text.size(); at += part)
    sum += metrics.horizontalAdvance(text.sliced(at, std::min(part, text.size() - at)).toString());
  return sum;
}

void DrawTextRun(QPainter& painter, const QPointF& origin, const QString& text) {
  const QFont& font = painter.font();
  const double emPixels = font.pixelSize() > 0
                              ? font.pixelSize()
                              : font.pointSizeF() * painter.device()->logicalDpiY() / 72.0;
  if (!NeedsOutlines(painter.combinedTransform(), emPixels, text.size())) {
    painter.drawText(origin, text);
    return;
  }
  QPainterPath outlines;
  outlines.addText(origin, font, text);
  painter.fillPath(outlines, painter.pen().brush());
}

void CheckBitmapSize(int64_t width, int64_t height) {
  if (width < 0 || height < 0 || (height > 0 && width > kMaxBitmapPixels / height))
    throw ResourceFailure("Out of memory: a bitmap of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels exceeds the limit of " +
                          std::to_string(kMaxBitmapPixels) + " pixels");
}

void PlayPicture(const Picture& picture, QPainter& painter, const QRectF& target) {
  if (picture.width() <= 0 || picture.height() <= 0) return;
  painter.save();
  PreparePainter(picture, painter, target);
  Player player{painter, WholeDotArea(painter)};
  picture.forEachRecord([&](const Record& r) { std::visit(player, r); });
  painter.restore();
}

QImage RenderPicture(const Picture& picture) {
  return RenderPicture(picture, picture.width(), picture.height());
}

QImage RenderPicture(const Picture& picture, int32_t width, int32_t height) {
  CheckBitmapSize(width, height);
  if (width == 0 || height == 0) return QImage();
  QImage image = NewRgb32Image(width, height);
  image.fill(Qt::white);
  QPainter painter(&image);
  PlayPicture(picture, painter, QRectF(0, 0, width, height));
  painter.end();
  return image;
}

MonoBitmap ReduceExactWhite(const QImage& image) {
  return LoggedRaster(Reduce(image, NotExactWhite{}), 'E');
}

MonoBitmap ReduceNearest(const QImage& image) {
  return LoggedRaster(Reduce(image, NearerBlackPixel{}), 'N');
}

namespace {

// ---------------------------------------------------------------------------------------------
// The one-bit renderer. The records whose dots Qt's rasterisers were checked to fill exactly are
// set straight into the bits: solid boxes (fills, rectangles given as polygons, rectangle
// outlines of whole-dot geometry, thin axis-aligned lines) and unscaled bitmaps. Every other
// record is played by Qt, with the very painter state the RGB32 renderer plays it in, onto an
// RGB32 mirror made true over every dot that record may change; the dots Qt may have changed
// are reduced back into the bits at the end. Direct records paint the mirror too where it is
// true. A dot the mirror has not taken over has only ever been painted by the direct path, so
// its bit gives its colour as long as that path paints black and white only: a picture that
// also needs Qt takes other colours into the mirror before painting them.

enum class Reduction : uint8_t { ExactWhite, Nearest };

bool BlackDot(Color colour, Reduction reduction) {
  return reduction == Reduction::ExactWhite ? colour != kWhite
                                            : NearerBlack(colour.r, colour.g, colour.b);
}

constexpr QRgb kBlackPixel = 0xFF000000u, kWhitePixel = 0xFFFFFFFFu;

// Dots from left to right - 1 and top to bottom - 1, in 64 bits so that widening a record's
// corners by its pen cannot overflow.
struct Box {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  Box grown(int64_t by) const { return {left - by, top - by, right + by, bottom + by}; }
  Box within(const Box& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  bool inside(const Box& o) const {
    return left >= o.left && top >= o.top && right <= o.right && bottom <= o.bottom;
  }
};

Box BoxOf(const Rect& normalized) {
  return {normalized.left, normalized.top, normalized.right, normalized.bottom};
}

// The direct path was checked against Qt for corners this far from the origin and outline pens
// this wide; records beyond go through Qt.
constexpr int64_t kDirectReach = int64_t{1} << 16;
constexpr int64_t kDirectPenWidth = 64;

bool WithinReach(const Box& b) {
  for (int64_t corner : {b.left, b.top, b.right, b.bottom})
    if (corner < -kDirectReach || corner > kDirectReach) return false;
  return true;
}

struct SolidBox {
  Box box;
  Color colour;
};

// How one record is rendered: not at all (it cannot change a dot), as solid boxes painted in
// order and a bitmap placed unscaled, or through Qt onto the mirror over its bound.
struct Step {
  enum class Kind : uint8_t { Nothing, Direct, ThroughQt };
  Kind kind = Kind::Nothing;
  std::array<SolidBox, 5> boxes{};
  uint8_t boxCount = 0;
  const MonoBitmap* bitmap = nullptr;
  int64_t bitmapLeft = 0, bitmapTop = 0;
  Box bound;  // for Qt: every dot the record may change, inside the raster

  void add(const Box& box, Color colour) {
    kind = Kind::Direct;
    if (!box.empty()) boxes[boxCount++] = SolidBox{box, colour};
  }
};

// Pens as the player sets them: width 0 and 1 are the thinnest line.
int64_t PenDots(const Pen& pen) {
  return pen.width <= 1 ? 1 : pen.width;
}

// Where a text run may set dots: its cell and the ink its font metrics give, each side widened
// by a whole line height (the metrics miss dots of the smallest sizes and of stacked marks),
// turned and placed as the player turns and places it. Metrics are kept for each font seen.
class TextReach {
 public:
  Box operator()(const record::Text& rec) {
    const QFontMetricsF& metrics = MetricsOf(rec.font);
    const SeenPart part = SeenPartOf(rec, metrics);
    if (part.text.isEmpty()) return Box{};
    const double margin = metrics.height() + 2;
    const QRectF cell =
        QRectF(part.x, -metrics.ascent(), metrics.horizontalAdvance(part.text), metrics.height())
            .united(metrics.boundingRect(part.text).translated(part.x, 0))
            .adjusted(-margin, -margin, margin, margin);
    QTransform placed;
    placed.translate(rec.x, rec.y);
    placed.rotate(-rec.angle);
    const QRectF reach = placed.mapRect(cell);
    // Beyond this the run is treated as reaching everywhere its clip allows.
    constexpr double kFar = 1e12;
    if (!(std::abs(reach.left()) < kFar && std::abs(reach.right()) < kFar &&
          std::abs(reach.top()) < kFar && std::abs(reach.bottom()) < kFar))
      return Box{INT64_MIN / 4, INT64_MIN / 4, INT64_MAX / 4, INT64_MAX / 4};
    return Box{static_cast<int64_t>(std::floor(reach.left())) - 1,
               static_cast<int64_t>(std::floor(reach.top())) - 1,
               static_cast<int64_t>(std::ceil(reach.right())) + 1,
               static_cast<int64_t>(std::ceil(reach.bottom())) + 1};
  }

 private:
  const QFontMetricsF& MetricsOf(const FontSpec& font) {
    for (const auto& [known, metrics] : fonts_)
      if (known == font) return metrics;
    // Measured on an image as the mirror is, so that the fonts resolve alike.
    static const QImage device(1, 1, QImage::Format_RGB32);
    return fonts_.emplace_back(font, QFontMetricsF(ToQtFont(font), &device)).second;
  }
  std::vector<std::pair<FontSpec, QFontMetricsF>> fonts_;
};

struct Planner {
  Box raster;
  Step& step;                  // the plan, reset before each record
  TextReach* texts = nullptr;  // without it, a run reaches its whole clip

  void Nothing() const {}
  void ThroughQt(const Box& bound) const {
    step.bound = bound.within(raster);
    if (!step.bound.empty()) step.kind = Step::Kind::ThroughQt;
  }

  void operator()(const record::FillRect& rec) const {
    const Box box = BoxOf(rec.rect.normalized());
    if (box.empty()) return Nothing();
    if (!WithinReach(box)) return ThroughQt(box);
    step.add(box, rec.color);
    return;
  }
  void operator()(const record::Rectangle& rec) const {
    const Box r = BoxOf(rec.rect.normalized());
    if (r.empty()) return Nothing();
    if (rec.brush.style == BrushStyle::Solid) step.add(r, rec.brush.color);
    if (rec.pen.style == PenStyle::Null) return;
    // The outline is drawn on the dots from left to right - 1 and top to bottom - 1, a wider pen
    // centred on them, an even one reaching a dot further out at the top and left. Through Qt:
    // a wide pen round a rectangle one dot across, a degenerate path whose joins reach far; a
    // thin one round a single dot; and a thin outline the raster clips, which loses corners.
    const int64_t k = PenDots(rec.pen);
    const int64_t across = std::min(r.right - r.left, r.bottom - r.top);
    const int64_t along = std::max(r.right - r.left, r.bottom - r.top);
    const Box outer{r.left - k / 2, r.top - k / 2, r.right + (k - 1) / 2, r.bottom + (k - 1) / 2};
    const bool exact = WithinReach(r) && k <= kDirectPenWidth &&
                       (k > 1 ? across >= 2 : along >= 2 && outer.inside(raster));
    if (!exact) return ThroughQt(raster);
    const Box inner{r.left + (k + 1) / 2, r.top + (k + 1) / 2, r.right - 1 - k / 2,
                    r.bottom - 1 - k / 2};
    if (inner.empty()) {
      step.add(outer, rec.pen.color);
    } else {
      step.add({outer.left, outer.top, outer.right, inner.top}, rec.pen.color);
      step.add({outer.left, inner.bottom, outer.right, outer.bottom}, rec.pen.color);
      step.add({outer.left, inner.top, inner.left, inner.bottom}, rec.pen.color);
      step.add({inner.right, inner.top, outer.right, inner.bottom}, rec.pen.color);
    }
    return;
  }
  void operator()(const record::Ellipse& rec) const {
    const Box r = BoxOf(rec.rect.normalized());
    if (r.empty()) return Nothing();
    // Qt's aliased ellipses pass their rectangle by several dots when flat.
    return ThroughQt(raster);
  }
  void operator()(const record::Line& rec) const {
    if (rec.pen.style == PenStyle::Null) return Nothing();
    const Box ends{std::min(rec.from.x, rec.to.x), std::min(rec.from.y, rec.to.y),
                   std::max(rec.from.x, rec.to.x), std::max(rec.from.y, rec.to.y)};
    const int64_t k = PenDots(rec.pen);
    // A thin line covers the dots from its lower end up to, not including, its upper end. A
    // line of no length still shows a dot, and a clipped one may lose its end: through Qt.
    const bool horizontal = ends.top == ends.bottom && ends.left < ends.right;
    const bool vertical = ends.left == ends.right && ends.top < ends.bottom;
    if (k == 1 && (horizontal || vertical)) {
      const Box dots{ends.left, ends.top, horizontal ? ends.right : ends.left + 1,
                     vertical ? ends.bottom : ends.top + 1};
      if (dots.inside(raster)) {
        step.add(dots, rec.pen.color);
        return;
      }
    }
    return ThroughQt(Box{ends.left, ends.top, ends.right + 1, ends.bottom + 1}.grown(k + 2));
  }
  void operator()(const record::Text& rec) const {
    const Box clip = BoxOf(rec.clip.normalized());
    if (clip.empty() || rec.text.empty()) return Nothing();
    // Qt draws nothing outside the clip.
    if (texts == nullptr) return ThroughQt(clip.grown(1));
    return ThroughQt(clip.grown(1).within((*texts)(rec)));
  }
  void operator()(const record::Bitmap& rec) const {
    if (rec.image == nullptr || rec.image->width() == 0 || rec.image->height() == 0)
      return Nothing();
    const Box target = BoxOf(rec.target.normalized());
    if (target.right - target.left != rec.image->width() ||
        target.bottom - target.top != rec.image->height() || !WithinReach(target))
      return ThroughQt(target.grown(2));
    step.kind = Step::Kind::Direct;
    step.bitmap = rec.image.get();
    step.bitmapLeft = target.left;
    step.bitmapTop = target.top;
    return;
  }
  void operator()(const record::Polygon& rec) const {
    if (rec.points.size() < 3) return Nothing();
    Box hull{rec.points[0].x, rec.points[0].y, rec.points[0].x, rec.points[0].y};
    for (const Point& p : rec.points)
      hull = {std::min<int64_t>(hull.left, p.x), std::min<int64_t>(hull.top, p.y),
              std::max<int64_t>(hull.right, p.x), std::max<int64_t>(hull.bottom, p.y)};
    // Four corners going round an upright rectangle fill exactly the dots inside it.
    const auto& p = rec.points;
    const bool upright =
        p.size() == 4 &&
        ((p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
         (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y));
    if (!upright || !WithinReach(hull)) return ThroughQt(hull.grown(2));
    if (hull.empty()) return Nothing();
    step.add(hull, rec.color);
    return;
  }
  void operator()(const record::RectPolygon& rec) const {
    const Box box = BoxOf(rec.rect());
    if (box.empty()) return Nothing();
    if (!WithinReach(box)) return ThroughQt(box.grown(2));
    step.add(box, rec.color);
    return;
  }
  void operator()(const record::HatchRect& rec) const {
    const Box r = BoxOf(rec.rect.normalized());
    if (r.empty()) return Nothing();
    return ThroughQt(r.grown(2));
  }
};

// Sets or clears the bits left..right - 1 of rows top..bottom - 1. Bars are narrow: the bytes at
// the ends are set apart from those between, which only wide boxes have.
void SetRuns(MonoBitmap& bits, const Box& box, bool black) {
  const int64_t first = box.left >> 3, last = (box.right - 1) >> 3, middle = last - first - 1;
  const unsigned tail = (0xFF00u >> (((box.right - 1) & 7) + 1)) & 0xFFu;
  const unsigned head = (0xFFu >> (box.left & 7)) & (first == last ? tail : 0xFFu);
  const auto stride = static_cast<int64_t>(bits.stride());
  const auto set = [black](uint8_t& byte, unsigned mask) {
    byte = static_cast<uint8_t>(black ? byte | mask : byte & ~mask);
  };
  uint8_t* row = bits.row(static_cast<int32_t>(box.top));
  for (int64_t y = box.top; y < box.bottom; ++y, row += stride) {
    set(row[first], head);
    if (first == last) continue;
    set(row[last], tail);
    if (middle > 0) std::memset(row + first + 1, black ? 0xFF : 0x00, static_cast<size_t>(middle));
  }
}

// The eight bits of a row starting at bit `at`, which may lie before or after the row: those
// read as clear.
unsigned BitsAt(const uint8_t* row, int64_t bytes, int64_t at) {
  const int64_t index = at >> 3;  // rounds towards minus infinity
  const unsigned shift = static_cast<unsigned>(at & 7);
  const unsigned hi = index >= 0 && index < bytes ? row[index] : 0u;
  const unsigned lo = index + 1 >= 0 && index + 1 < bytes ? row[index + 1] : 0u;
  return (((hi << 8) | lo) << shift >> 8) & 0xFFu;
}

class OneBitRenderer {
 public:
  OneBitRenderer(const Picture& picture, Reduction reduction)
      : picture_(picture),
        reduction_(reduction),
        bits_(picture.width(), picture.height()),
        mirrored_(static_cast<size_t>(picture.height())),
        stale_(static_cast<size_t>(picture.height())) {}

  MonoBitmap render() && {
    Step step;
    TextReach texts;
    Planner planner{Box{0, 0, bits_.width(), bits_.height()}, step};
    const auto plan = [&](const Record& r) {
      step.kind = Step::Kind::Nothing;
      step.boxCount = 0;
      step.bitmap = nullptr;
      std::visit(planner, r);
    };
    // Whether any record needs Qt decides how colours other than black and white are kept, so it
    // is known before the first record is painted. Each record is planned again as it is
    // painted: that costs less than keeping the plans.
    picture_.forEachRecord([&](const Record& r) {
      if (needsQt_) return;
      plan(r);
      needsQt_ = step.kind == Step::Kind::ThroughQt;
    });
    // Only the records painted need the reach of their text.
    planner.texts = &texts;
    picture_.forEachRecord([&](const Record& r) {
      plan(r);
      switch (step.kind) {
        case Step::Kind::Nothing:
          return;
        case Step::Kind::ThroughQt:
          drawThroughQt(r, step.bound);
          return;
        case Step::Kind::Direct:
          for (uint8_t i = 0; i < step.boxCount; ++i)
            fill(step.boxes[i].box, step.boxes[i].colour);
          if (step.bitmap != nullptr) place(*step.bitmap, step.bitmapLeft, step.bitmapTop);
          return;
      }
    });
    painter_.reset();
    if (reduction_ == Reduction::ExactWhite)
      reduceStale(NotExactWhite{});
    else
      reduceStale(NearerBlackPixel{});
    return std::move(bits_);
  }

 private:
  struct Span {
    int64_t from = 0, to = 0;
    bool empty() const { return to <= from; }
  };

  QRgb* mirrorRow(int64_t y) {
    return reinterpret_cast<QRgb*>(mirrorBits_ + y * mirrorBytesPerLine_);
  }

  void fill(const Box& wanted, Color colour) {
    const Box box = wanted.within(Box{0, 0, bits_.width(), bits_.height()});
    if (box.empty()) return;
    // Only black and white can be told back from a bit.
    if (needsQt_ && colour != kBlack && colour != kWhite) mirror(box);
    const bool black = BlackDot(colour, reduction_);
    const QRgb pixel = qRgb(colour.r, colour.g, colour.b);
    SetRuns(bits_, box, black);
    if (mirrorBits_ == nullptr) return;
    for (int64_t y = box.top; y < box.bottom; ++y) {
      const Span& span = mirrored_[static_cast<size_t>(y)];
      const int64_t from = std::max(box.left, span.from), to = std::min(box.right, span.to);
      if (from < to) std::fill(mirrorRow(y) + from, mirrorRow(y) + to, pixel);
    }
  }

  void place(const MonoBitmap& image, int64_t left, int64_t top) {
    const Box box = Box{left, top, left + image.width(), top + image.height()}.within(
        Box{0, 0, bits_.width(), bits_.height()});
    if (box.empty()) return;
    const auto imageBytes = static_cast<int64_t>(image.stride());
    for (int64_t y = box.top; y < box.bottom; ++y) {
      const uint8_t* source = image.row(static_cast<int32_t>(y - top));
      uint8_t* row = bits_.row(static_cast<int32_t>(y));
      // Whole bytes of the row, those at the ends merged under a mask.
      for (int64_t byte = box.left >> 3; byte <= (box.right - 1) >> 3; ++byte) {
        const int64_t from = std::max(box.left, byte * 8), to = std::min(box.right, byte * 8 + 8);
        const unsigned mask = (0xFFu >> (from - byte * 8)) & (0xFF00u >> (to - byte * 8)) & 0xFFu;
        const unsigned value = BitsAt(source, imageBytes, byte * 8 - left);
        row[byte] = static_cast<uint8_t>((row[byte] & ~mask) | (value & mask));
      }
      const Span& span = mirrored_[static_cast<size_t>(y)];
      QRgb* line = span.empty() ? nullptr : mirrorRow(y);
      for (int64_t x = std::max(box.left, span.from); x < std::min(box.right, span.to); ++x)
        line[x] = image.black(static_cast<int32_t>(x - left), static_cast<int32_t>(y - top))
                      ? kBlackPixel
                      : kWhitePixel;
    }
  }

  // A box's columns widened to whole groups of sixteen dots, so that reducing them back writes
  // whole bytes.
  Span Widened(const Box& box) const {
    return Span{box.left & ~int64_t{15},
                std::min<int64_t>(bits_.width(), (box.right + 15) & ~int64_t{15})};
  }

  // The whole raster's mirror, no row of it true yet.
  void allocateMirror() {
    if (mirrorBits_ != nullptr) return;
    mirror_ = NewRgb32Image(bits_.width(), bits_.height());
    mirrorBits_ = mirror_.bits();
    mirrorBytesPerLine_ = mirror_.bytesPerLine();
  }

  // Makes the mirror true over box (inside the raster), widened.
  void mirror(const Box& box) {
    allocateMirror();
    const Span wanted = Widened(box);
    for (int64_t y = box.top; y < box.bottom; ++y) {
      Span& span = mirrored_[static_cast<size_t>(y)];
      if (span.empty()) {
        expand(y, wanted.from, wanted.to);
        span = wanted;
        continue;
      }
      if (wanted.from < span.from) expand(y, wanted.from, span.from);
      if (span.to < wanted.to) expand(y, span.to, wanted.to);
      span = Span{std::min(span.from, wanted.from), std::max(span.to, wanted.to)};
    }
  }

  // The mirror's dots from..to - 1 of row y from the bits; from is a multiple of eight.
  void expand(int64_t y, int64_t from, int64_t to) {
    const uint8_t* bits = bits_.row(static_cast<int32_t>(y)) + (from >> 3);
    QRgb* line = mirrorRow(y) + from;
    int64_t count = to - from;
    while (count >= 8) {
      // White, every byte of it set, comes in long runs: those are set at once.
      int64_t white = 0;
      while (white + 8 <= count && bits[white >> 3] == 0)
        white += 8;
      if (white > 0) {
        std::memset(line, 0xFF, static_cast<size_t>(white) * sizeof(QRgb));
        count -= white;
        line += white;
        bits += white >> 3;
        continue;
      }
#ifdef __SSE2__
      // A lane of each half takes one bit of the byte; a black dot clears the colour bytes.
      const __m128i high = _mm_set_epi32(0x10, 0x20, 0x40, 0x80), low = _mm_set_epi32(1, 2, 4, 8);
      const __m128i ones = _mm_set1_epi32(-1), colour = _mm_set1_epi32(0xFFFFFF);
      const __m128i byte = _mm_set1_epi32(*bits);
      const __m128i first = _mm_cmpeq_epi32(_mm_and_si128(byte, high), high);
      const __m128i second = _mm_cmpeq_epi32(_mm_and_si128(byte, low), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line),
                       _mm_xor_si128(ones, _mm_and_si128(first, colour)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4),
                       _mm_xor_si128(ones, _mm_and_si128(second, colour)));
#else
      for (int i = 0; i < 8; ++i)
        line[i] = *bits & (0x80u >> i) ? kBlackPixel : kWhitePixel;
#endif
      count -= 8;
      line += 8;
      ++bits;
    }
    for (int64_t i = 0; i < count; ++i)
      line[i] = bits[i >> 3] & (0x80u >> (i & 7)) ? kBlackPixel : kWhitePixel;
  }

  void drawThroughQt(const Record& record, const Box& bound) {
    if (!painter_) {
      allocateMirror();
      painter_ = std::make_unique<QPainter>(&mirror_);
      PreparePainter(picture_, *painter_, QRectF(0, 0, bits_.width(), bits_.height()));
    }
    mirror(bound);
    Player player{*painter_, WholeDotArea(*painter_)};
    std::visit(player, record);
    // Reduced back into the bits at the end, once for all records.
    const Span changed = Widened(bound);
    for (int64_t y = bound.top; y < bound.bottom; ++y) {
      Span& span = stale_[static_cast<size_t>(y)];
      span = span.empty() ? changed
                          : Span{std::min(span.from, changed.from), std::max(span.to, changed.to)};
    }
  }

  template <class IsBlack>
  void reduceStale(IsBlack is_black) {
    for (int32_t y = 0; y < bits_.height(); ++y) {
      const Span& span = stale_[static_cast<size_t>(y)];
      if (!span.empty())
        ReduceRow(mirrorRow(y) + span.from, static_cast<int32_t>(span.to - span.from),
                  bits_.row(y) + (span.from >> 3), is_black);
    }
  }

  const Picture& picture_;
  Reduction reduction_;
  MonoBitmap bits_;
  bool needsQt_ = false;
  QImage mirror_;
  uchar* mirrorBits_ = nullptr;
  qsizetype mirrorBytesPerLine_ = 0;
  std::unique_ptr<QPainter> painter_;  // on mirror_, ended before it goes
  std::vector<Span> mirrored_;         // a row's dots the mirror holds true
  std::vector<Span> stale_;            // a row's mirrored dots Qt may have changed
};

// The bits ReduceX(RenderPicture(picture, width, height)) gives, drawn directly where the raster
// is the picture's own size.
MonoBitmap RenderMono(const Picture& picture, int32_t width, int32_t height, Reduction reduction) {
  CheckBitmapSize(width, height);
  if (width == 0 || height == 0 || width != picture.width() || height != picture.height()) {
    const QImage image = RenderPicture(picture, width, height);
    return reduction == Reduction::ExactWhite ? Reduce(image, NotExactWhite{})
                                              : Reduce(image, NearerBlackPixel{});
  }
  return OneBitRenderer(picture, reduction).render();
}

}  // namespace

MonoBitmap RenderMonoExactWhite(const Picture& picture) {
  return RenderMonoExactWhite(picture, picture.width(), picture.height());
}

MonoBitmap RenderMonoExactWhite(const Picture& picture, int32_t width, int32_t height) {
  return LoggedRaster(RenderMono(picture, width, height, Reduction::ExactWhite), 'E');
}

MonoBitmap RenderMonoNearest(const Picture& picture) {
  return LoggedRaster(RenderMono(picture, picture.width(), picture.height(), Reduction::Nearest),
                      'N');
}

#ifdef CORVANTILE_RASTER_LOG
// A build for comparing renderers (CORVANTILE_RASTER_LOG=ON) appends one line for every one-bit
// raster made, to the file the environment variable CORVANTILE_RASTER_LOG names: the kind of
// reduction, the size and a hash of the bits. Two runs of the test suite then give the same
// lines, in some order, exactly when they made the same rasters.
MonoBitmap LoggedRaster(MonoBitmap raster, char kind) {
  const char* path = std::getenv("CORVANTILE_RASTER_LOG");
  if (path == nullptr || *path == '\0') return raster;
  uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, 64 bits
  for (int32_t y = 0; y < raster.height(); ++y)
    for (size_t i = 0; i < raster.stride(); ++i) {
      hash ^= raster.row(y)[i];
      hash *= 0x100000001b3u;
    }
  char line[96];
  int n = std::snprintf(line, sizeof line, "%c %d %d %016llx\n", kind, raster.width(),
                        raster.height(), static_cast<unsigned long long>(hash));
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (write(fd, line, static_cast<size_t>(n)) != n) {
      // A comparison run with a short line fails at the comparison.
    }
    close(fd);
  }
  return raster;
}
#endif

}  // namespace corvantile
