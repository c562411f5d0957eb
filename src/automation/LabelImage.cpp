#include "automation/LabelImage.h"

#include <sys/stat.h>

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/Spooler.h"
#include "automation/ErrorInfo.h"
#include "automation/MemberTable.h"
#include "automation/Variant.h"
#include "core/Codec.h"
#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/Export.h"
#include "core/label/Image.h"
#include "core/label/LabelPicture.h"
#include "core/label/Symbols2D.h"
#include "core/label/Text.h"
#include "windows/AboutBox.h"
#include "windows/LabelPreview.h"
#include "windows/SetupDialog.h"
#include "windows/Ui.h"

namespace corvantile {
namespace {

// The type is converted strictly (a null variant is a ConversionFailure), the destination
// leniently (null or empty gives an empty text); both are trimmed.
DestinationTexts MakeDestinationTexts(const VARIANT& destinationType, const VARIANT& destination) {
  DestinationTexts texts;
  texts.type = ToCp1251(VariantToText(destinationType));
  VARTYPE kind = destination.vt & VT_TYPEMASK;
  std::string value =
      kind == VT_NULL || kind == VT_EMPTY ? std::string() : ToCp1251(VariantToText(destination));
  value = std::string(TrimControls(std::string_view(value)));
  texts.destination = SelectDestination(texts.type) == Destination::Port ? "LPT" + value : value;
  return texts;
}

// The frame of every operation: the clearing step, then the work; a failure the work does not
// record itself becomes the call's HRESULT and the thread's error information.
template <class Work>
HRESULT Run(TErrorInfo& errorInfo, bool clears, Work&& work) {
  ClearPublishedError();
  if (clears) errorInfo.Clear();
  try {
    work();
    return S_OK;
  } catch (const Failure& failure) {
    PublishError(Utf8ToUtf16(failure.what()));
    return E_UNEXPECTED;
  } catch (const std::bad_alloc&) {
    PublishError(u"Out of memory");
    return E_UNEXPECTED;
  } catch (const std::exception& e) {
    PublishError(Utf8ToUtf16(e.what()));
    return E_UNEXPECTED;
  }
}

// Property gets share one shape: check the out-pointer, read the value.
template <class Read>
HRESULT Get(TErrorInfo& errorInfo, int32_t* value, Read&& read) {
  if (value == nullptr) return E_POINTER;
  return Run(errorInfo, false, [&] { *value = read(); });
}

}  // namespace

TLabelImage::TLabelImage() {
  ui::EnsureApplication();
  thermalPrinter_ = std::make_unique<TThermalPrinter>(errorInfo_, sinks_);
  picture_ = Picture();
  errorInfo_.Clear();
  FindPagePrinter();
  errorInfo_.Clear();
  BeginLabelWork(30, 20);
  if (composer_ == nullptr) {
    errorInfo_.Description = Utf8ToCp1251(kNoPrintersText);
    errorInfo_.ErrorType = 2;
  }
}

TLabelImage::~TLabelImage() {
  picture_ = Picture();
  thermalPrinter_.reset();
  pagePrinter_.reset();
  composer_.reset();
}

void TLabelImage::FindPagePrinter() {
  const std::optional<std::vector<std::string>> printers = InstalledPrinters();
  printersListed_ = printers.has_value();
  if (printers && !printers->empty()) {
    composer_ = std::make_unique<PageComposer>(errorInfo_, DefaultPrinter());
    pagePrinter_ = std::make_unique<TWinPrinter>(*composer_, [] { ShowAbout(); });
  }
}

TWinPrinter* TLabelImage::PagePrinterInUse() {
  if (pagePrinter_ == nullptr && !printersListed_) FindPagePrinter();
  return pagePrinter_.get();
}

PageComposer* TLabelImage::ComposerInUse() {
  if (composer_ == nullptr && !printersListed_) FindPagePrinter();
  return composer_.get();
}

void TLabelImage::BeginLabelWork(int32_t Width, int32_t Height) {
  int32_t width = Width <= 0 ? 30 : Width;
  int32_t height = Height <= 0 ? 20 : Height;
  thermalPrinter_->SetLabelSize(width, height);
  BeginLabelPicture(picture_, width, height);
}

HRESULT TLabelImage::BeginLabel(int32_t Width, int32_t Height) {
  return Run(errorInfo_, ClearsFirst("BeginLabel"), [&] { BeginLabelWork(Width, Height); });
}

HRESULT TLabelImage::DrawText(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              std::u16string_view Text, std::u16string_view FontName,
                              int32_t FontSize, std::u16string_view FontStyle, int32_t FontCharSet,
                              int32_t Rotation, int32_t HAlign, int32_t VAlign, int32_t WordWrap,
                              int32_t WordBreak) {
  return Run(errorInfo_, ClearsFirst("DrawText"), [&] {
    try {
      TextBlock block{Left, Top, Right, Bottom, std::u16string(Text)};
      switch (HAlign) {
        case 1:
          block.hAlign = corvantile::HAlign::Left;
          break;
        case 2:
          block.hAlign = corvantile::HAlign::Right;
          break;
        case 3:
          block.hAlign = corvantile::HAlign::Centre;
          break;
        case 4:
          block.hAlign = corvantile::HAlign::Justify;
          break;
        default:
          // An unknown code is shown to the user, then the text is left-aligned.
          ui::ShowMessage({.caption = "Quendrik", .text = QString::number(HAlign)});
          block.hAlign = corvantile::HAlign::Left;
      }
      block.vAlign = VAlign == 2   ? corvantile::VAlign::Bottom
                     : VAlign == 3 ? corvantile::VAlign::Centre
                                   : corvantile::VAlign::Top;
      // The argument named WordWrap breaks words, the one named WordBreak wraps lines.
      block.wordBreak = WordWrap == 1;
      block.lineWrap = WordBreak == 1;
      corvantile::FontStyle style = ParseFontStyle(FontStyle);
      block.font = FontSpec{Utf16ToUtf8(FontName),
                            PointsToDots(FontSize),
                            style.bold,
                            style.italic,
                            style.underline,
                            style.strikeOut,
                            CharSetOrCyrillic(FontCharSet)};
      block.rotation = Rotation;
      DrawTextBlock(picture_, block);
    } catch (const std::exception& e) {
      errorInfo_.Fail(std::string("ошибка печати текста : ") + e.what());
    }
  });
}

template <class Draw>
void TLabelImage::DrawSymbol(bool recordsRefusal, Draw&& draw) {
  static constexpr std::string_view kFailure = "ошибка печати штрих-кода : ";
  try {
    const std::string reason = std::forward<Draw>(draw)();
    lastBarcodeError_ = Utf8ToUtf16(reason);
    if (recordsRefusal && !reason.empty()) errorInfo_.Fail(std::string(kFailure) + reason);
  } catch (const std::exception& e) {
    errorInfo_.Fail(std::string(kFailure) + e.what());
    lastBarcodeError_ = Utf8ToUtf16(e.what());
  }
}

HRESULT TLabelImage::DrawBarcode(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                 int32_t Rotation, int32_t BarCodeType,
                                 std::u16string_view BarCodeValue, int32_t StartStopLines,
                                 int32_t ShowText, std::u16string_view FontName, int32_t FontSize,
                                 std::u16string_view FontStyle, int32_t FontCharSet) {
  return Run(errorInfo_, ClearsFirst("DrawBarcode"), [&] {
    // A refused value records nothing here; LastBarcodeError alone tells why.
    DrawSymbol(false, [&] {
      return DrawBarcodeOnLabel(
          picture_,
          BarcodeArgs{Left, Top, Right, Bottom, Rotation, BarCodeType, std::u16string(BarCodeValue),
                      StartStopLines, ShowText, std::u16string(FontName), FontSize,
                      std::u16string(FontStyle), FontCharSet});
    });
  });
}

HRESULT TLabelImage::DrawPDF417(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                int32_t Rotation, std::u16string_view Value, int32_t Mode,
                                int32_t Cols, int32_t Rows, int32_t SecurityLevel,
                                int32_t Truncated) {
  return Run(errorInfo_, ClearsFirst("DrawPDF417"), [&] {
    DrawSymbol(true, [&] {
      return DrawPdf417OnLabel(
          picture_, Pdf417Args{Left, Top, Right, Bottom, Rotation, std::u16string(Value), Mode,
                               Cols, Rows, SecurityLevel, Truncated});
    });
  });
}

HRESULT TLabelImage::Draw2DBarcode(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                   int32_t Rotation, int32_t Symbology, std::u16string_view Value,
                                   std::u16string_view Options) {
  return Run(errorInfo_, ClearsFirst("Draw2DBarcode"), [&] {
    DrawSymbol(true, [&] {
      return Draw2DBarcodeOnLabel(picture_,
                                  Symbol2DArgs{Left, Top, Right, Bottom, Rotation, Symbology,
                                               std::u16string(Value), std::u16string(Options)});
    });
  });
}

HRESULT TLabelImage::get_LastBarcodeError(BSTR* Value) {
  if (Value == nullptr) return E_POINTER;
  *Value = nullptr;
  return Run(errorInfo_, false, [&] { *Value = Bstr(lastBarcodeError_).release(); });
}

HRESULT TLabelImage::DrawImage(std::u16string_view FileName, int32_t Left, int32_t Top,
                               int32_t Right, int32_t Bottom, int32_t Rotation) {
  return Run(errorInfo_, ClearsFirst("DrawImage"), [&] {
    std::string path = Utf16ToUtf8(FileName);
    // A folder is no file: its name is as invalid as a name with nothing under it.
    struct stat info {};
    if (TrimControls(FileName).empty() || stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
      errorInfo_.Fail("ошибка печати изображения, некорректное имя файла " + path);
      return;
    }
    try {
      DrawImageFile(picture_, path, {Left, Top, Right, Bottom, Rotation});
    } catch (const std::exception& e) {
      errorInfo_.Fail(std::string("ошибка вывода изображения : ") + e.what());
    }
  });
}

HRESULT TLabelImage::SaveLabelToFile(std::u16string_view FileName) {
  return Run(errorInfo_, ClearsFirst("SaveLabelToFile"), [&] {
    if (TrimControls(FileName).empty()) {
      errorInfo_.Fail("ошибка сохранения этикетки в файл, не задано имя файла");
      return;
    }
    try {
      SaveLabelPicture(picture_, Utf16ToUtf8(FileName));
    } catch (const std::exception& e) {
      errorInfo_.Fail(std::string("ошибка сохранения этикетки в файл : ") + e.what());
    }
  });
}

HRESULT TLabelImage::DrawRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                   int32_t LineSize) {
  return Run(errorInfo_, ClearsFirst("DrawRectangle"), [&] {
    DrawRectangleShape(picture_, {Left, Top, Right, Bottom, LineSize});
  });
}

