#include "core/graphics/Render.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/Failure.h"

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
    painter.setPen(ToQt(rec.color));
    painter.translate(rec.x, rec.y);
    painter.rotate(-rec.angle);  // Qt turns clockwise
    DrawTextRun(painter, QPointF(0, 0), QString::fromStdU16String(rec.text));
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
  // Sixteen pixels give two bytes: lanes reversed so that the first pixel lands in the top bit.
  const auto black4 = [&](int at) {
    return _mm_shuffle_epi32(
        IsBlack::Black4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at))),
        _MM_SHUFFLE(0, 1, 2, 3));
  };
  for (; x + 16 <= width; x += 16, line += 16, bits += 2) {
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
  // Only the part of the picture inside its own rectangle shows, wherever it is played.
  painter.setClipRect(target, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.translate(target.topLeft());
  painter.scale(target.width() / picture.width(), target.height() / picture.height());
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
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull())
    throw ResourceFailure("Out of memory: cannot allocate a bitmap of " + std::to_string(width) +
                          " x " + std::to_string(height) + " pixels");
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
