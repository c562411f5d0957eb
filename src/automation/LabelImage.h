// The label object behind the automation class LabelImage: it owns the label picture, the
// thermal printer, the page composer and its windows (only when printers are installed) and the
// error state, and offers every operation of ILabelImage and ILabelImage2 as a method with the
// interface's argument types.
//
// Every method returns S_OK, also when it recorded an anticipated failure in the error state
// (ErrorType 1 and a description). Any other failure ends the call with a failed HRESULT and
// publishes the failure's message as the thread's error information; it adds nothing to the
// error state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "adapters/OutputSinks.h"
#include "core/ErrorState.h"
#include "core/graphics/Picture.h"
#include "core/pages/PageComposer.h"
#include "core/thermal/ThermalPrinter.h"
#include "core/thermal/ThermalPrinterTypes.h"
#include "corvantile/com.h"
#include "windows/WinPrinter.h"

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

  // For the layers above and for tests: the current picture, settings and error state.
  const Picture& LabelPicture() const { return picture_; }
  const TThermalPrinter& ThermalPrinter() const { return *thermalPrinter_; }
  TThermalPrinter& ThermalPrinter() { return *thermalPrinter_; }
  const TErrorInfo& ErrorInfo() const { return errorInfo_; }
  SystemSinks& Sinks() { return sinks_; }
  bool HasPagePrinter() const { return composer_ != nullptr; }
  // The page composer and its windows, both there only with a page printer.
  PageComposer* Composer() { return composer_.get(); }
  TWinPrinter* PagePrinter() { return pagePrinter_.get(); }
  // Whether the object holds a window (the page preview), which must end on its own thread.
  bool OwnsWindows() const { return pagePrinter_ != nullptr && pagePrinter_->HasWindows(); }

  // The operations of both interfaces, one for each row of the member table, declared from it by
  // corvantile_make_interface: strings as views, variants by reference. LabelImage.cpp defines
  // them.
#include "automation/LabelImageMembers.inc"

 private:
  void BeginLabelWork(int32_t Width, int32_t Height);
  // Creates the page composer and its windows when the scheduler lists an installed printer.
  // The scheduler's answer decides for the object's life; while it has not answered (stopped,
  // unreachable), each use of page printing asks again, so that page printing comes once it
  // answers.
  void FindPagePrinter();
  TWinPrinter* PagePrinterInUse();
  PageComposer* ComposerInUse();
  // Run an operation of the page composer's windows, or of the composer; without a page
  // printer only the clearing step happens.
  template <class Work>
  HRESULT OnPagePrinter(bool clears, Work&& work);
  template <class Work>
  HRESULT OnComposer(bool clears, Work&& work);
  // Runs a barcode member's drawing, which returns the reason of a refusal (empty when it drew),
  // and keeps the reason, or a failure's message, for LastBarcodeError. A failure is recorded;
  // a refusal only when recordsRefusal.
  template <class Draw>
  void DrawSymbol(bool recordsRefusal, Draw&& draw);

  // Declared first so that they outlive the printers, which hold references to them.
  TErrorInfo errorInfo_;
  SystemSinks sinks_;
  Picture picture_;
  std::unique_ptr<TThermalPrinter> thermalPrinter_;
  std::unique_ptr<PageComposer> composer_;
  std::unique_ptr<TWinPrinter> pagePrinter_;  // the composer's windows
  bool printersListed_ = false;               // the scheduler answered with its list of printers
  std::u16string lastBarcodeError_;
};

}  // namespace corvantile