HRESULT TLabelImage::DrawLine(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              int32_t LineSize) {
  return Run(errorInfo_, ClearsFirst("DrawLine"), [&] {
    DrawLineShape(picture_, {Left, Top, Right, Bottom, LineSize});
  });
}

HRESULT TLabelImage::DrawEllipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                 int32_t LineSize) {
  return Run(errorInfo_, ClearsFirst("DrawEllipse"), [&] {
    DrawEllipseShape(picture_, {Left, Top, Right, Bottom, LineSize});
  });
}

HRESULT TLabelImage::PreviewLabel() {
  return Run(errorInfo_, ClearsFirst("PreviewLabel"), [&] {
    PreviewActions actions;
    actions.setup = [this] { ShowSetupDialog(thermalPrinter_->Options()); };
    actions.print = [this] {
      if (ShowSetupDialog(thermalPrinter_->Options(), "Печать") != 1) return;
      errorInfo_.Clear();
      QString failure;
      try {
        thermalPrinter_->PrintLabel(picture_, 1, thermalPrinter_->Options().Port, "PORT");
        if (errorInfo_.ErrorType != 0)
          failure = QString::fromStdString(Cp1251ToUtf8(errorInfo_.Description));
      } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
      }
      if (!failure.isEmpty())
        ui::ShowMessage({.caption = "Quendrik",
                         .text = "Ошибка печати этикетки : " + failure,
                         .icon = QMessageBox::Critical});
    };
    TfmPreviewLabel window(picture_, std::move(actions));
    ui::RunModal(window);
  });
}

