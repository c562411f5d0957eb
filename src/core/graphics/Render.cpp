#include "core/graphics/Render.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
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
// wholeWidth, when given, is TextAdvance(metrics, rec.text) known already.
SeenPart SeenPartOf(const record::Text& rec, const QFontMetricsF& metrics,
                    const double* wholeWidth = nullptr) {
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
  double width = wholeWidth != nullptr ? *wholeWidth : TextAdvance(metrics, part.text);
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
  void operator()(const record::ModuleRuns& rec) {
    rec.forEachPolygon([&](const record::RectPolygon& run) { (*this)(run); });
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

uint64_t FontDatabaseGeneration() {
  static std::atomic<uint64_t> generation{0};
  static std::once_flag watching;
  if (qGuiApp != nullptr)
    std::call_once(watching, [] {
      // Without a context object the count moves in the thread that changes the database, at
      // once.
      QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged,
                       [] { generation.fetch_add(1, std::memory_order_acq_rel); });
    });
  return generation.load(std::memory_order_acquire);
}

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
  friend bool operator==(const Box&, const Box&) = default;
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
  enum class Kind : uint8_t { Nothing, Direct, ThroughQt, Glyphs, Scaled, Drawn };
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
    const double whole = WidthOf(rec.font, rec.text);
    const SeenPart part = SeenPartOf(rec, metrics, &whole);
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

  // TextAdvance(MetricsOf(font), text), remembered for each font and text on this thread: the
  // text of a symbol recurs in every rendering of its label.
  double WidthOf(const FontSpec& font, const std::u16string& text) {
    thread_local std::unordered_map<std::u16string, std::pair<FontSpec, double>> known;
    thread_local uint64_t generation = 0;
    constexpr size_t kKnownWidths = 4096;
    if (const uint64_t now = FontDatabaseGeneration(); now != generation) {
      known.clear();
      generation = now;
    }
    std::u16string key = font.face.size() < 256 ? std::u16string(text) : std::u16string();
    if (!key.empty()) {
      // The font goes into the key as text of its own, after a separator no run holds.
      key += u'\0';
      for (char c : font.face)
        key += static_cast<char16_t>(static_cast<unsigned char>(c));
      key += u'\0';
      key += static_cast<char16_t>(font.height & 0xFFFF);
      key += static_cast<char16_t>((font.height >> 16) & 0xFFFF);
      if (auto found = known.find(key); found != known.end() && found->second.first == font)
        return found->second.second;
    }
    const double width =
        TextAdvance(MetricsOf(font), QStringView(text.data(), static_cast<qsizetype>(text.size())));
    if (!key.empty() && text.size() <= 1024) {
      if (known.size() >= kKnownWidths) known.clear();
      known.insert_or_assign(std::move(key), std::pair{font, width});
    }
    return width;
  }

  // The fonts' metrics are kept on the thread from one rendering to the next: the first
  // question to a new one loads its font engine. They are forgotten between renderings only,
  // when the font database changed or there are too many, so that those a rendering holds stay.
  TextReach() {
    Fonts& kept = ThreadFonts();
    if (const uint64_t now = FontDatabaseGeneration();
        now != kept.generation || kept.metrics.size() > kKeptFonts) {
      kept.metrics.clear();
      kept.generation = now;
    }
  }

  const QFontMetricsF& MetricsOf(const FontSpec& font) {
    std::deque<std::pair<FontSpec, QFontMetricsF>>& fonts = ThreadFonts().metrics;
    for (const auto& [known, metrics] : fonts)
      if (known == font) return metrics;
    // Measured on an image as the mirror is, so that the fonts resolve alike.
    static const QImage device(1, 1, QImage::Format_RGB32);
    return fonts.emplace_back(font, QFontMetricsF(ToQtFont(font), &device)).second;
  }

 private:
  static constexpr size_t kKeptFonts = 32;
  struct Fonts {
    std::deque<std::pair<FontSpec, QFontMetricsF>> metrics;  // appended to, never moved
    uint64_t generation = 0;
  };
  static Fonts& ThreadFonts() {
    thread_local Fonts fonts;
    return fonts;
  }
};

// --- upright text from glyphs Qt drew once ------------------------------------------------
//
// Qt draws an aliased run glyph by glyph: each glyph's image, made once for its font, is set at
// the glyph's position in 64ths of a dot, the run's origin cut to 64ths towards zero plus the
// advances the shaper gave. The same glyphs at the same positions are laid out here by Qt's own
// shaper (QTextLayout, the engine drawText uses), each glyph drawn once by Qt at each fraction of
// a dot it is met at, and its dots set into the bits wherever it recurs: dot for dot what
// drawText gives. Only runs where that holds by construction take this path: upright, in black
// or white, without underline or strike-out (Qt draws those as lines of the run), of characters
// that need no bidirectional reordering, combining or complex shaping, and of a size whose glyph
// images Qt makes and caches (larger glyphs Qt fills from their outlines at the run's own
// position, and runs of too many glyphs are filled so here, see NeedsOutlines). Every other run
// goes through Qt.

constexpr int32_t kGlyphMaxEm = 64;

bool SimpleCharacter(char16_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD) return false;  // controls, soft hyphen
  // Punctuation, currency and letterlike signs a label uses (dashes, quotes, the numero sign,
  // euro and rouble), less the invisible characters that join, break or reorder.
  if (c >= 0x2000 && c < 0x2150)
    return !(c >= 0x200B && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202E) &&
           !(c >= 0x2060 && c <= 0x206F) && c != 0x2044 && !QChar(c).isMark();
  if (c >= 0x0590) return false;  // Hebrew onwards: reordering, shaping, surrogates
  return !QChar(c).isMark();
}

