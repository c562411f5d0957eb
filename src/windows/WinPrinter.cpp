#include "windows/WinPrinter.h"

#include <QPageSize>
#include <QPrinterInfo>

#include "windows/PagePreview.h"

namespace corvantile {

PrinterDefaults DefaultPrinter() {
  PrinterDefaults defaults;
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return defaults;
  defaults.printerName = info.printerName().toStdString();
  QPageSize size = info.defaultPageSize();
  if (!size.isValid()) return defaults;
  QSizeF mm = size.size(QPageSize::Millimeter);
  defaults.paper = DefaultPaper{size.windowsId(), mm.width(), mm.height()};
  return defaults;
}

TWinPrinter::TWinPrinter(PageComposer& composer, std::function<void()> about)
    : composer_(composer), about_(std::move(about)) {}

TWinPrinter::~TWinPrinter() = default;

TfmWinPreview& TWinPrinter::Preview() {
  if (preview_ == nullptr) preview_ = std::make_unique<TfmWinPreview>(composer_, about_);
  return *preview_;
}

void TWinPrinter::ShowPreview() {
  composer_.Document().setCurrentPage(1);
  Preview().ShowNonModal();
}

void TWinPrinter::Print() {
  Preview().DocPrint();
}

bool TWinPrinter::PrintPages(const PrintRequest& request, const PrintProgress& progress,
                             const PrintCancelled& cancelled) {
  PrintRequest r = request;
  if (r.printerName.isEmpty())
    r.printerName = QString::fromStdString(composer_.Printer().printerName);
  r.orientation = composer_.Printer().orientation;
  return PrintDocument(composer_.Document(), r, progress, cancelled);
}

}  // namespace corvantile
