// The user-interface service every window of the library goes through. With a display it shows
// real Qt windows. Headless (no display, or QUENDRIK_UI=headless) message boxes go to standard
// error as one line and are answered with their default, and modal windows close at once as if
// cancelled, so a batch host never waits for a person. Tests install a hook that receives every
// modal window before it runs and may drive it; a hooked window runs for real.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace corvantile::ui {

// Creates the application object on first use when the host has none; without a display it
// uses Qt's offscreen platform. Safe to call any number of times.
void EnsureApplication();

bool Headless();

// Receives each modal window (dialog or message box) before it runs.
using ModalHook = std::function<void(QWidget& window)>;
void SetModalHook(ModalHook hook);

struct MessageBoxOptions {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QPixmap iconPixmap;  // used instead of icon when not null
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
};

// Shows a modal message box and returns the button that closed it.
QMessageBox::StandardButton ShowMessage(const MessageBoxOptions& options);

// Processes window events while any non-modal window of the library is shown (wait), or once
// (no wait). Without a display there is nothing to wait for.
void ServiceWindows(bool wait);

// Runs a modal dialog; returns its result code (QDialog::Rejected when closed headless).
int RunModal(QDialog& dialog);

// Runs work on the thread the library's windows live on, the application object's: at once when
// called there (or when there is no application object, and so no window), otherwise when that
// thread next processes events. It never waits for that thread, which may be waiting for the
// caller.
void RunOnWindowThread(std::function<void()> work);

}  // namespace corvantile::ui