HRESULT TLabelImage::EZSetupDialog() {
  return Run(errorInfo_, ClearsFirst("EZSetupDialog"),
             [&] { ShowSetupDialog(thermalPrinter_->Options()); });
}

HRESULT TLabelImage::About() {
  return Run(errorInfo_, ClearsFirst("About"), [] {
    try {
      ShowAbout();
    } catch (const std::exception&) {
      // A box that cannot be shown is not reported.
    }
  });
}

HRESULT TLabelImage::get_Width(int32_t* Value) {
  return Get(errorInfo_, Value, [&] { return DotsToMillimetres(picture_.width()); });
}

HRESULT TLabelImage::get_Height(int32_t* Value) {
  return Get(errorInfo_, Value, [&] { return DotsToMillimetres(picture_.height()); });
}

HRESULT TLabelImage::EZPrintLabel(int32_t CopyCount, const VARIANT& DestinationType,
                                  const VARIANT& Destination) {
  return Run(errorInfo_, ClearsFirst("EZPrintLabel"), [&] {
    int32_t copies = CopyCount > 0 ? CopyCount : 0;
    DestinationTexts texts = MakeDestinationTexts(DestinationType, Destination);
    thermalPrinter_->PrintLabel(picture_, copies, texts.destination, texts.type);
  });
}

