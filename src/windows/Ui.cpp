#include "windows/Ui.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/Application.h"

// The library's pictures live in its own resources; a static library registers them by hand.
static void InitResources() {
  Q_INIT_RESOURCE(corvantile);
}

namespace corvantile::ui {
namespace {

ModalHook& Hook() {
  static ModalHook hook;
  return hook;
}

// A hooked window that the hook forgets to close must not hang a test run forever.
constexpr int kHookedWindowLimitMs = 30000;

int ExecHooked(QDialog& dialog) {
  Hook()(dialog);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.reject(); });
  guard.start(kHookedWindowLimitMs);
  return dialog.exec();
}

}  // namespace

void EnsureApplication() {
  static const bool resources = [] {
    InitResources();
    return true;
  }();
  (void)resources;
  if (QCoreApplication::instance() != nullptr) return;
  PrepareApplicationEnvironment();
  // The application object lives as long as the process and is deliberately never destroyed:
  // at exit Qt's own globals (input devices, fonts) may already be gone, and tearing the
  // application down after them crashes the host on its way out.
  static int argc = 1;
  static char name[] = "corvantile";
  static char* argv[] = {name, nullptr};
  static QApplication* const app = new QApplication(argc, argv);
  (void)app;
}

bool Headless() {
  EnsureApplication();
  if (HeadlessRequested()) return true;
  QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal";
}

void SetModalHook(ModalHook hook) {
  Hook() = std::move(hook);
}

QMessageBox::StandardButton ShowMessage(const MessageBoxOptions& options) {
  EnsureApplication();
  QMessageBox box(options.icon, options.caption, options.text, options.buttons);
  if (!options.iconPixmap.isNull()) box.setIconPixmap(options.iconPixmap);
  box.setDefaultButton(options.defaultButton);
  if (Hook()) {
    QDialog& dialog = box;
    ExecHooked(dialog);
    auto* clicked = box.clickedButton();
    return clicked != nullptr ? box.standardButton(clicked) : options.defaultButton;
  }
  if (Headless()) {
    std::fprintf(stderr, "%s: %s\n", options.caption.toUtf8().constData(),
                 QString(options.text).replace('\n', ' ').replace('\r', ' ').toUtf8().constData());
    return options.defaultButton;
  }
  box.exec();
  auto* clicked = box.clickedButton();
  return clicked != nullptr ? box.standardButton(clicked) : options.defaultButton;
}

void ServiceWindows(bool wait) {
  if (QCoreApplication::instance() == nullptr) return;
  auto anyShown = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->isModal()) return true;
    return false;
  };
  QApplication::processEvents();
  if (!wait || Headless()) return;
  while (anyShown())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

int RunModal(QDialog& dialog) {
  EnsureApplication();
  if (Hook()) return ExecHooked(dialog);
  if (Headless()) {
    std::fprintf(stderr, "%s: closed at once, there is no display\n",
                 dialog.windowTitle().trimmed().toUtf8().constData());
    return QDialog::Rejected;
  }
  return dialog.exec();
}

void RunOnWindowThread(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace corvantile::ui
