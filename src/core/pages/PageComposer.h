// The page composer: the page document a label object fills for ordinary printers, with the
// printer settings it is printed with. Every operation of the interface's page members that needs
// no window is here; failures are recorded in the label's error state. Windows (the preview, the
// dialogs, printing) work on a composer; the composer knows none of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ErrorState.h"
#include "core/graphics/Picture.h"
#include "core/pages/PageDocument.h"

namespace corvantile {

struct PrinterSettings {
  std::string printerName;  // the CUPS destination
  int paperCode = 9;        // Windows paper code
  Orientation orientation = Orientation::Portrait;
};

// What the system's default printer says about itself when a composer is made.
struct DefaultPaper {
  int windowsCode = 0;  // the paper code (DMPAPER) of the printer's default paper
  double widthMm = 0, heightMm = 0;
};
struct PrinterDefaults {
  std::string printerName;
  std::optional<DefaultPaper> paper;  // none when the printer's paper cannot be read
};

class PageComposer {
 public:
  // One blank A4 portrait page, then the default printer's name and paper: a paper the page
  // members can name (the first eight of kPapers) by its code, any other by its size.
  explicit PageComposer(TErrorInfo& errorInfo, const PrinterDefaults& defaults = {});
  PageComposer(const PageComposer&) = delete;
  PageComposer& operator=(const PageComposer&) = delete;

  TErrorInfo& ErrorInfo() { return errorInfo_; }
  PageDocument& Document() { return document_; }
  const PageDocument& Document() const { return document_; }
  PrinterSettings& Printer() { return printer_; }
  const PrinterSettings& Printer() const { return printer_; }

  // The page members, with the interface's arguments. Each records its own failure.
  void NewDocument();
  void NewPage();
  void AddLabel(int32_t leftMm, int32_t topMm, const Picture& label);
  void DrawText(int32_t leftMm, int32_t topMm, std::u16string_view text,
                std::u16string_view fontName, int32_t fontSize, std::u16string_view fontStyle,
                int32_t fontCharSet);
  // Paper 1..8 in the order of kPapers (anything else A4); orientation 2 landscape, else portrait.
  void SetPageSize(int32_t paperSize, int32_t orientation);
  // Orientation 1 portrait, every other value landscape.
  void SetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation);
  void DeleteCurrentPage();
  void BeginUpdate() { document_.beginUpdate(); }
  void EndUpdate() { document_.endUpdate(); }
  // File names lose the characters below code 33 at both ends.
  void LoadFromFile(std::u16string_view fileName);
  void SaveToFile(std::u16string_view fileName);
  // The same for windows: failures are thrown, not recorded. A file that cannot be read whole
  // leaves the open document as it was; a save that fails leaves an earlier file as it was.
  void LoadDocument(const std::string& path);
  void SaveDocument(const std::string& path);

  // The current page's size as the interface reads it.
  int32_t PageWidthMm() const;
  int32_t PageHeightMm() const;

 private:
  TErrorInfo& errorInfo_;
  PageDocument document_;
  PrinterSettings printer_;
};

}  // namespace corvantile