bool DrawnFromGlyphs(const record::Text& rec) {
  if (rec.angle != 0 || rec.font.underline || rec.font.strikeOut) return false;
  if (rec.font.height < 1 || rec.font.height > kGlyphMaxEm) return false;
  if (!(rec.color == kBlack || rec.color == kWhite)) return false;
  // Runs whose glyph images could pass the budget are filled from their outlines.
  if (NeedsOutlines(QTransform(), rec.font.height, static_cast<qsizetype>(rec.text.size())))
    return false;
  // Measured: with its origin left of the raster, a run whose glyphs pass x = 0 may come out a
  // dot apart from Qt's at some fractions (its positions are not those of the raster's side).
  if (!(rec.x >= 0 && rec.y >= 0 && rec.x < 1e6 && rec.y < 1e6)) return false;
  return std::all_of(rec.text.begin(), rec.text.end(), SimpleCharacter);
}

// A glyph's dots as Qt draws it at a whole-dot position plus fx, fy 64ths: the image and where
// its top-left dot lies from that position.
struct GlyphDots {
  int32_t left = 0, top = 0;
  MonoBitmap dots;  // no dots at all: 0 x 0
  // For glyphs at most kWordDots wide, each row's dots in one word, the leftmost in the top bit:
  // set into a row with one shift wherever it lands in a byte.
  std::vector<uint64_t> rows;
};
constexpr int32_t kWordDots = 57;  // 64 less the 7 a shift within a byte may need

// Eight bytes of a row as one word, the first byte in the top bits.
uint64_t LoadBigEndian(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}
void StoreBigEndian(uint8_t* at, uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  std::memcpy(at, &word, sizeof word);
}

// 64ths of a dot as Qt's fixed point takes a coordinate: cut towards zero.
int64_t Sixtyfourths(double value) {
  return static_cast<int64_t>(value * 64);
}
int64_t FloorDiv64(int64_t v) {
  return v >= 0 ? v / 64 : -((-v + 63) / 64);
}

class GlyphCache {
 public:
  const GlyphDots& Get(const QRawFont& font, uint64_t fontId, quint32 glyph, int fx, int fy) {
    if (const uint64_t now = FontDatabaseGeneration(); now != generation_) {
      glyphs_.clear();
      bytes_ = 0;
      generation_ = now;
    }
    const Key key{fontId, glyph, static_cast<uint8_t>(fx), static_cast<uint8_t>(fy)};
    if (auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;
    // Bounds, not a policy: a host drawing in ever new fonts starts the cache afresh.
    if (glyphs_.size() >= kMaxGlyphs || bytes_ >= kMaxBytes) {
      glyphs_.clear();
      bytes_ = 0;
    }
    GlyphDots dots = Draw(font, glyph, fx, fy);
    bytes_ += sizeof(GlyphDots) + dots.dots.stride() * static_cast<size_t>(dots.dots.height());
    return glyphs_.emplace(key, std::move(dots)).first->second;
  }

 private:
  static constexpr size_t kMaxGlyphs = 1 << 15;
  static constexpr size_t kMaxBytes = size_t{16} << 20;
  struct Key {
    uint64_t font;  // GlyphFontId's
    quint32 glyph;
    uint8_t fx, fy;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.font * 0x9E3779B97F4A7C15u ^
                                   ((uint64_t{k.glyph} << 16) | (k.fx << 8) | k.fy));
    }
  };

  // Drawn by Qt onto white with the painter state of the renderer, at (anchor + fx/64,
  // anchor + fy/64), whose 64ths Qt takes exactly; the dots it changed are the glyph's.
  static GlyphDots Draw(const QRawFont& font, quint32 glyph, int fx, int fy) {
    const QRectF ink = font.boundingRect(glyph);
    const double em = std::max(1.0, font.pixelSize());
    const int pad = static_cast<int>(em) + 4;  // the hinted image may pass the outline's box
    const int anchorX = pad - static_cast<int>(std::floor(std::min(0.0, ink.left())));
    const int anchorY = pad - static_cast<int>(std::floor(std::min(0.0, ink.top())));
    const int width = anchorX + static_cast<int>(std::ceil(std::max(0.0, ink.right()))) + pad;
    const int height = anchorY + static_cast<int>(std::ceil(std::max(0.0, ink.bottom()))) + pad;
    QImage image = NewRgb32Image(width, height);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setRenderHint(QPainter::TextAntialiasing, false);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.setPen(QColor(Qt::black));
      QGlyphRun one;
      one.setRawFont(font);
      one.setGlyphIndexes({glyph});
      one.setPositions({QPointF(0, 0)});
      painter.drawGlyphRun(QPointF(anchorX + fx / 64.0, anchorY + fy / 64.0), one);
    }
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < width; ++x)
        if ((line[x] & 0xFFFFFFu) != 0xFFFFFFu) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    GlyphDots result;
    if (right < 0) return result;
    result.left = left - anchorX;
    result.top = top - anchorY;
    result.dots = MonoBitmap(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = left; x <= right; ++x)
        if ((line[x] & 0xFFFFFFu) != 0xFFFFFFu) result.dots.setBlack(x - left, y - top);
    }
    if (result.dots.width() <= kWordDots)
      for (int32_t y = 0; y < result.dots.height(); ++y) {
        uint64_t word = 0;
        for (int32_t x = 0; x < result.dots.width(); ++x)
          if (result.dots.black(x, y)) word |= uint64_t{1} << (63 - x);
        result.rows.push_back(word);
      }
    return result;
  }

  std::unordered_map<Key, GlyphDots, KeyHash> glyphs_;
  size_t bytes_ = 0;
  uint64_t generation_ = 0;
};

