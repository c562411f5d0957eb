// The label object behind the automation class LabelImage: the COM face of a label session. It
// makes the session with the system's sinks, message boxes, printer list and page printer, and
// offers every operation of the interfaces as a method with the interface's
// argument types, which it converts for the session.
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
#include "core/session/LabelSession.h"
#include "core/thermal/ThermalPrinter.h"
#include "corvantile/com.h"
#include "windows/WinPrinter.h"

namespace corvantile {

class WinPages;

// Asks the user through the windows room's message box.
class MessageBoxNotices final : public SessionNotices {
 public:
  void UnknownHorizontalAlignment(int32_t code) override;
};

class TLabelImage {
 public:
  // Runs the creation steps; throws when beginning the default label fails.
  TLabelImage();
  ~TLabelImage();
  TLabelImage(const TLabelImage&) = delete;
  TLabelImage& operator=(const TLabelImage&) = delete;

  // For the layers above and for tests: the current picture, settings and error state.
  const Picture& LabelPicture() const { return session_.LabelPicture(); }
  const TThermalPrinter& ThermalPrinter() const { return session_.Thermal(); }
  TThermalPrinter& ThermalPrinter() { return session_.Thermal(); }
  const TErrorInfo& ErrorInfo() const { return session_.Errors(); }
  SystemSinks& Sinks() { return sinks_; }
  LabelSession& Session() { return session_; }
  bool HasPagePrinter() const { return session_.Pages() != nullptr; }
  // The session's page composer and its windows, both there only with a page printer.
  PageComposer* Composer();
  TWinPrinter* PagePrinter();
  // Whether the object holds a window (the page preview), which must end on its own thread.
  bool OwnsWindows() const { return session_.OwnsWindows(); }

  // The operations of both interfaces, one for each row of the member table, declared from it by
  // corvantile_make_interface: strings as views, variants by reference. LabelImage.cpp defines
  // them.
#include "automation/LabelImageMembers.inc"

 private:
  // Ensures the application object, then names the system's services.
  SessionServices Services();

  // Declared first so that they outlive the session, which holds references to them.
  SystemSinks sinks_;
  MessageBoxNotices notices_;
  WinPages* pages_ = nullptr;  // the session's page composer, once made
  LabelSession session_;
};

}  // namespace corvantile
