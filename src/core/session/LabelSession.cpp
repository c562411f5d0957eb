/*
 * Keeps one label picture, draws on it, and prints, saves or hands it to the page composer.
 * BeginLabel starts the picture afresh, and the drawing operations then add to it. Text, barcode,
 * image and save operations turn exceptions into entries in the error state, which the thermal
 * printer and the page composer share. Paper commands go to the thermal printer through Send and
 * leave the picture alone. Page operations first look up the composer, which may mean asking for
 * the installed printers again.
 */
#include "core/session/LabelSession.h"

#include <sys/stat.h>

#include <exception>
#include <string>
#include <utility>

#include "core/Codec.h"
#include "core/Messages.h"
#include "core/Rounding.h"
#include "core/label/Export.h"
#include "core/label/Text.h"

namespace corvantile {
namespace {

// The destination as the thermal printer takes it: trimmed, and for PORT "LPT" before it.
DestinationTexts Settle(const PrintDestination& given) {
  DestinationTexts texts;
  texts.type = given.type;
  // Trimming comes before the prefix, so blanks around a port number cannot end up between "LPT"
  // and the number: "1" for PORT becomes "LPT1".
  const std::string value(TrimControls(std::string_view(given.destination)));
  texts.destination = SelectDestination(texts.type) == Destination::Port ? "LPT" + value : value;
  return texts;
}

// Both ends are included: 1 and 29 pass, while 0, 30 and negative distances do not. Both feed
// directions use this test.
bool FeedsPaper(int32_t millimetres) {
  return millimetres >= 1 && millimetres <= 29;
}

// An unknown code such as 0 or 5 calls out to the host before Left is returned. DrawText calls
// this inside its try block, so a standard exception from the host is recorded as a text failure.
HAlign HorizontalAlignment(int32_t code, SessionNotices& notices) {
  switch (code) {
    case 1:
      return HAlign::Left;
    case 2:
      return HAlign::Right;
    case 3:
      return HAlign::Centre;
    case 4:
      return HAlign::Justify;
    default:
      notices.UnknownHorizontalAlignment(code);
      return HAlign::Left;
  }
}

// Unlike the horizontal codes, unknown values fall back to Top without a notice.
VAlign VerticalAlignment(int32_t code) {
  return code == 2 ? VAlign::Bottom : code == 3 ? VAlign::Centre : VAlign::Top;
}

}  // namespace

// The thermal printer must exist before BeginLabel, which sets the label size on it. The error
// state is cleared after FindPages so that nothing recorded during the search remains, and the
// missing-printer error is written last so that no clearing wipes it. That error is also set when
// the scheduler gave no answer or the host makes no composer.
LabelSession::LabelSession(SessionServices services) : services_(std::move(services)) {
  thermalPrinter_ = std::make_unique<TThermalPrinter>(errorInfo_, services_.sinks);
  picture_ = Picture();
  errorInfo_.Clear();
  FindPages();
  errorInfo_.Clear();
  BeginLabel(30, 20);
  if (pages_ == nullptr) {
    errorInfo_.Description = Utf8ToCp1251(kNoPrintersText);
    errorInfo_.ErrorType = 2;
  }
}

// The printer and the composer are released here, while the error state and the services they were
// made with still exist.
LabelSession::~LabelSession() {
  picture_ = Picture();
  thermalPrinter_.reset();
  pages_.reset();
}

// There are three outcomes: no answer leaves printersListed_ false and the search open; an empty
// list closes it without a composer; a list with at least one printer makes the composer. A host
// that supplies no installedPrinters function counts as giving no answer.
void LabelSession::FindPages() {
  const std::optional<std::vector<std::string>> printers =
      services_.installedPrinters ? services_.installedPrinters() : std::nullopt;
  printersListed_ = printers.has_value();
  if (printers && !printers->empty() && services_.makePages)
    pages_ = services_.makePages(errorInfo_);
}

// Asks again only while no list has been received; after an empty list it keeps returning null. A
// composer found late does not by itself remove the error the constructor recorded.
LabelPages* LabelSession::PagesInUse() {
  if (pages_ == nullptr && !printersListed_) FindPages();
  return pages_.get();
}

// Each side gets its default independently, so 0 x 50 becomes 30 x 50. The printer and the picture
// take the same corrected pair, which keeps the print settings in step with the drawing.
void LabelSession::BeginLabel(int32_t widthMm, int32_t heightMm) {
  const int32_t width = widthMm <= 0 ? 30 : widthMm;
  const int32_t height = heightMm <= 0 ? 20 : heightMm;
  thermalPrinter_->SetLabelSize(width, height);
  BeginLabelPicture(picture_, width, height);
}

// Computed from the picture's dots, not from the millimetres BeginLabel was given, so it describes
// the picture as it is.
int32_t LabelSession::WidthMm() const {
  return DotsToMillimetres(picture_.width());
}
int32_t LabelSession::HeightMm() const {
  return DotsToMillimetres(picture_.height());
}

void LabelSession::DrawText(const TextArgs& args) {
  // Reading the font and the alignment is inside the try block too, so a bad argument that throws
  // is recorded just like a failure of the drawing itself.
  try {
    TextBlock block{args.left, args.top, args.right, args.bottom, args.text};
    block.hAlign = HorizontalAlignment(args.hAlign, services_.notices);
    block.vAlign = VerticalAlignment(args.vAlign);
    // The argument named WordWrap breaks words, the one named WordBreak wraps lines.
    block.wordBreak = args.wordWrap == 1;
    block.lineWrap = args.wordBreak == 1;
    block.font =
        TextFont(ReadFontArguments(args.fontName, args.fontSize, args.fontStyle, args.fontCharSet));
    block.rotation = args.rotation;
    DrawTextBlock(picture_, block);
  } catch (const std::exception& e) {
    errorInfo_.Fail(std::string(messages::kTextFailed) + e.what());
  }
}

template <class Draw>
void LabelSession::DrawSymbol(bool recordsRefusal, Draw&& draw) {
  static constexpr std::string_view kFailure = messages::kBarcodeFailed;
  try {
    const std::string reason = std::forward<Draw>(draw)();
    // Written on every run that returns, so a successful drawing empties the reason left by an
    // earlier one. It holds the bare reason; only the error state gets the prefix.
    lastBarcodeError_ = Utf8ToUtf16(reason);
    if (recordsRefusal && !reason.empty()) errorInfo_.Fail(std::string(kFailure) + reason);
  } catch (const std::exception& e) {
    errorInfo_.Fail(std::string(kFailure) + e.what());
    lastBarcodeError_ = Utf8ToUtf16(e.what());
  }
}

void LabelSession::DrawBarcode(const BarcodeArgs& args) {
  DrawSymbol(false, [&] { return DrawBarcodeOnLabel(picture_, args); });
}

void LabelSession::DrawPdf417(const Pdf417Args& args) {
  DrawSymbol(true, [&] { return DrawPdf417OnLabel(picture_, args); });
}

void LabelSession::Draw2DBarcode(const Symbol2DArgs& args) {
  DrawSymbol(true, [&] { return Draw2DBarcodeOnLabel(picture_, args); });
}

void LabelSession::DrawImage(std::u16string_view fileName, const ImagePlacement& placement) {
  // The name is trimmed only to test for blankness; the path opened and reported is the name as
  // given.
  const std::string path = Utf16ToUtf8(fileName);
  // A folder is no file: its name is as invalid as a name with nothing under it.
  struct stat info {};
  // The order matters: info may be read only after stat has succeeded.
  if (TrimControls(fileName).empty() || stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    errorInfo_.Fail(std::string(messages::kImageBadName) + path);
    return;
  }
  try {
    DrawImageFile(picture_, path, placement);
  } catch (const std::exception& e) {
    errorInfo_.Fail(std::string(messages::kImageFailed) + e.what());
  }
}

void LabelSession::SaveLabelToFile(std::u16string_view fileName) {
  if (TrimControls(fileName).empty()) {
    errorInfo_.Fail(messages::kSaveNoName);
    return;
  }
  try {
    SaveLabelPicture(picture_, Utf16ToUtf8(fileName));
  } catch (const std::exception& e) {
    errorInfo_.Fail(std::string(messages::kSaveFailed) + e.what());
  }
}

void LabelSession::SaveLabelAs(std::u16string_view fileName, std::u16string_view format) {
  if (TrimControls(fileName).empty()) {
    errorInfo_.Fail(messages::kSaveNoName);
    return;
  }
  // The name is checked first, so a blank name is reported even when the format is unknown too. An
  // unknown format returns before any writing starts.
  const std::optional<LabelSaveForm> form = SaveFormNamed(Utf16ToUtf8(format));
  if (!form) {
    errorInfo_.Fail(std::string(messages::kSaveFailed) + std::string(messages::kUnknownSaveFormat) +
                    Utf16ToUtf8(format));
    return;
  }
  try {
    SaveLabelPicture(picture_, Utf16ToUtf8(fileName), *form);
  } catch (const std::exception& e) {
    errorInfo_.Fail(std::string(messages::kSaveFailed) + e.what());
  }
}

// The three shape operations have no try block, so an exception from the drawing reaches the
// caller and is not recorded here.
void LabelSession::DrawRectangle(const ShapeArgs& args) {
  DrawRectangleShape(picture_, args);
}
void LabelSession::DrawLine(const ShapeArgs& args) {
  DrawLineShape(picture_, args);
}
void LabelSession::DrawEllipse(const ShapeArgs& args) {
  DrawEllipseShape(picture_, args);
}

void LabelSession::PrintLabel(int32_t copies, const PrintDestination& destination) {
  const DestinationTexts texts = Settle(destination);
  // PrintLabel takes the destination before the type, whereas SendCommand in Send takes the type
  // first.
  thermalPrinter_->PrintLabel(picture_, copies > 0 ? copies : 0, texts.destination, texts.type);
}

void LabelSession::Send(std::string_view command, const PrintDestination& destination) {
  const DestinationTexts texts = Settle(destination);
  thermalPrinter_->SendCommand(command, texts.type, texts.destination);
}

void LabelSession::ForwardPaper(int32_t millimetres, const DestinationSource& destination) {
  // The destination callback runs only once the distance has passed. Its order relative to
  // building the command is unspecified in C++, so neither may depend on the other.
  if (FeedsPaper(millimetres))
    Send(FeedForwardCommand(thermalPrinter_->Options().PrinterType, millimetres), destination());
}

void LabelSession::BackupPaper(int32_t millimetres, const DestinationSource& destination) {
  if (FeedsPaper(millimetres))
    Send(FeedBackwardCommand(thermalPrinter_->Options().PrinterType, millimetres), destination());
}

void LabelSession::CutPaper(const PrintDestination& destination) {
  // The command is chosen from the printer type in the options at the moment of the call, so a
  // changed type applies to the next command.
  Send(CuttingCommand(thermalPrinter_->Options().PrinterType), destination);
}

void LabelSession::FormFeed(const PrintDestination& destination) {
  Send(FormFeedCommand(thermalPrinter_->Options().PrinterType), destination);
}

std::string LabelSession::PrintFromPreview() {
  // Needed because ErrorType is tested after printing: an error left from an earlier operation
  // would otherwise be shown as a failure of this print.
  errorInfo_.Clear();
  std::string failure;
  try {
    // The port from the options is passed as it stands, without going through Settle, so no "LPT"
    // is added here.
    thermalPrinter_->PrintLabel(picture_, 1, thermalPrinter_->Options().Port, "PORT");
    // The description is kept in Windows-1251, while the returned message is UTF-8.
    if (errorInfo_.ErrorType != 0) failure = Cp1251ToUtf8(errorInfo_.Description);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  return failure.empty() ? failure : "Ошибка печати этикетки : " + failure;
}

template <class Work>
void LabelSession::OnPages(Work&& work) {
  // The composer is looked up on each call, so one that a repeated search has just made serves the
  // same operation.
  if (LabelPages* pages = PagesInUse()) work(*pages);
}

void LabelSession::WinPrint() {
  OnPages([](LabelPages& p) { p.Print(); });
}
void LabelSession::WinPreview() {
  OnPages([](LabelPages& p) { p.ShowPreview(); });
}
void LabelSession::WinBeginNewDocument() {
  OnPages([](LabelPages& p) { p.NewDocument(); });
}
void LabelSession::WinNewPage() {
  OnPages([](LabelPages& p) { p.NewPage(); });
}
void LabelSession::WinAddCurrentLabel(int32_t leftMm, int32_t topMm) {
  OnPages([&](LabelPages& p) { p.AddLabel(leftMm, topMm, picture_); });
}
void LabelSession::WinDrawText(const PageTextArgs& text) {
  OnPages([&](LabelPages& p) { p.DrawText(text); });
}
void LabelSession::WinSetPageSize(int32_t paperSize, int32_t orientation) {
  OnPages([&](LabelPages& p) { p.SetPageSize(paperSize, orientation); });
}
void LabelSession::WinSetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation) {
  OnPages([&](LabelPages& p) { p.SetCustomPageSize(widthMm, heightMm, orientation); });
}
void LabelSession::WinDeleteCurrentPage() {
  OnPages([](LabelPages& p) { p.DeleteCurrentPage(); });
}
void LabelSession::WinBeginUpdate() {
  OnPages([](LabelPages& p) { p.BeginUpdate(); });
}
void LabelSession::WinEndUpdate() {
  OnPages([](LabelPages& p) { p.EndUpdate(); });
}
void LabelSession::WinLoadFromFile(std::u16string_view fileName) {
  OnPages([&](LabelPages& p) { p.LoadFromFile(fileName); });
}
void LabelSession::WinSaveToFile(std::u16string_view fileName) {
  OnPages([&](LabelPages& p) { p.SaveToFile(fileName); });
}
// The page sizes return a value, which OnPages cannot, so they look up the composer themselves.
// Reading a size can therefore also trigger a new search.
int32_t LabelSession::WinPageWidth() {
  LabelPages* pages = PagesInUse();
  return pages != nullptr ? pages->PageWidthMm() : 0;
}
int32_t LabelSession::WinPageHeight() {
  LabelPages* pages = PagesInUse();
  return pages != nullptr ? pages->PageHeightMm() : 0;
}

}  // namespace corvantile