GlyphCache& Glyphs() {
  thread_local GlyphCache cache;
  return cache;
}

// Entries kept on a thread and found by a search of them all, few as they are: all are
// forgotten at once past kMaxEntries or kMaxBytes (bounds, not a policy: a host drawing ever new
// ones starts afresh). What add and find return stays valid until the next add.
template <class Entry, size_t kMaxEntries, size_t kMaxBytes>
class KeptEntries {
 public:
  template <class Matches>
  const Entry* find(Matches matches) const {
    for (const Entry& entry : entries_)
      if (matches(entry)) return &entry;
    return nullptr;
  }
  const Entry& add(Entry entry, size_t bytes) {
    if (entries_.size() >= kMaxEntries || bytes_ + bytes > kMaxBytes) {
      entries_.clear();
      bytes_ = 0;
    }
    bytes_ += bytes;
    return entries_.emplace_back(std::move(entry));
  }

 private:
  std::vector<Entry> entries_;
  size_t bytes_ = 0;
};

// Bitmaps stretched or shrunk to a target, as Qt draws them there: Qt maps each dot of the
// target to a source pixel from the target's corner and the two sizes alone, so the bitmap drawn
// at the corner of an image of the target's size gives the dots it gives anywhere inside the
// raster. Made once for each bitmap and size, and kept on the thread for the next picture that
// holds the same bitmap (a logo on every label of a batch). Each entry holds its bitmap, so that
// the address it is found by stays that bitmap's.
class ScaledBitmapCache {
 public:
  template <class IsBlack>
  const MonoBitmap& Get(const std::shared_ptr<const MonoBitmap>& source, int32_t width,
                        int32_t height, IsBlack is_black) {
    const bool exactWhite = std::is_same_v<IsBlack, NotExactWhite>;
    if (const Entry* found = kept_.find([&](const Entry& entry) {
          return entry.source == source && entry.scaled.width() == width &&
                 entry.scaled.height() == height && entry.exactWhite == exactWhite;
        }))
      return found->scaled;
    QImage image = NewRgb32Image(width, height);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(QRectF(0, 0, width, height), ToQtImage(*source));
    }
    MonoBitmap scaled(width, height);
    for (int32_t y = 0; y < height; ++y)
      ReduceRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), width, scaled.row(y),
                is_black);
    const size_t bytes = Bytes(*source) + Bytes(scaled);
    return kept_.add(Entry{source, std::move(scaled), exactWhite}, bytes).scaled;
  }

  // The largest target kept: its image is four bytes a dot while it is drawn.
  static constexpr int64_t kMaxDots = int64_t{1} << 22;

 private:
  struct Entry {
    std::shared_ptr<const MonoBitmap> source;
    MonoBitmap scaled;
    bool exactWhite;
  };
  static size_t Bytes(const MonoBitmap& bitmap) {
    return bitmap.stride() * static_cast<size_t>(bitmap.height());
  }

  KeptEntries<Entry, 16, size_t{16} << 20> kept_;
};

ScaledBitmapCache& ScaledBitmaps() {
  thread_local ScaledBitmapCache cache;
  return cache;
}

// Ellipses in black and white as Qt draws them on the mirror, kept by the whole record on the
// thread: a batch draws the same ellipse at the same place on every label. Each is played once
// onto white and once onto black over its reach, in an image of the raster's size with the
// mirror's painter state, which tells the dots it paints black from those it paints white and
// from those it leaves. Its colours are opaque, so what lies under it changes none of its dots.
struct DrawnDots {
  int64_t firstByte = 0, top = 0;  // where the masks' first byte and row lie in the raster
  size_t bytes = 0;                // of a row of either mask
  std::vector<uint8_t> painted, black;
};

class DrawnEllipseCache {
 public:
  const DrawnDots& Get(const record::Ellipse& rec, const Box& reach, const Picture& picture) {
    if (const Entry* found = kept_.find([&](const Entry& entry) {
          return entry.rec.rect == rec.rect && entry.rec.pen == rec.pen &&
                 entry.rec.brush == rec.brush && entry.width == picture.width() &&
                 entry.height == picture.height();
        }))
      return found->dots;
    DrawnDots dots = Draw(rec, reach, picture);
    const size_t bytes = dots.painted.size() * 2;
    return kept_.add(Entry{rec, picture.width(), picture.height(), std::move(dots)}, bytes).dots;
  }

  // The largest reach kept, in dots.
  static constexpr int64_t kMaxDots = int64_t{1} << 22;

 private:
  struct Entry {
    record::Ellipse rec;
    int32_t width, height;
    DrawnDots dots;
  };

