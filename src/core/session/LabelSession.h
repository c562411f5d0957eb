// A label session: the label picture, the thermal printer with its settings, the error state and
// the page composer of one label object, and every operation of the label object with typed
// arguments. Operations report as the label object does: an anticipated failure is recorded in
// the error state (error type 1 and a description) and the operation returns; any other failure
// is thrown and the error state is left as it was. Which operations clear the error state first
// is the caller's business (the member table says so for the interface).
//
// The session knows no windows, ports or schedulers: it asks its host, through the services it
// is made with, for the sinks jobs go out through, the one question it puts to a user, the list
// of installed printers and the page composer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ErrorState.h"
#include "core/Messages.h"
#include "core/graphics/Picture.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/Image.h"
#include "core/label/LabelPicture.h"
#include "core/label/Symbols2D.h"
#include "core/thermal/Output.h"
#include "core/thermal/ThermalPrinter.h"

namespace corvantile {

// The description of a session made while the scheduler lists no installed printer (type 2).
using messages::kNoPrintersText;

// The one question a session asks its user.
class SessionNotices {
 public:
  virtual ~SessionNotices() = default;
  // DrawText was given a horizontal alignment code outside 1-4; the text is then left-aligned
  // whatever the answer.
  virtual void UnknownHorizontalAlignment(int32_t code) = 0;
};

// A host without a user: every question takes its default answer, and nothing is shown.
class DefaultAnswers final : public SessionNotices {
 public:
  void UnknownHorizontalAlignment(int32_t) override {}
};

// The arguments of WinDrawText in the interface's order and units.
struct PageTextArgs {
  int32_t left = 0, top = 0;  // mm
  std::u16string text;
  std::u16string fontName;
  int32_t fontSize = 0;  // points
  std::u16string fontStyle;
  int32_t fontCharSet = 204;
};

// The page composer of a session: the page document, its paper, and showing and printing it.
// Each operation reports through the error state the composer was made with.
class LabelPages {
 public:
  virtual ~LabelPages() = default;
  virtual void NewDocument() = 0;
  virtual void NewPage() = 0;
  virtual void AddLabel(int32_t leftMm, int32_t topMm, const Picture& label) = 0;
  virtual void DrawText(const PageTextArgs& text) = 0;
  virtual void SetPageSize(int32_t paperSize, int32_t orientation) = 0;
  virtual void SetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation) = 0;
  virtual void DeleteCurrentPage() = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void LoadFromFile(std::u16string_view fileName) = 0;
  virtual void SaveToFile(std::u16string_view fileName) = 0;
  virtual int32_t PageWidthMm() const = 0;
  virtual int32_t PageHeightMm() const = 0;
  virtual void ShowPreview() = 0;
  virtual void Print() = 0;
  // Whether the composer holds a window, which must end on its own thread.
  virtual bool HasWindows() const = 0;
};

// What a session needs of its host; the sinks and the notices must outlive the session.
struct SessionServices {
  OutputSinks& sinks;
  SessionNotices& notices;
  // The installed printers, or nothing while the scheduler does not answer.
  std::function<std::optional<std::vector<std::string>>()> installedPrinters;
  // A page composer reporting through the error state given; a host without one leaves it
  // empty, and the session then has no page composer, as without installed printers.
  std::function<std::unique_ptr<LabelPages>(TErrorInfo&)> makePages;
};

// A destination as the caller gave it (Windows-1251): the destination type and the destination.
struct PrintDestination {
  std::string type;
  std::string destination;
};
// A destination read only when an operation gets as far as sending.
using DestinationSource = std::function<PrintDestination()>;

// The arguments of DrawText in the interface's order and units.
struct TextArgs {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // mm
  std::u16string text;
  std::u16string fontName;
  int32_t fontSize = 0;  // points
  std::u16string fontStyle;
  int32_t fontCharSet = 204;
  int32_t rotation = 0;   // degrees, counter-clockwise
  int32_t hAlign = 1;     // 1 left, 2 right, 3 centre, 4 justify; others are asked about
  int32_t vAlign = 1;     // 2 bottom, 3 centre, others top
  int32_t wordWrap = 0;   // 1: words that do not fit are broken
  int32_t wordBreak = 0;  // 1: long lines wrap
};

class LabelSession {
 public:
  // Makes the thermal printer, looks for the page composer and begins the default 30 x 20 mm
  // label; without installed printers the error state says so (type 2). Throws when beginning
  // the label fails.
  explicit LabelSession(SessionServices services);
  ~LabelSession();
  LabelSession(const LabelSession&) = delete;
  LabelSession& operator=(const LabelSession&) = delete;