HRESULT TLabelImage::DoForwardPaper(int32_t Value, const VARIANT& DestinationType,
                                    const VARIANT& Destination) {
  return Run(errorInfo_, ClearsFirst("DoForwardPaper"), [&] {
    if (Value < 1 || Value > 29) return;
    DestinationTexts texts = MakeDestinationTexts(DestinationType, Destination);
    thermalPrinter_->SendCommand(FeedForwardCommand(thermalPrinter_->Options().PrinterType, Value),
                                 texts.type, texts.destination);
  });
}

HRESULT TLabelImage::DoBackupPaper(int32_t Value, const VARIANT& DestinationType,
                                   const VARIANT& Destination) {
  return Run(errorInfo_, ClearsFirst("DoBackupPaper"), [&] {
    if (Value < 1 || Value > 29) return;
    DestinationTexts texts = MakeDestinationTexts(DestinationType, Destination);
    thermalPrinter_->SendCommand(FeedBackwardCommand(thermalPrinter_->Options().PrinterType, Value),
                                 texts.type, texts.destination);
  });
}

HRESULT TLabelImage::DoCuttingPaper(const VARIANT& DestinationType, const VARIANT& Destination) {
  return Run(errorInfo_, ClearsFirst("DoCuttingPaper"), [&] {
    std::string command = CuttingCommand(thermalPrinter_->Options().PrinterType);
    DestinationTexts texts = MakeDestinationTexts(DestinationType, Destination);
    thermalPrinter_->SendCommand(command, texts.type, texts.destination);
  });
}

HRESULT TLabelImage::DoFormFeed(const VARIANT& DestinationType, const VARIANT& Destination) {
  return Run(errorInfo_, ClearsFirst("DoFormFeed"), [&] {
    std::string command = FormFeedCommand(thermalPrinter_->Options().PrinterType);
    DestinationTexts texts = MakeDestinationTexts(DestinationType, Destination);
    thermalPrinter_->SendCommand(command, texts.type, texts.destination);
  });
}

template <class Work>
HRESULT TLabelImage::OnPagePrinter(bool clears, Work&& work) {
  return Run(errorInfo_, clears, [&] {
    if (TWinPrinter* printer = PagePrinterInUse()) work(*printer);
  });
}

template <class Work>
HRESULT TLabelImage::OnComposer(bool clears, Work&& work) {
  return Run(errorInfo_, clears, [&] {
    if (PageComposer* composer = ComposerInUse()) work(*composer);
  });
}

HRESULT TLabelImage::WinPrint() {
  return OnPagePrinter(ClearsFirst("WinPrint"), [](TWinPrinter& p) { p.Print(); });
}
HRESULT TLabelImage::WinPreview() {
  return OnPagePrinter(ClearsFirst("WinPreview"), [](TWinPrinter& p) { p.ShowPreview(); });
}
HRESULT TLabelImage::WinBeginNewDocument() {
  return OnComposer(ClearsFirst("WinBeginNewDocument"), [](PageComposer& p) { p.NewDocument(); });
}
HRESULT TLabelImage::WinNewPage() {
  return OnComposer(ClearsFirst("WinNewPage"), [](PageComposer& p) { p.NewPage(); });
}
HRESULT TLabelImage::WinAddCurrentLabel(int32_t Left, int32_t Top) {
  return OnComposer(ClearsFirst("WinAddCurrentLabel"),
                    [&](PageComposer& p) { p.AddLabel(Left, Top, picture_); });
}
HRESULT TLabelImage::WinSetCustomPageSize(int32_t PageWidth, int32_t PageHeight,
                                          int32_t Orientation) {
  return OnComposer(ClearsFirst("WinSetCustomPageSize"), [&](PageComposer& p) {
    p.SetCustomPageSize(PageWidth, PageHeight, Orientation);
  });
}
HRESULT TLabelImage::WinDeleteCurrentPage() {
  return OnComposer(ClearsFirst("WinDeleteCurrentPage"),
                    [](PageComposer& p) { p.DeleteCurrentPage(); });
}
HRESULT TLabelImage::WinBeginUpdate() {
  return OnComposer(ClearsFirst("WinBeginUpdate"), [](PageComposer& p) { p.BeginUpdate(); });
}
HRESULT TLabelImage::WinEndUpdate() {
  return OnComposer(ClearsFirst("WinEndUpdate"), [](PageComposer& p) { p.EndUpdate(); });
}
HRESULT TLabelImage::WinLoadFromFile(std::u16string_view FileName) {
  return OnComposer(ClearsFirst("WinLoadFromFile"),
                    [&](PageComposer& p) { p.LoadFromFile(FileName); });
}
HRESULT TLabelImage::WinSaveToFile(std::u16string_view FileName) {
  return OnComposer(ClearsFirst("WinSaveToFile"), [&](PageComposer& p) { p.SaveToFile(FileName); });
}
HRESULT TLabelImage::WinDrawText(int32_t Left, int32_t Top, std::u16string_view Text,
                                 std::u16string_view FontName, int32_t FontSize,
                                 std::u16string_view FontStyle, int32_t FontCharSet) {
  return OnComposer(ClearsFirst("WinDrawText"), [&](PageComposer& p) {
    p.DrawText(Left, Top, Text, FontName, FontSize, FontStyle, FontCharSet);
  });
}
HRESULT TLabelImage::get_WinPageHeight(int32_t* Value) {
  return Get(errorInfo_, Value, [&] {
    PageComposer* composer = ComposerInUse();
    return composer != nullptr ? composer->PageHeightMm() : 0;
  });
}
HRESULT TLabelImage::get_WinPageWidth(int32_t* Value) {
  return Get(errorInfo_, Value, [&] {
    PageComposer* composer = ComposerInUse();
    return composer != nullptr ? composer->PageWidthMm() : 0;
  });
}
HRESULT TLabelImage::WinSetPageSize(int32_t PaperSize, int32_t Orientation) {
  return OnComposer(ClearsFirst("WinSetPageSize"),
                    [&](PageComposer& p) { p.SetPageSize(PaperSize, Orientation); });
}