  static DrawnDots Draw(const record::Ellipse& rec, const Box& reach, const Picture& picture) {
    DrawnDots dots;
    dots.firstByte = reach.left >> 3;
    dots.top = reach.top;
    dots.bytes = static_cast<size_t>(((reach.right - 1) >> 3) - dots.firstByte + 1);
    const auto rows = static_cast<size_t>(reach.bottom - reach.top);
    dots.painted.assign(dots.bytes * rows, 0);
    dots.black.assign(dots.bytes * rows, 0);
    // Only the reach is written and read: the rest of the image is never touched.
    QImage image = NewRgb32Image(picture.width(), picture.height());
    for (const QRgb ground : {kWhitePixel, kBlackPixel}) {
      for (int64_t y = reach.top; y < reach.bottom; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        std::fill(line + reach.left, line + reach.right, ground);
      }
      {
        QPainter painter(&image);
        PreparePainter(picture, painter, QRectF(0, 0, picture.width(), picture.height()));
        Player player{painter, WholeDotArea(painter)};
        player(rec);
      }
      for (int64_t y = reach.top; y < reach.bottom; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
        const size_t row = static_cast<size_t>(y - reach.top) * dots.bytes;
        for (int64_t x = reach.left; x < reach.right; ++x) {
          const QRgb px = line[x] & 0xFFFFFFu;
          // Black on white is painted black; white on black is painted white.
          const bool paintedHere = ground == kWhitePixel ? px != 0xFFFFFFu : px == 0xFFFFFFu;
          if (!paintedHere) continue;
          const size_t at = row + static_cast<size_t>((x >> 3) - dots.firstByte);
          const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
          dots.painted[at] |= bit;
          if (ground == kWhitePixel) dots.black[at] |= bit;
        }
      }
    }
    return dots;
  }

  KeptEntries<Entry, 16, size_t{16} << 20> kept_;
};

DrawnEllipseCache& DrawnEllipses() {
  thread_local DrawnEllipseCache cache;
  return cache;
}

// A run as Qt's shaper lays it out, the engine drawText uses: for each font it takes glyphs
// from, the glyphs and their places in 64ths of a dot from the run's origin on its baseline.
struct LaidOutRun {
  struct Piece {
    QRawFont font;
    uint64_t fontId = 0;  // the glyph cache's name of the font
    std::vector<quint32> glyphs;
    std::vector<std::pair<int64_t, int64_t>> at;
  };
  std::vector<Piece> pieces;
};

std::string GlyphFontKey(const FontSpec& wanted, const QRawFont& font) {
  return wanted.face + '\x1f' + std::to_string(wanted.height) + (wanted.bold ? "b" : "") +
         (wanted.italic ? "i" : "") + '\x1f' + font.familyName().toStdString() + '\x1f' +
         font.styleName().toStdString();
}

// A number for each name of a font the glyph cache is given, the same for the same name on this
// thread; never one number for two names, so glyphs kept under a number forgotten here stay
// those of their font.
uint64_t GlyphFontId(const std::string& key) {
  static std::atomic<uint64_t> next{1};
  thread_local std::unordered_map<std::string, uint64_t> ids;
  if (auto found = ids.find(key); found != ids.end()) return found->second;
  if (ids.size() >= 4096) ids.clear();  // a bound, not a policy
  return ids.emplace(key, next.fetch_add(1)).first->second;
}

// The layouts of the runs met lately, by font and text: a label is rendered for its preview,
// its script and its files alike, and the text of a symbol recurs. Only what Qt laid out is
// kept, so a run comes out the same from here as laid out anew.
class RunLayouts {
 public:
  template <class MakeFont>
  const LaidOutRun& Get(const FontSpec& wanted, const QString& text, MakeFont&& makeFont) {
    if (const uint64_t now = FontDatabaseGeneration(); now != generation_) {
      runs_.clear();
      generation_ = now;
    }
    Key key{wanted, text.toStdU16String()};
    if (auto found = runs_.find(key); found != runs_.end()) return found->second;
    if (runs_.size() >= kMaxRuns) runs_.clear();  // a bound, not a policy
    return runs_.emplace(std::move(key), LayOut(wanted, text, makeFont())).first->second;
  }

 private:
  static constexpr size_t kMaxRuns = 1024;
  struct Key {
    FontSpec font;
    std::u16string text;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<std::u16string>()(k.text) ^
             (std::hash<std::string>()(k.font.face) * 31 + static_cast<size_t>(k.font.height));
    }
  };

  static LaidOutRun LayOut(const FontSpec& wanted, const QString& text, const QFont& font) {
    LaidOutRun laid;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      layout.endLayout();
      return laid;
    }
    line.setLineWidth(std::numeric_limits<int>::max() / 256.0);
    layout.endLayout();
    const double ascent = line.ascent();
    for (const QGlyphRun& run : line.glyphRuns()) {
      LaidOutRun::Piece piece;
      piece.font = run.rawFont();
      piece.fontId = GlyphFontId(GlyphFontKey(wanted, piece.font));
      const QList<quint32> indexes = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
        piece.glyphs.push_back(indexes[i]);
        piece.at.emplace_back(std::llround(positions[i].x() * 64),
                              std::llround((positions[i].y() - ascent) * 64));
      }
      laid.pieces.push_back(std::move(piece));
    }
    return laid;
  }

  std::unordered_map<Key, LaidOutRun, KeyHash> runs_;
  uint64_t generation_ = 0;
};

