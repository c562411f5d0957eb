// The windows of a page composer: its preview window (made when first wanted), the print dialog
// behind the preview's print routine, and page printing. A label object has a composer only when
// the system has installed printers at the time the object is created; the composer outlives
// its windows.
#pragma once

#include <functional>
#include <memory>

#include "core/pages/PageComposer.h"
#include "windows/PagePrinting.h"

namespace corvantile {

class TfmWinPreview;

// The system's default printer, its name and paper, for a composer to start from; nothing when
// there is no default printer.
PrinterDefaults DefaultPrinter();

class TWinPrinter {
 public:
  // about shows the library's about box from the preview window.
  explicit TWinPrinter(PageComposer& composer, std::function<void()> about = {});
  ~TWinPrinter();
  TWinPrinter(const TWinPrinter&) = delete;
  TWinPrinter& operator=(const TWinPrinter&) = delete;

  PageComposer& Composer() { return composer_; }

  // Page 1 current, the preview window shown (or raised); returns at once.
  void ShowPreview();
  // The preview window's print routine: print dialog, then printing with progress.
  void Print();
  TfmWinPreview& Preview();
  // Whether the preview window has been made: it must end on the thread it lives on.
  bool HasWindows() const { return preview_ != nullptr; }

  // Prints pages of the document on the chosen printer (or into a PDF file), in the composer's
  // orientation; without a printer named, on the composer's printer.
  bool PrintPages(const PrintRequest& request, const PrintProgress& progress = {},
                  const PrintCancelled& cancelled = {});

 private:
  PageComposer& composer_;
  std::function<void()> about_;
  std::unique_ptr<TfmWinPreview> preview_;
};

}  // namespace corvantile
