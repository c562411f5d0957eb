#include "automation/LabelImage.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "adapters/Spooler.h"
#include "automation/ErrorInfo.h"
#include "automation/MemberTable.h"
#include "automation/Variant.h"
#include "core/Codec.h"
#include "core/Failure.h"
#include "windows/AboutBox.h"
#include "windows/LabelPreview.h"
#include "windows/SetupDialog.h"
#include "windows/Ui.h"
#include "windows/WinPages.h"

namespace corvantile {
namespace {

// The type is converted strictly (a null variant is a ConversionFailure), the destination
// leniently (null or empty gives an empty text).
PrintDestination ToDestination(const VARIANT& destinationType, const VARIANT& destination) {
  PrintDestination texts;
  texts.type = ToCp1251(VariantToText(destinationType));
  VARTYPE kind = destination.vt & VT_TYPEMASK;
  texts.destination =
      kind == VT_NULL || kind == VT_EMPTY ? std::string() : ToCp1251(VariantToText(destination));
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

void MessageBoxNotices::UnknownHorizontalAlignment(int32_t code) {
  ui::ShowMessage({.caption = "Quendrik", .text = QString::number(code)});
}

TLabelImage::TLabelImage() : session_(Services()) {}

TLabelImage::~TLabelImage() = default;

SessionServices TLabelImage::Services() {
  ui::EnsureApplication();
  return SessionServices{sinks_, notices_, [] { return InstalledPrinters(); },
                         [this](TErrorInfo& errorInfo) {
                           auto pages = std::make_unique<WinPages>(errorInfo, [] { ShowAbout(); });
                           pages_ = pages.get();
                           return std::unique_ptr<LabelPages>(std::move(pages));
                         }};
}

PageComposer* TLabelImage::Composer() {
  return session_.Pages() != nullptr ? &pages_->Composer() : nullptr;
}

TWinPrinter* TLabelImage::PagePrinter() {
  return session_.Pages() != nullptr ? &pages_->Printer() : nullptr;
}

HRESULT TLabelImage::BeginLabel(int32_t Width, int32_t Height) {
  return Run(session_.Errors(), ClearsFirst("BeginLabel"),
             [&] { session_.BeginLabel(Width, Height); });
}

HRESULT TLabelImage::DrawText(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              std::u16string_view Text, std::u16string_view FontName,
                              int32_t FontSize, std::u16string_view FontStyle, int32_t FontCharSet,
                              int32_t Rotation, int32_t HAlign, int32_t VAlign, int32_t WordWrap,
                              int32_t WordBreak) {
  return Run(session_.Errors(), ClearsFirst("DrawText"), [&] {
    session_.DrawText(TextArgs{Left, Top, Right, Bottom, std::u16string(Text),
                               std::u16string(FontName), FontSize, std::u16string(FontStyle),
                               FontCharSet, Rotation, HAlign, VAlign, WordWrap, WordBreak});
  });
}

HRESULT TLabelImage::DrawBarcode(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                 int32_t Rotation, int32_t BarCodeType,
                                 std::u16string_view BarCodeValue, int32_t StartStopLines,
                                 int32_t ShowText, std::u16string_view FontName, int32_t FontSize,
                                 std::u16string_view FontStyle, int32_t FontCharSet) {
  return Run(session_.Errors(), ClearsFirst("DrawBarcode"), [&] {
    session_.DrawBarcode(BarcodeArgs{Left, Top, Right, Bottom, Rotation, BarCodeType,
                                     std::u16string(BarCodeValue), StartStopLines, ShowText,
                                     std::u16string(FontName), FontSize, std::u16string(FontStyle),
                                     FontCharSet});
  });
}

HRESULT TLabelImage::DrawPDF417(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                int32_t Rotation, std::u16string_view Value, int32_t Mode,
                                int32_t Cols, int32_t Rows, int32_t SecurityLevel,
                                int32_t Truncated) {
  return Run(session_.Errors(), ClearsFirst("DrawPDF417"), [&] {
    session_.DrawPdf417(Pdf417Args{Left, Top, Right, Bottom, Rotation, std::u16string(Value), Mode,
                                   Cols, Rows, SecurityLevel, Truncated});
  });
}

HRESULT TLabelImage::Draw2DBarcode(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                   int32_t Rotation, int32_t Symbology, std::u16string_view Value,
                                   std::u16string_view Options) {
  return Run(session_.Errors(), ClearsFirst("Draw2DBarcode"), [&] {
    session_.Draw2DBarcode(Symbol2DArgs{Left, Top, Right, Bottom, Rotation, Symbology,
                                        std::u16string(Value), std::u16string(Options)});
  });
}

HRESULT TLabelImage::get_LastBarcodeError(BSTR* Value) {
  if (Value == nullptr) return E_POINTER;
  *Value = nullptr;
  return Run(session_.Errors(), false,
             [&] { *Value = Bstr(session_.LastBarcodeError()).release(); });
}

HRESULT TLabelImage::DrawImage(std::u16string_view FileName, int32_t Left, int32_t Top,
                               int32_t Right, int32_t Bottom, int32_t Rotation) {
  return Run(session_.Errors(), ClearsFirst("DrawImage"), [&] {
    session_.DrawImage(FileName, {Left, Top, Right, Bottom, Rotation});
  });
}

HRESULT TLabelImage::SaveLabelToFile(std::u16string_view FileName) {
  return Run(session_.Errors(), ClearsFirst("SaveLabelToFile"),
             [&] { session_.SaveLabelToFile(FileName); });
}

HRESULT TLabelImage::SaveLabelAs(std::u16string_view FileName, std::u16string_view Format) {
  return Run(session_.Errors(), ClearsFirst("SaveLabelAs"),
             [&] { session_.SaveLabelAs(FileName, Format); });
}

HRESULT TLabelImage::DrawRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                   int32_t LineSize) {
  return Run(session_.Errors(), ClearsFirst("DrawRectangle"), [&] {
    session_.DrawRectangle({Left, Top, Right, Bottom, LineSize});
  });
}

HRESULT TLabelImage::DrawLine(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              int32_t LineSize) {
  return Run(session_.Errors(), ClearsFirst("DrawLine"), [&] {
    session_.DrawLine({Left, Top, Right, Bottom, LineSize});
  });
}

HRESULT TLabelImage::DrawEllipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                 int32_t LineSize) {
  return Run(session_.Errors(), ClearsFirst("DrawEllipse"), [&] {
    session_.DrawEllipse({Left, Top, Right, Bottom, LineSize});
  });
}

HRESULT TLabelImage::PreviewLabel() {
  return Run(session_.Errors(), ClearsFirst("PreviewLabel"), [&] {
    PreviewActions actions;
    actions.setup = [this] { ShowSetupDialog(session_.Thermal().Options()); };
    actions.print = [this] {
      if (ShowSetupDialog(session_.Thermal().Options(), "Печать") != 1) return;
      const std::string message = session_.PrintFromPreview();
      if (!message.empty())
        ui::ShowMessage({.caption = "Quendrik",
                         .text = QString::fromStdString(message),
                         .icon = QMessageBox::Critical});
    };
    TfmPreviewLabel window(session_.LabelPicture(), std::move(actions));
    ui::RunModal(window);
  });
}

HRESULT TLabelImage::EZSetupDialog() {
  return Run(session_.Errors(), ClearsFirst("EZSetupDialog"),
             [&] { ShowSetupDialog(session_.Thermal().Options()); });
}

HRESULT TLabelImage::About() {
  return Run(session_.Errors(), ClearsFirst("About"), [] {
    try {
      ShowAbout();
    } catch (const std::exception&) {
      // A box that cannot be shown is not reported.
    }
  });
}

HRESULT TLabelImage::get_Width(int32_t* Value) {
  return Get(session_.Errors(), Value, [&] { return session_.WidthMm(); });
}

HRESULT TLabelImage::get_Height(int32_t* Value) {
  return Get(session_.Errors(), Value, [&] { return session_.HeightMm(); });
}

HRESULT TLabelImage::EZPrintLabel(int32_t CopyCount, const VARIANT& DestinationType,
                                  const VARIANT& Destination) {
  return Run(session_.Errors(), ClearsFirst("EZPrintLabel"),
             [&] { session_.PrintLabel(CopyCount, ToDestination(DestinationType, Destination)); });
}

HRESULT TLabelImage::DoForwardPaper(int32_t Value, const VARIANT& DestinationType,
                                    const VARIANT& Destination) {
  return Run(session_.Errors(), ClearsFirst("DoForwardPaper"), [&] {
    session_.ForwardPaper(Value, [&] { return ToDestination(DestinationType, Destination); });
  });
}

HRESULT TLabelImage::DoBackupPaper(int32_t Value, const VARIANT& DestinationType,
                                   const VARIANT& Destination) {
  return Run(session_.Errors(), ClearsFirst("DoBackupPaper"), [&] {
    session_.BackupPaper(Value, [&] { return ToDestination(DestinationType, Destination); });
  });
}

HRESULT TLabelImage::DoCuttingPaper(const VARIANT& DestinationType, const VARIANT& Destination) {
  return Run(session_.Errors(), ClearsFirst("DoCuttingPaper"),
             [&] { session_.CutPaper(ToDestination(DestinationType, Destination)); });
}

HRESULT TLabelImage::DoFormFeed(const VARIANT& DestinationType, const VARIANT& Destination) {
  return Run(session_.Errors(), ClearsFirst("DoFormFeed"),
             [&] { session_.FormFeed(ToDestination(DestinationType, Destination)); });
}

HRESULT TLabelImage::WinPrint() {
  return Run(session_.Errors(), ClearsFirst("WinPrint"), [&] { session_.WinPrint(); });
}
HRESULT TLabelImage::WinPreview() {
  return Run(session_.Errors(), ClearsFirst("WinPreview"), [&] { session_.WinPreview(); });
}
HRESULT TLabelImage::WinBeginNewDocument() {
  return Run(session_.Errors(), ClearsFirst("WinBeginNewDocument"),
             [&] { session_.WinBeginNewDocument(); });
}
HRESULT TLabelImage::WinNewPage() {
  return Run(session_.Errors(), ClearsFirst("WinNewPage"), [&] { session_.WinNewPage(); });
}
HRESULT TLabelImage::WinAddCurrentLabel(int32_t Left, int32_t Top) {
  return Run(session_.Errors(), ClearsFirst("WinAddCurrentLabel"),
             [&] { session_.WinAddCurrentLabel(Left, Top); });
}
HRESULT TLabelImage::WinSetCustomPageSize(int32_t PageWidth, int32_t PageHeight,
                                          int32_t Orientation) {
  return Run(session_.Errors(), ClearsFirst("WinSetCustomPageSize"),
             [&] { session_.WinSetCustomPageSize(PageWidth, PageHeight, Orientation); });
}
HRESULT TLabelImage::WinDeleteCurrentPage() {
  return Run(session_.Errors(), ClearsFirst("WinDeleteCurrentPage"),
             [&] { session_.WinDeleteCurrentPage(); });
}
HRESULT TLabelImage::WinBeginUpdate() {
  return Run(session_.Errors(), ClearsFirst("WinBeginUpdate"), [&] { session_.WinBeginUpdate(); });
}
HRESULT TLabelImage::WinEndUpdate() {
  return Run(session_.Errors(), ClearsFirst("WinEndUpdate"), [&] { session_.WinEndUpdate(); });
}
HRESULT TLabelImage::WinLoadFromFile(std::u16string_view FileName) {
  return Run(session_.Errors(), ClearsFirst("WinLoadFromFile"),
             [&] { session_.WinLoadFromFile(FileName); });
}
HRESULT TLabelImage::WinSaveToFile(std::u16string_view FileName) {
  return Run(session_.Errors(), ClearsFirst("WinSaveToFile"),
             [&] { session_.WinSaveToFile(FileName); });
}
HRESULT TLabelImage::WinDrawText(int32_t Left, int32_t Top, std::u16string_view Text,
                                 std::u16string_view FontName, int32_t FontSize,
                                 std::u16string_view FontStyle, int32_t FontCharSet) {
  return Run(session_.Errors(), ClearsFirst("WinDrawText"), [&] {
    session_.WinDrawText(PageTextArgs{Left, Top, std::u16string(Text), std::u16string(FontName),
                                      FontSize, std::u16string(FontStyle), FontCharSet});
  });
}
HRESULT TLabelImage::get_WinPageHeight(int32_t* Value) {
  return Get(session_.Errors(), Value, [&] { return session_.WinPageHeight(); });
}
HRESULT TLabelImage::get_WinPageWidth(int32_t* Value) {
  return Get(session_.Errors(), Value, [&] { return session_.WinPageWidth(); });
}
HRESULT TLabelImage::WinSetPageSize(int32_t PaperSize, int32_t Orientation) {
  return Run(session_.Errors(), ClearsFirst("WinSetPageSize"),
             [&] { session_.WinSetPageSize(PaperSize, Orientation); });
}

HRESULT TLabelImage::EZSetupOptions(int32_t Darkness, int32_t LabelGap, int32_t PrintSpeed,
                                    int32_t PrinterType, int32_t ForwardPaper,
                                    int32_t BackupPaper) {
  return Run(session_.Errors(), ClearsFirst("EZSetupOptions"), [&] {
    session_.Thermal().SetupOptions(
        {Darkness, LabelGap, PrintSpeed, PrinterType, ForwardPaper, BackupPaper});
  });
}

#define CORV_INT_PROPERTY(Name, Getter, Setter)                                                   \
  HRESULT TLabelImage::get_##Name(int32_t* Value) {                                               \
    return Get(session_.Errors(), Value, [&] { return session_.Thermal().Getter(); });            \
  }                                                                                               \
  HRESULT TLabelImage::put_##Name(int32_t Value) {                                                \
    return Run(session_.Errors(), ClearsFirst(#Name), [&] { session_.Thermal().Setter(Value); }); \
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
  return Run(session_.Errors(), false, [&] {
    VariantClear(Value);
    *Value = Variant(FromCp1251(session_.Thermal().LogFile())).release();
  });
}

HRESULT TLabelImage::put_LogFile(const VARIANT& Value) {
  return Run(session_.Errors(), false,
             [&] { session_.Thermal().SetLogFile(ToCp1251(VariantToText(Value))); });
}

HRESULT TLabelImage::get_ErrorDescription(VARIANT* Value) {
  if (Value == nullptr) return E_POINTER;
  return Run(session_.Errors(), false, [&] {
    VariantClear(Value);
    *Value = Variant(FromCp1251(session_.Errors().Description)).release();
  });
}

HRESULT TLabelImage::get_ErrorType(int32_t* Value) {
  return Get(session_.Errors(), Value, [&] { return session_.Errors().ErrorType; });
}

HRESULT TLabelImage::ErrorClear() {
  return Run(session_.Errors(), false, [&] { session_.Errors().Clear(); });
}

}  // namespace corvantile