RunLayouts& Layouts() {
  thread_local RunLayouts layouts;
  return layouts;
}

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
    const Box reach = EllipseReach(r, rec.pen);
    ThroughQt(reach);
    // Within a proved reach and in black and white, Qt's dots for the record, once (see
    // DrawnEllipseCache).
    const auto blackOrWhite = [](Color c) { return c == kBlack || c == kWhite; };
    if (step.kind == Step::Kind::ThroughQt && !(reach == raster) &&
        (rec.pen.style == PenStyle::Null || blackOrWhite(rec.pen.color)) &&
        (rec.brush.style == BrushStyle::Clear || blackOrWhite(rec.brush.color)) &&
        (step.bound.right - step.bound.left) * (step.bound.bottom - step.bound.top) <=
            DrawnEllipseCache::kMaxDots)
      step.kind = Step::Kind::Drawn;
  }

  // Qt's aliased ellipses pass their rectangle when flat: a thin one 1500 dots long and 4 high by
  // 151 dots at either end. Measured on every ellipse of sides 1 to 1500 dots (21 sizes each way)
  // and pens of 1 to 64 dots, outline and filled, none passes its rectangle by more than half the
  // pen plus a dot for every two its long side has for each of its short side, and 4 more.
  // Beyond those sizes the ellipse may reach anywhere.
  Box EllipseReach(const Box& r, const Pen& pen) const {
    const int64_t w = r.right - r.left, h = r.bottom - r.top;
    const int64_t lo = std::max<int64_t>(1, std::min(w, h)), hi = std::max(w, h);
    const int64_t k = pen.style == PenStyle::Null ? 0 : PenDots(pen);
    if (hi > kMeasuredEllipseSide || k > kDirectPenWidth || !WithinReach(r)) return raster;
    return r.grown((k + 1) / 2 + (hi + 2 * lo - 1) / (2 * lo) + 4);
  }
  static constexpr int64_t kMeasuredEllipseSide = 1500;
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
    if (DrawnFromGlyphs(rec)) {
      step.kind = Step::Kind::Glyphs;
      return;
    }
    // Qt draws nothing outside the clip.
    if (texts == nullptr) return ThroughQt(clip.grown(1));
    return ThroughQt(clip.grown(1).within((*texts)(rec)));
  }
  void operator()(const record::Bitmap& rec) const {
    if (rec.image == nullptr || rec.image->width() == 0 || rec.image->height() == 0)
      return Nothing();
    const Box target = BoxOf(rec.target.normalized());
    const int64_t width = target.right - target.left, height = target.bottom - target.top;
    if (width != rec.image->width() || height != rec.image->height() || !WithinReach(target)) {
      // Stretched or shrunk wholly inside the raster: Qt's dots for the bitmap and size, once.
      if (!target.empty() && target.inside(raster) &&
          width * height <= ScaledBitmapCache::kMaxDots) {
        step.kind = Step::Kind::Scaled;
        step.bitmapLeft = target.left;
        step.bitmapTop = target.top;
        return;
      }
      return ThroughQt(target.grown(2));
    }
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
  // The renderer paints module runs run by run, each planned as its RectPolygon.
  void operator()(const record::ModuleRuns&) const { return ThroughQt(raster); }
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
  // The mirror is kept for the next rendering on this thread (see allocateMirror).
  ~OneBitRenderer() {
    painter_.reset();
    if (mirrorBits_ != nullptr && mirror_.sizeInBytes() <= kKeptMirrorBytes)
      SpareMirror() = std::move(mirror_);
  }
  OneBitRenderer(const OneBitRenderer&) = delete;
  OneBitRenderer& operator=(const OneBitRenderer&) = delete;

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
    // A symbol's modules, thousands of them, take no steps: a box within reach is painted
    // directly, and an empty one not at all.
    const auto direct = [](const record::RectPolygon& bar) {
      const Box box = BoxOf(bar.rect());
      return box.empty() || WithinReach(box);
    };
    picture_.forEachRecord([&](const Record& r) {
      if (needsQt_) return;
      if (const auto* bar = std::get_if<record::RectPolygon>(&r); bar != nullptr) {
        needsQt_ = !direct(*bar);
        return;
      }
      if (const auto* runs = std::get_if<record::ModuleRuns>(&r); runs != nullptr) {
        runs->forEachPolygon([&](const record::RectPolygon& bar) { needsQt_ |= !direct(bar); });
        return;
      }
      plan(r);
      needsQt_ = step.kind == Step::Kind::ThroughQt;
    });
    // Only the records painted need the reach of their text.
    planner.texts = &texts;
    // Until something is painted the bits are all white, and a white fill (a label's ground)
    // changes none of them.
    bool untouched = true;
    const auto paint = [&](const Record& r, const auto& self) -> void {
      if (untouched) {
        if (const auto* ground = std::get_if<record::FillRect>(&r);
            ground != nullptr && ground->color == kWhite)
          return;
        untouched = false;
      }
      if (const auto* bar = std::get_if<record::RectPolygon>(&r); bar != nullptr && direct(*bar))
        return fill(BoxOf(bar->rect()), bar->color);
      // Module runs are painted as the records of their runs.
      if (const auto* runs = std::get_if<record::ModuleRuns>(&r); runs != nullptr) {
        return runs->forEachPolygon([&](const record::RectPolygon& bar) {
          if (direct(bar)) return fill(BoxOf(bar.rect()), bar.color);
          self(Record{bar}, self);
        });
      }
      plan(r);
      switch (step.kind) {
        case Step::Kind::Nothing:
          return;
        case Step::Kind::ThroughQt:
          drawThroughQt(r, step.bound);
          return;
        case Step::Kind::Glyphs:
          drawGlyphs(std::get<record::Text>(r), texts);
          return;
        case Step::Kind::Direct:
          for (uint8_t i = 0; i < step.boxCount; ++i)
            fill(step.boxes[i].box, step.boxes[i].colour);
          if (step.bitmap != nullptr) place(*step.bitmap, step.bitmapLeft, step.bitmapTop);
          return;
        case Step::Kind::Scaled:
          placeScaled(std::get<record::Bitmap>(r), step.bitmapLeft, step.bitmapTop);
          return;
        case Step::Kind::Drawn:
          placeDrawn(DrawnEllipses().Get(std::get<record::Ellipse>(r), step.bound, picture_));
          return;
      }
    };
    picture_.forEachRecord([&](const Record& r) { paint(r, paint); });
    flushBand();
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
    const bool black = BlackDot(colour, reduction_);
    // Only black and white can be told back from a bit: other colours go into the mirror.
    const bool toMirror = needsQt_ && colour != kBlack && colour != kWhite;
    if (mirrorBits_ == nullptr && !toMirror) {
      addToBand(box, black);
      return;
    }
    flushBand();
    if (toMirror) mirror(box);
    const QRgb pixel = qRgb(colour.r, colour.g, colour.b);
    SetRuns(bits_, box, black);
    if (mirrorBits_ == nullptr) return;
    for (int64_t y = box.top; y < box.bottom; ++y) {
      const Span& span = mirrored_[static_cast<size_t>(y)];
      const int64_t from = std::max(box.left, span.from), to = std::min(box.right, span.to);
      if (from < to) std::fill(mirrorRow(y) + from, mirrorRow(y) + to, pixel);
    }
  }

  // The bars of a symbol's row are boxes of one colour over the same rows: they are gathered
  // into one row of bits, which is then set into each of those rows at once. Boxes gathered
  // commute with each other; anything else painted, or a box over other rows, sets them first.
  void addToBand(const Box& box, bool black) {
    if (band_.active &&
        (band_.top != box.top || band_.bottom != box.bottom || band_.black != black))
      flushBand();
    if (!band_.active) {
      std::vector<uint8_t> mask = std::move(band_.mask);
      mask.resize(bits_.stride());
      band_ = Band{};
      band_.active = true;
      band_.top = box.top;
      band_.bottom = box.bottom;
      band_.black = black;
      band_.first = box.left >> 3;
      band_.last = (box.right - 1) >> 3;
      band_.only = box;
      band_.mask = std::move(mask);
    }
    ++band_.boxes;
    band_.first = std::min(band_.first, box.left >> 3);
    band_.last = std::max(band_.last, (box.right - 1) >> 3);
    const int64_t first = box.left >> 3, last = (box.right - 1) >> 3;
    const unsigned tail = (0xFF00u >> (((box.right - 1) & 7) + 1)) & 0xFFu;
    const unsigned head = (0xFFu >> (box.left & 7)) & (first == last ? tail : 0xFFu);
    uint8_t* mask = band_.mask.data();
    mask[first] = static_cast<uint8_t>(mask[first] | head);
    if (first == last) return;
    mask[last] = static_cast<uint8_t>(mask[last] | tail);
    if (last - first > 1)
      std::memset(mask + first + 1, 0xFF, static_cast<size_t>(last - first - 1));
  }

  void flushBand() {
    if (!band_.active) return;
    band_.active = false;
    const auto from = static_cast<size_t>(band_.first);
    const auto count = static_cast<size_t>(band_.last - band_.first + 1);
    // One wide box: its runs, with whole bytes set at once.
    if (band_.boxes == 1 && count > kWideBand) {
      SetRuns(bits_, band_.only, band_.black);
      std::memset(band_.mask.data() + from, 0, count);
      return;
    }
    // The mask is clear past the band's last byte up to the end of the row: whole words may run
    // on there and change nothing.
    const size_t room = bits_.stride() - from;
    const uint8_t* mask = band_.mask.data() + from;
    for (int64_t y = band_.top; y < band_.bottom; ++y)
      MergeRow(bits_.row(static_cast<int32_t>(y)) + from, mask, room, count, band_.black);
    std::memset(band_.mask.data() + from, 0, count);
  }
  static constexpr size_t kWideBand = 32;  // bytes

  // row |= mask (or row &= ~mask) over count bytes, the row having room bytes from here: whole
  // blocks of sixteen and words of eight while they fit the room, the rest byte by byte.
  static void MergeRow(uint8_t* row, const uint8_t* mask, size_t room, size_t count, bool black) {
    size_t i = 0;
#ifdef __SSE2__
    for (; i < count && i + 16 <= room; i += 16) {
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                       black ? _mm_or_si128(r, m) : _mm_andnot_si128(m, r));
    }
