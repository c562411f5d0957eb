/*
 * Encodes a one-bit image as PNG in memory: the dots become a QImage carrying the density, and
 * Qt's writer fills a byte array that is returned as a string.
 */
#include "core/formats/Png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "core/Failure.h"
#include "core/graphics/Render.h"

namespace corvantile {

std::string EncodePng(const MonoBitmap& image, int32_t pixelsPerMetre) {
  if (image.width() <= 0 || image.height() <= 0)
    throw RangeFailure("an image of " + std::to_string(image.width()) + " x " +
                       std::to_string(image.height()) +
                       " pixels does not fit a PNG image, which needs at least one pixel each way");
  QImage qt = ToQtImage(image);
  // Set before writing, since the writer takes the density from the image; 12 dots a millimetre
  // come as 12000.
  qt.setDotsPerMeterX(pixelsPerMetre);
  qt.setDotsPerMeterY(pixelsPerMetre);
  QByteArray bytes;
  // The buffer writes into bytes, which is declared first so that it outlives it.
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly))
    throw ResourceFailure("Out of memory: cannot open a buffer for a PNG image");
  QImageWriter writer(&buffer, "png");
  if (!writer.write(qt))
    throw Failure("the PNG image cannot be written: " + writer.errorString().toStdString());
  // The length is passed because PNG data holds zero bytes, which would end a C string early.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace corvantile