HRESULT TLabelImage::EZSetupOptions(int32_t Darkness, int32_t LabelGap, int32_t PrintSpeed,
                                    int32_t PrinterType, int32_t ForwardPaper,
                                    int32_t BackupPaper) {
  return Run(errorInfo_, ClearsFirst("EZSetupOptions"), [&] {
    thermalPrinter_->SetupOptions(
        {Darkness, LabelGap, PrintSpeed, PrinterType, ForwardPaper, BackupPaper});
  });
}

#define CORV_INT_PROPERTY(Name, Getter, Setter)                                          \
  HRESULT TLabelImage::get_##Name(int32_t* Value) {                                      \
    return Get(errorInfo_, Value, [&] { return thermalPrinter_->Getter(); });            \
  }                                                                                      \
  HRESULT TLabelImage::put_##Name(int32_t Value) {                                       \
    return Run(errorInfo_, ClearsFirst(#Name), [&] { thermalPrinter_->Setter(Value); }); \
  }

CORV_INT_PROPERTY(Darkness, Darkness, SetDarkness)
CORV_INT_PROPERTY(LabelGap, LabelGap, SetLabelGap)
CORV_INT_PROPERTY(PrintSpeed, PrintSpeed, SetPrintSpeed)
CORV_INT_PROPERTY(PrinterType, PrinterTypeCode, SetPrinterTypeCode)
CORV_INT_PROPERTY(ForwardPaper, ForwardPaper, SetForwardPaper)
CORV_INT_PROPERTY(BackupPaper, BackupPaper, SetBackupPaper)
CORV_INT_PROPERTY(Port, PortNumber, SetPortNumber)
CORV_INT_PROPERTY(EnableLog, EnableLog, SetEnableLog)
#undef CORV_INT_PROPERTY

HRESULT TLabelImage::get_LogFile(VARIANT* Value) {
  if (Value == nullptr) return E_POINTER;
  return Run(errorInfo_, false, [&] {
    VariantClear(Value);
    *Value = Variant(FromCp1251(thermalPrinter_->LogFile())).release();
  });
}

HRESULT TLabelImage::put_LogFile(const VARIANT& Value) {
  return Run(errorInfo_, false,
             [&] { thermalPrinter_->SetLogFile(ToCp1251(VariantToText(Value))); });
}

HRESULT TLabelImage::get_ErrorDescription(VARIANT* Value) {
  if (Value == nullptr) return E_POINTER;
  return Run(errorInfo_, false, [&] {
    VariantClear(Value);
    *Value = Variant(FromCp1251(errorInfo_.Description)).release();
  });
}

HRESULT TLabelImage::get_ErrorType(int32_t* Value) {
  return Get(errorInfo_, Value, [&] { return errorInfo_.ErrorType; });
}

HRESULT TLabelImage::ErrorClear() {
  return Run(errorInfo_, false, [&] { errorInfo_.Clear(); });
}

}  // namespace corvantile