#endif
    for (; i < count && i + 8 <= room; i += 8) {
      uint64_t r, m;
      std::memcpy(&r, row + i, 8);
      std::memcpy(&m, mask + i, 8);
      r = black ? r | m : r & ~m;
      std::memcpy(row + i, &r, 8);
    }
    for (; i < count; ++i)
      row[i] = static_cast<uint8_t>(black ? row[i] | mask[i] : row[i] & ~mask[i]);
  }

  // Calls merge(byte, value, mask) for each byte of row y of the bits that box covers: value the
  // image's bits there, placed with its top-left dot at (left, top), mask the byte's bits inside
  // box.
  template <class Merge>
  void MergeImageRow(const MonoBitmap& image, int64_t left, int64_t top, const Box& box, int64_t y,
                     Merge merge) {
    const uint8_t* source = image.row(static_cast<int32_t>(y - top));
    const auto imageBytes = static_cast<int64_t>(image.stride());
    uint8_t* row = bits_.row(static_cast<int32_t>(y));
    for (int64_t byte = box.left >> 3; byte <= (box.right - 1) >> 3; ++byte) {
      const int64_t from = std::max(box.left, byte * 8), to = std::min(box.right, byte * 8 + 8);
      const unsigned mask = (0xFFu >> (from - byte * 8)) & (0xFF00u >> (to - byte * 8)) & 0xFFu;
      merge(row[byte], BitsAt(source, imageBytes, byte * 8 - left), mask);
    }
  }

  void place(const MonoBitmap& image, int64_t left, int64_t top) {
    flushBand();
    const Box box = Box{left, top, left + image.width(), top + image.height()}.within(
        Box{0, 0, bits_.width(), bits_.height()});
    if (box.empty()) return;
    for (int64_t y = box.top; y < box.bottom; ++y) {
      // Whole bytes of the row, those at the ends merged under a mask.
      MergeImageRow(image, left, top, box, y, [](uint8_t& byte, unsigned value, unsigned mask) {
        byte = static_cast<uint8_t>((byte & ~mask) | (value & mask));
      });
      const Span& span = mirrored_[static_cast<size_t>(y)];
      QRgb* line = span.empty() ? nullptr : mirrorRow(y);
      for (int64_t x = std::max(box.left, span.from); x < std::min(box.right, span.to); ++x)
        line[x] = image.black(static_cast<int32_t>(x - left), static_cast<int32_t>(y - top))
                      ? kBlackPixel
                      : kWhitePixel;
    }
  }

  // Qt's dots of a record, painted black or white where it paints them, in the bits and where
  // the mirror holds the row.
  void placeDrawn(const DrawnDots& dots) {
    flushBand();
    const size_t rows = dots.bytes == 0 ? 0 : dots.painted.size() / dots.bytes;
    for (size_t i = 0; i < rows; ++i) {
      const int64_t y = dots.top + static_cast<int64_t>(i);
      const uint8_t* painted = dots.painted.data() + i * dots.bytes;
      const uint8_t* black = dots.black.data() + i * dots.bytes;
      uint8_t* row = bits_.row(static_cast<int32_t>(y)) + dots.firstByte;
      for (size_t b = 0; b < dots.bytes; ++b)
        row[b] = static_cast<uint8_t>((row[b] & ~painted[b]) | black[b]);
      const Span& span = mirrored_[static_cast<size_t>(y)];
      if (span.empty()) continue;
      QRgb* line = mirrorRow(y);
      const int64_t from = std::max(span.from, dots.firstByte * 8),
                    to = std::min(span.to, (dots.firstByte + static_cast<int64_t>(dots.bytes)) * 8);
      for (int64_t x = from; x < to; ++x) {
        const size_t at = static_cast<size_t>((x >> 3) - dots.firstByte);
        const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
        if (painted[at] & bit) line[x] = black[at] & bit ? kBlackPixel : kWhitePixel;
      }
    }
  }

  void placeScaled(const record::Bitmap& rec, int64_t left, int64_t top) {
    const Rect target = rec.target.normalized();
    const auto width = static_cast<int32_t>(int64_t{target.right} - target.left);
    const auto height = static_cast<int32_t>(int64_t{target.bottom} - target.top);
    if (reduction_ == Reduction::ExactWhite)
      place(ScaledBitmaps().Get(rec.image, width, height, NotExactWhite{}), left, top);
    else
      place(ScaledBitmaps().Get(rec.image, width, height, NearerBlackPixel{}), left, top);
  }

  // A box's columns widened to whole groups of sixteen dots, so that reducing them back writes
  // whole bytes.
  Span Widened(const Box& box) const {
    return Span{box.left & ~int64_t{15},
                std::min<int64_t>(bits_.width(), (box.right + 15) & ~int64_t{15})};
  }

  // The whole raster's mirror, no row of it true yet.
  // A mirror of the size of the last one rendered on this thread is taken over, not made anew:
  // making one costs a page fault for every 4 KiB of it. What it holds does not matter, only the
  // rows mirrored_ names are taken as true.
  static constexpr qsizetype kKeptMirrorBytes = qsizetype{16} << 20;
  static QImage& SpareMirror() {
    thread_local QImage spare;
    return spare;
  }
  void allocateMirror() {
    if (mirrorBits_ != nullptr) return;
    QImage& spare = SpareMirror();
    if (spare.width() == bits_.width() && spare.height() == bits_.height())
      mirror_ = std::exchange(spare, QImage());
    else
      mirror_ = NewRgb32Image(bits_.width(), bits_.height());
    mirrorBits_ = mirror_.bits();
    mirrorBytesPerLine_ = mirror_.bytesPerLine();
  }

  // Makes the mirror true over box (inside the raster), widened.
  void mirror(const Box& box) {
    flushBand();  // the mirror is made from the bits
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

  // A run laid out by Qt's shaper and set glyph by glyph from the glyph cache (see
  // DrawnFromGlyphs).
  void drawGlyphs(const record::Text& rec, TextReach& texts) {
    const Box clip = BoxOf(rec.clip.normalized()).within(Box{0, 0, bits_.width(), bits_.height()});
    if (clip.empty()) return;
    const double whole = texts.WidthOf(rec.font, rec.text);
    const SeenPart part = SeenPartOf(rec, texts.MetricsOf(rec.font), &whole);
    if (part.text.isEmpty()) return;
    const LaidOutRun& laid = Layouts().Get(rec.font, part.text, [&] { return fontOf(rec.font); });
    const int64_t originX = Sixtyfourths(rec.x + part.x), originY = Sixtyfourths(rec.y);
    const bool black = BlackDot(rec.color, reduction_);
    const QRgb pixel = qRgb(rec.color.r, rec.color.g, rec.color.b);
    for (const LaidOutRun::Piece& piece : laid.pieces) {
      for (size_t i = 0; i < piece.glyphs.size(); ++i) {
        const int64_t x = originX + piece.at[i].first, y = originY + piece.at[i].second;
        const int64_t wholeX = FloorDiv64(x), wholeY = FloorDiv64(y);
        const GlyphDots& glyph =
            Glyphs().Get(piece.font, piece.fontId, piece.glyphs[i],
                         static_cast<int>(x - wholeX * 64), static_cast<int>(y - wholeY * 64));
        if (glyph.dots.width() == 0) continue;
        if (!glyph.rows.empty() && mirrorBits_ == nullptr)
          setWords(glyph, wholeX + glyph.left, wholeY + glyph.top, clip, black);
        else
          setDots(glyph.dots, wholeX + glyph.left, wholeY + glyph.top, clip, black, pixel);
      }
    }
  }

  const QFont& fontOf(const FontSpec& wanted) {
    for (const auto& [known, font] : fonts_)
      if (known == wanted) return font;
    return fonts_.emplace_back(wanted, ToQtFont(wanted)).second;
  }

  // setDots for a glyph of rows in words, where no row is mirrored: each row one shift, set
  // into the eight bytes from the one holding the box's left dot.
  void setWords(const GlyphDots& glyph, int64_t left, int64_t top, const Box& clip, bool black) {
    flushBand();
    const Box box =
        Box{left, top, left + glyph.dots.width(), top + glyph.dots.height()}.within(clip);
    if (box.empty()) return;
    // The glyph's dot i is the word's bit 63 - i; the box keeps dots lo..hi - 1.
    const int64_t lo = box.left - left, hi = box.right - left;  // 0 <= lo < hi <= kWordDots
    const uint64_t keep = (~uint64_t{0} >> lo) & ~(~uint64_t{0} >> hi);
    const int64_t firstByte = box.left >> 3;
    const int64_t shift = left - firstByte * 8;  // -56..7: where dot 0 falls from that byte
    const size_t bytes = static_cast<size_t>(((box.right - 1) >> 3) - firstByte + 1);  // 1..8
    const bool whole = static_cast<size_t>(firstByte) + 8 <= bits_.stride();
    for (int64_t y = box.top; y < box.bottom; ++y) {
      const uint64_t word = glyph.rows[static_cast<size_t>(y - top)] & keep;
      if (word == 0) continue;
      // Dot firstByte * 8 in the top bit; what the shift takes out lies outside the box.
      const uint64_t dots = shift >= 0 ? word >> shift : word << -shift;
      uint8_t* at = bits_.row(static_cast<int32_t>(y)) + firstByte;
      if (whole) {
        const uint64_t row = LoadBigEndian(at);
        StoreBigEndian(at, black ? row | dots : row & ~dots);
        continue;
      }
      for (size_t i = 0; i < bytes; ++i) {
        const auto value = static_cast<uint8_t>(dots >> (56 - 8 * i));
        at[i] = static_cast<uint8_t>(black ? at[i] | value : at[i] & ~value);
      }
    }
  }

  // Sets (or clears) the image's dots at (left, top) within clip, in the bits and where the
  // mirror holds the row, as Qt would paint them in the pen's colour.
  void setDots(const MonoBitmap& image, int64_t left, int64_t top, const Box& clip, bool black,
               QRgb pixel) {
    flushBand();
    const Box box = Box{left, top, left + image.width(), top + image.height()}.within(clip);
    if (box.empty()) return;
    for (int64_t y = box.top; y < box.bottom; ++y) {
      MergeImageRow(image, left, top, box, y,
                    [black](uint8_t& byte, unsigned value, unsigned mask) {
                      value &= mask;
                      byte = static_cast<uint8_t>(black ? byte | value : byte & ~value);
                    });
      const Span& span = mirrored_[static_cast<size_t>(y)];
      if (span.empty()) continue;
      QRgb* line = mirrorRow(y);
      for (int64_t x = std::max(box.left, span.from); x < std::min(box.right, span.to); ++x)
        if (image.black(static_cast<int32_t>(x - left), static_cast<int32_t>(y - top)))
          line[x] = pixel;
    }
  }

  void drawThroughQt(const Record& record, const Box& bound) {
    flushBand();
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
  std::unique_ptr<QPainter> painter_;              // on mirror_, ended before it goes
  std::vector<Span> mirrored_;                     // a row's dots the mirror holds true
  std::vector<std::pair<FontSpec, QFont>> fonts_;  // as the glyph path lays runs out
  struct Band {
    bool active = false;
    int64_t top = 0, bottom = 0;
    bool black = false;
    int64_t first = 0, last = 0;  // the bytes of a row the boxes reach
    int boxes = 0;
    Box only;                   // the first box, set alone when it stays the only one
    std::vector<uint8_t> mask;  // a row's bits, clear outside first..last
  } band_;
  std::vector<Span> stale_;  // a row's mirrored dots Qt may have changed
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