  const Picture& LabelPicture() const { return picture_; }
  TThermalPrinter& Thermal() { return *thermalPrinter_; }
  const TThermalPrinter& Thermal() const { return *thermalPrinter_; }
  TErrorInfo& Errors() { return errorInfo_; }
  const TErrorInfo& Errors() const { return errorInfo_; }
  OutputSinks& Sinks() { return services_.sinks; }
  // The page composer as it is now (none without installed printers).
  LabelPages* Pages() { return pages_.get(); }
  const LabelPages* Pages() const { return pages_.get(); }
  bool OwnsWindows() const { return pages_ != nullptr && pages_->HasWindows(); }

  // A new picture; sizes of 0 or less become 30 x 20 mm.
  void BeginLabel(int32_t widthMm, int32_t heightMm);
  // Width and height of the picture in whole millimetres.
  int32_t WidthMm() const;
  int32_t HeightMm() const;

  void DrawText(const TextArgs& args);
  // A value the symbology refuses draws the refusal mark: DrawBarcode records nothing for it
  // (LastBarcodeError alone tells why), the two-dimensional ones record it as a failure.
  void DrawBarcode(const BarcodeArgs& args);
  void DrawPdf417(const Pdf417Args& args);
  void Draw2DBarcode(const Symbol2DArgs& args);
  const std::u16string& LastBarcodeError() const { return lastBarcodeError_; }
  void DrawImage(std::u16string_view fileName, const ImagePlacement& placement);
  void DrawRectangle(const ShapeArgs& args);
  void DrawLine(const ShapeArgs& args);
  void DrawEllipse(const ShapeArgs& args);
  void SaveLabelToFile(std::u16string_view fileName);
  // Writes the label under exactly the name given in the form named (PNG, SVG, PDF, BMP, PCX,
  // WMF or EMF, in any case).
  void SaveLabelAs(std::u16string_view fileName, std::u16string_view format);

  // Copies below 1 print none.
  void PrintLabel(int32_t copies, const PrintDestination& destination);
  // Feeds of 1-29 mm are sent; others are ignored before the destination is read.
  void ForwardPaper(int32_t millimetres, const DestinationSource& destination);
  void BackupPaper(int32_t millimetres, const DestinationSource& destination);
  void CutPaper(const PrintDestination& destination);
  void FormFeed(const PrintDestination& destination);
  // The print button of the label preview: one copy to the settings' port, with the error
  // state cleared first. The message to show the user (UTF-8), empty when the label went out.
  std::string PrintFromPreview();

  // The page operations run on the page composer; without one they do nothing and the page
  // sizes read 0. While the scheduler has not answered, each asks it again.
  void WinPrint();
  void WinPreview();
  void WinBeginNewDocument();
  void WinNewPage();
  void WinAddCurrentLabel(int32_t leftMm, int32_t topMm);
  void WinDrawText(const PageTextArgs& text);
  void WinSetPageSize(int32_t paperSize, int32_t orientation);
  void WinSetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation);
  void WinDeleteCurrentPage();
  void WinBeginUpdate();
  void WinEndUpdate();
  void WinLoadFromFile(std::u16string_view fileName);
  void WinSaveToFile(std::u16string_view fileName);
  int32_t WinPageWidth();
  int32_t WinPageHeight();

 private:
  // Makes the page composer when the scheduler lists an installed printer. The scheduler's
  // answer decides for the session's life; while it has not answered (stopped, unreachable),
  // each use of page printing asks again, so that page printing comes once it answers.
  void FindPages();
  LabelPages* PagesInUse();
  template <class Work>
  void OnPages(Work&& work);
  // Runs a barcode drawing, which returns the reason of a refusal (empty when it drew), and
  // keeps the reason, or a failure's message, for LastBarcodeError. A failure is recorded; a
  // refusal only when recordsRefusal.
  template <class Draw>
  void DrawSymbol(bool recordsRefusal, Draw&& draw);
  void Send(std::string_view command, const PrintDestination& destination);

  // Declared first so that it outlives the printers, which hold references to it.
  TErrorInfo errorInfo_;
  SessionServices services_;
  Picture picture_;
  std::unique_ptr<TThermalPrinter> thermalPrinter_;
  std::unique_ptr<LabelPages> pages_;
  bool printersListed_ = false;  // the scheduler answered with its list of printers
  std::u16string lastBarcodeError_;
};

}  // namespace corvantile
