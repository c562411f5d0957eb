// The page printer for ordinary printers. A label object has one only when the system has
// installed printers at the time the object is created. It holds the page document and the
// printer settings used when printing it, and reports failures through the label's error state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ErrorState.h"
#include "core/graphics/Picture.h"
#include "core/pages/PageDocument.h"
#include "windows/PagePrinting.h"

namespace corvantile {

class TfmWinPreview;

struct PrinterSettings {
  std::string printerName;  // the CUPS destination
  int paperCode = 9;        // Windows paper code
  Orientation orientation = Orientation::Portrait;
};

class TWinPrinter {
 public:
  // Takes the default printer's paper and orientation when they can be read. The hidden preview
  // window is made when it is first wanted (most jobs never show it); about shows the library's
  // about box from it.
  TWinPrinter(TErrorInfo& errorInfo, std::function<void()> about = {});
  ~TWinPrinter();
  TWinPrinter(const TWinPrinter&) = delete;
  TWinPrinter& operator=(const TWinPrinter&) = delete;

  TErrorInfo& ErrorInfo() { return errorInfo_; }
  PageDocument& Document() { return document_; }
  PrinterSettings& Printer() { return printer_; }

  void NewDocument();
  void NewPage();
  void AddLabel(int32_t leftMm, int32_t topMm, const Picture& label);
  void DrawText(int32_t leftMm, int32_t topMm, std::u16string_view text,
                std::u16string_view fontName, int32_t fontSize, std::u16string_view fontStyle,
                int32_t fontCharSet);
  void SetPageSize(int32_t paperSize, int32_t orientation);
  void SetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation);
  void DeleteCurrentPage();
  void BeginUpdate() { document_.beginUpdate(); }
  void EndUpdate() { document_.endUpdate(); }
  void LoadFromFile(std::u16string_view fileName);
  void SaveToFile(std::u16string_view fileName);
  // The same for the preview window: failures are thrown, not recorded.
  void LoadDocument(const std::string& path);
  void SaveDocument(const std::string& path);

  // Page 1 current, the preview window shown (or raised); returns at once.
  void ShowPreview();
  // The preview window's print routine: print dialog, then printing with progress.
  void Print();
  TfmWinPreview& Preview();
  // Whether the preview window has been made: it must end on the thread it lives on.
  bool HasWindows() const { return preview_ != nullptr; }
  int32_t PageWidthMm() const;
  int32_t PageHeightMm() const;

  // Prints pages of the document on the chosen printer (or into a PDF file).
  bool PrintPages(const PrintRequest& request, const PrintProgress& progress = {},
                  const PrintCancelled& cancelled = {});

 private:
  TErrorInfo& errorInfo_;
  PageDocument document_;
  PrinterSettings printer_;
  std::function<void()> about_;
  std::unique_ptr<TfmWinPreview> preview_;
};

}  // namespace corvantile
