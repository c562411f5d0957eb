// The label as a PNG image, an SVG document and a PDF page (declared in Export.h).
#include <QBuffer>
#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <string>
#include <string_view>

#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/formats/Png.h"
#include "core/formats/Svg.h"
#include "core/graphics/Render.h"
#include "core/label/Export.h"

namespace corvantile {
namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr const char* kPdfCreator = "Corvantile label library";

// Neither a raster nor a page can be made of a label without dots each way.
void RequireArea(const Picture& picture, std::string_view form) {
  if (picture.width() <= 0 || picture.height() <= 0)
    throw RangeFailure("a label of " + std::to_string(picture.width()) + " x " +
                       std::to_string(picture.height()) + " dots does not fit " +
                       std::string(form) + ", which needs a size each way");
}

}  // namespace

std::string EncodeLabelPng(const Picture& picture) {
  RequireArea(picture, "a PNG image");
  return EncodePng(RenderMonoNearest(picture), kDotsPerMillimetre * 1000);
}

std::string EncodeLabelSvg(const Picture& picture) {
  return EncodeSvg(picture, kDotsPerMillimetre);
}

// The page is the label, edge to edge: the picture is played onto the whole page at the writer's
// resolution, its records staying vectors and its text text in fonts embedded in the file.
std::string EncodeLabelPdf(const Picture& picture) {
  RequireArea(picture, "a PDF page");
  const QSizeF millimetres(static_cast<double>(picture.width()) / kDotsPerMillimetre,
                           static_cast<double>(picture.height()) / kDotsPerMillimetre);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly))
    throw ResourceFailure("Out of memory: cannot open a buffer for a PDF document");
  {
    QPdfWriter pdf(&buffer);
    pdf.setCreator(QString::fromLatin1(kPdfCreator));
    pdf.setTitle(
        QStringLiteral("Label %1 x %2 mm")
            .arg(QString::number(millimetres.width()), QString::number(millimetres.height())));
    // An exact size, not the nearest standard paper, and portrait whichever side is longer.
    const QPageLayout layout(
        QPageSize(millimetres, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!pdf.setPageLayout(layout))
      throw Failure("a PDF page of the label's size (" +
                    QString::number(millimetres.width()).toStdString() + " x " +
                    QString::number(millimetres.height()).toStdString() + " mm) cannot be set up");
    QPainter painter;
    if (!painter.begin(&pdf)) throw Failure("the PDF document cannot be started");
    const double unitsPerMillimetre = pdf.resolution() / kMillimetresPerInch;
    PlayPicture(picture, painter,
                QRectF(0, 0, millimetres.width() * unitsPerMillimetre,
                       millimetres.height() * unitsPerMillimetre));
    if (!painter.end()) throw Failure("the PDF document cannot be finished");
  }
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace corvantile
