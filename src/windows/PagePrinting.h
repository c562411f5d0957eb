// Drawing page-document pages: one painter routine serves the preview and the printer.
#pragma once

#include <QString>
#include <functional>

#include "core/pages/PageDocument.h"

class QPainter;

namespace corvantile {

// Paints a page with its top-left paper corner at the painter's origin.
void PaintPage(QPainter& painter, const PageDocument& document, int page, double unitsPerMm);

struct PrintRequest {
  QString printerName;  // a CUPS destination
  QString outputFile;   // a PDF file instead of a printer, when set
  int fromPage = 1;
  int toPage = 0;  // 0: to the last page
  Orientation orientation = Orientation::Portrait;
};

using PrintProgress = std::function<void(int printed, int total)>;
using PrintCancelled = std::function<bool()>;

// Prints the pages as one monochrome job titled "<document>"; false when cancelled. Failure when
// the printer cannot be used.
bool PrintDocument(const PageDocument& document, const PrintRequest& request,
                   const PrintProgress& progress = {}, const PrintCancelled& cancelled = {});

}  // namespace corvantile
