#include "windows/PagePrinting.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "core/Failure.h"
#include "core/graphics/Render.h"

namespace corvantile {

void PaintPage(QPainter& painter, const PageDocument& document, int number, double s) {
  const Page& page = document.page(number);
  // What the document rule refuses is left out: a loaded document holds none of it, one built
  // in memory may.
  for (const PageObject& object : page.objects) {
    if (auto* p = std::get_if<PlacedPicture>(&object)) {
      const Picture& picture = document.storedPicture(p->store);
      if (!PlacementAccepted(*p, picture)) continue;
      PlayPicture(picture, painter,
                  QRectF(p->leftMm * s, p->topMm * s, (p->rightMm - p->leftMm) * s,
                         (p->bottomMm - p->topMm) * s));
    } else {
      const auto& t = std::get<PlacedText>(object);
      if (!PlacementAccepted(t)) continue;
      QFont font(QString::fromStdString(t.font.face));
      font.setPointSizeF(t.pointSize > 0 ? t.pointSize : 1);
      font.setBold(t.font.bold);
      font.setItalic(t.font.italic);
      font.setUnderline(t.font.underline);
      font.setStrikeOut(t.font.strikeOut);
      painter.save();
      painter.setFont(font);
      painter.setPen(Qt::black);
      QFontMetricsF metrics(font, painter.device());
      DrawTextRun(painter, QPointF(t.leftMm * s, t.topMm * s + metrics.ascent()),
                  QString::fromStdU16String(t.text));
      painter.restore();
    }
  }
}

bool PrintDocument(const PageDocument& document, const PrintRequest& request,
                   const PrintProgress& progress, const PrintCancelled& cancelled) {
  QPrinter printer(QPrinter::HighResolution);
  if (!request.outputFile.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(request.outputFile);
  } else {
    printer.setPrinterName(request.printerName);
    if (!printer.isValid())
      throw Failure("the printer " + request.printerName.toStdString() + " cannot be used");
  }
  printer.setDocName("<document>");
  printer.setColorMode(QPrinter::GrayScale);
  printer.setFullPage(true);
  const int first = std::max(1, request.fromPage);
  const int last =
      request.toPage <= 0 ? document.pageCount() : std::min(request.toPage, document.pageCount());
  // Every page has the document's size; the paper goes to the printer as that exact size.
  double w = document.pageWidthMm(first), h = document.pageHeightMm(first);
  QPageLayout layout(QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter),
                     w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
  printer.setPageLayout(layout);
  QPainter painter;
  if (!painter.begin(&printer)) throw Failure("the print job cannot be started");
  const double unitsPerMm = printer.resolution() / kMmPerInch;
  const int total = last - first + 1;
  for (int page = first; page <= last; ++page) {
    if (cancelled && cancelled()) {
      printer.abort();
      return false;
    }
    if (page > first) printer.newPage();
    PaintPage(painter, document, page, unitsPerMm);
    if (progress) progress(page - first + 1, total);
  }
  painter.end();
  return true;
}

}  // namespace corvantile
