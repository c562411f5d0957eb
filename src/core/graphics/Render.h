// Rendering of pictures with Qt: no antialiasing anywhere, so that every dot is decided and the
// one-bit reductions give crisp results. One renderer serves preview, export and printing.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <cstdint>

#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"

class QFontMetricsF;
class QPainter;

namespace corvantile {

// Bitmaps above this many pixels are refused before anything is allocated.
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

// ResourceFailure when a width × height bitmap would exceed the cap (or a side is negative).
void CheckBitmapSize(int64_t width, int64_t height);

// An RGB32 image of the picture's size, white first, the picture mapped exactly onto it.
QImage RenderPicture(const Picture& picture);
// The same onto an image of another size: the picture is scaled to fill it.
QImage RenderPicture(const Picture& picture, int32_t width, int32_t height);

// Plays the picture onto a painter, its (0, 0)-(width, height) mapped onto target.
void PlayPicture(const Picture& picture, QPainter& painter, const QRectF& target);

// Draws text with the painter's font and pen, the left end of its baseline at origin. A run
// whose glyphs Qt could not rasterise, or only at a cost beyond a budget, is filled from its
// outlines instead; every other run is drawn as QPainter::drawText draws it.
void DrawTextRun(QPainter& painter, const QPointF& origin, const QString& text);

// The advance of a text in the metrics' font. Qt adds advances in 26.6 fixed point, which wraps
// round past about 33 million dots: a text longer than a part whose widest glyphs stay far
// below that is measured in such parts, added up.
double TextAdvance(const QFontMetricsF& metrics, QStringView text);

// Exactly white stays white, everything else is black (printer scripts).
MonoBitmap ReduceExactWhite(const QImage& image);
// Each pixel becomes black or white, whichever is nearer to its colour (image files).
MonoBitmap ReduceNearest(const QImage& image);

// The same bits as ReduceExactWhite(RenderPicture(picture, width, height)) and
// ReduceNearest(RenderPicture(picture)), without an RGB32 image where the picture's records allow:
// those Qt fills exactly are set straight into the bits, only the others are played by Qt.
MonoBitmap RenderMonoExactWhite(const Picture& picture);
MonoBitmap RenderMonoExactWhite(const Picture& picture, int32_t width, int32_t height);
MonoBitmap RenderMonoNearest(const Picture& picture);

// Every one-bit raster a reduction or a direct renderer makes passes through here: as it is,
// unless the build logs rasters for comparing renderers (see Render.cpp).
#ifdef CORVANTILE_RASTER_LOG
MonoBitmap LoggedRaster(MonoBitmap raster, char kind);
#else
inline MonoBitmap LoggedRaster(MonoBitmap raster, char) {
  return raster;
}
#endif

// Counts the changes of the application's font database (application fonts added or removed)
// from its first call on: what was measured or drawn from fonts before a change may no longer be
// what Qt gives, so caches of it start afresh when the count moves.
uint64_t FontDatabaseGeneration();

// The Qt font for a font of the text records: pixel (dot) height, no antialiasing.
QFont ToQtFont(const FontSpec& font);
// A one-bit bitmap as a Qt image (black and white colour table).
QImage ToQtImage(const MonoBitmap& bitmap);

// Nearer to black than to white: the sum of the channels below the midpoint 382.5.
inline constexpr int kNearerBlackSums = 383;  // sums below it are nearer black
inline bool NearerBlack(int r, int g, int b) {
  return r + g + b < kNearerBlackSums;
}

}  // namespace corvantile
