// The label object behind the automation class LabelImage: it owns the label picture, the
// thermal printer, the page printer (only when printers are installed) and the error state, and
// offers every operation of ILabelImage as a method with the interface's argument types.
//
// Every method returns S_OK, also when it recorded an anticipated failure in the error state
// (ErrorType 1 and a description). Any other failure ends the call with a failed HRESULT and
// publishes the failure's message as the thread's error information; it adds nothing to the
// error state.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "adapters/OutputSinks.h"
#include "corvantile/com.h"
#include "windows/WinPrinter.h"
#include "core/graphics/Picture.h"
#include "core/thermal/ThermalPrinter.h"
#include "core/ErrorState.h"
#include "core/thermal/ThermalPrinterTypes.h"

namespace corvantile {

inline constexpr std::string_view kNoPrintersText =
    "в системе не найдены установленные принтеры, методы печати на windows принтер будут "
    "недоступны";

class TLabelImage {
 public:
  // Runs the creation steps; throws when beginning the default label fails.
  TLabelImage();
  ~TLabelImage();
  TLabelImage(const TLabelImage&) = delete;
  TLabelImage& operator=(const TLabelImage&) = delete;

  HRESULT BeginLabel(int32_t Width, int32_t Height);
  HRESULT DrawText(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                   std::u16string_view Text, std::u16string_view FontName, int32_t FontSize,
                   std::u16string_view FontStyle, int32_t FontCharSet, int32_t Rotation,
                   int32_t HAlign, int32_t VAlign, int32_t WordWrap, int32_t WordBreak);
  HRESULT DrawBarcode(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Rotation,
                      int32_t BarCodeType, std::u16string_view BarCodeValue,
                      int32_t StartStopLines, int32_t ShowText, std::u16string_view FontName,
                      int32_t FontSize, std::u16string_view FontStyle, int32_t FontCharSet);
  HRESULT DrawImage(std::u16string_view FileName, int32_t Left, int32_t Top, int32_t Right,
                    int32_t Bottom, int32_t Rotation);
  HRESULT SaveLabelToFile(std::u16string_view FileName);
  HRESULT DrawRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t LineSize);
  HRESULT DrawLine(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t LineSize);
  HRESULT DrawEllipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t LineSize);
  HRESULT PreviewLabel();
  HRESULT EZSetupDialog();
  HRESULT About();
  HRESULT get_Width(int32_t* Value);
  HRESULT get_Height(int32_t* Value);

  HRESULT EZPrintLabel(int32_t CopyCount, const VARIANT& DestinationType,
                       const VARIANT& Destination);
  HRESULT DoForwardPaper(int32_t Value, const VARIANT& DestinationType, const VARIANT& Destination);
  HRESULT DoBackupPaper(int32_t Value, const VARIANT& DestinationType, const VARIANT& Destination);
  HRESULT DoCuttingPaper(const VARIANT& DestinationType, const VARIANT& Destination);
  HRESULT DoFormFeed(const VARIANT& DestinationType, const VARIANT& Destination);

  HRESULT WinPrint();
  HRESULT WinPreview();
  HRESULT WinBeginNewDocument();
  HRESULT WinNewPage();
  HRESULT WinAddCurrentLabel(int32_t Left, int32_t Top);
  HRESULT WinSetCustomPageSize(int32_t PageWidth, int32_t PageHeight, int32_t Orientation);
  HRESULT WinDeleteCurrentPage();
  HRESULT WinBeginUpdate();
  HRESULT WinEndUpdate();
  HRESULT WinLoadFromFile(std::u16string_view FileName);
  HRESULT WinSaveToFile(std::u16string_view FileName);
  HRESULT WinDrawText(int32_t Left, int32_t Top, std::u16string_view Text,
                      std::u16string_view FontName, int32_t FontSize, std::u16string_view FontStyle,
                      int32_t FontCharSet);
  HRESULT get_WinPageHeight(int32_t* Value);
  HRESULT get_WinPageWidth(int32_t* Value);
  HRESULT WinSetPageSize(int32_t PaperSize, int32_t Orientation);

  HRESULT EZSetupOptions(int32_t Darkness, int32_t LabelGap, int32_t PrintSpeed,
                         int32_t PrinterType, int32_t ForwardPaper, int32_t BackupPaper);
  HRESULT get_Darkness(int32_t* Value);
  HRESULT put_Darkness(int32_t Value);
  HRESULT get_LabelGap(int32_t* Value);
  HRESULT put_LabelGap(int32_t Value);
  HRESULT get_PrintSpeed(int32_t* Value);
  HRESULT put_PrintSpeed(int32_t Value);
  HRESULT get_PrinterType(int32_t* Value);
  HRESULT put_PrinterType(int32_t Value);
  HRESULT get_ForwardPaper(int32_t* Value);
  HRESULT put_ForwardPaper(int32_t Value);
  HRESULT get_BackupPaper(int32_t* Value);
  HRESULT put_BackupPaper(int32_t Value);
  HRESULT get_Port(int32_t* Value);
  HRESULT put_Port(int32_t Value);
  HRESULT get_EnableLog(int32_t* Value);
  HRESULT put_EnableLog(int32_t Value);
  HRESULT get_LogFile(VARIANT* Value);
  HRESULT put_LogFile(const VARIANT& Value);

  HRESULT get_ErrorDescription(VARIANT* Value);
  HRESULT get_ErrorType(int32_t* Value);
  HRESULT ErrorClear();

  // For the layers above and for tests: the current picture, settings and error state.
  const Picture& LabelPicture() const { return picture_; }
  const TThermalPrinter& ThermalPrinter() const { return *thermalPrinter_; }
  TThermalPrinter& ThermalPrinter() { return *thermalPrinter_; }
  const TErrorInfo& ErrorInfo() const { return errorInfo_; }
  SystemSinks& Sinks() { return sinks_; }
  bool HasPagePrinter() const { return pagePrinter_ != nullptr; }
  TWinPrinter* PagePrinter() { return pagePrinter_.get(); }

 private:
  void BeginLabelWork(int32_t Width, int32_t Height);
  // Runs a page-printer operation; without a page printer only the clearing step happens.
  template <class Work>
  HRESULT OnPagePrinter(bool clears, Work&& work);

  // Declared first so that they outlive the printers, which hold references to them.
  TErrorInfo errorInfo_;
  SystemSinks sinks_;
  Picture picture_;
  std::unique_ptr<TThermalPrinter> thermalPrinter_;
  std::unique_ptr<TWinPrinter> pagePrinter_;
};

}  // namespace corvantile
