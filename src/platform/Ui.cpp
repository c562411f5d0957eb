#include "platform/Ui.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

// The library's pictures live in its own resources; a static library registers them by hand.
static void InitResources() {
  Q_INIT_RESOURCE(corvantile);
}

namespace corvantile::ui {
namespace {

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool HeadlessRequested() {
  const char* ui = std::getenv("QUENDRIK_UI");
  if (ui != nullptr && QString::fromUtf8(ui).compare("headless", Qt::CaseInsensitive) == 0)
    return true;
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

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

// Batch hosts often run without a session (cron, CI, services): give Qt the private runtime
// folder it would fall back to anyway, so it does not warn on every start.
void EnsureRuntimeDir() {
  if (EnvSet("XDG_RUNTIME_DIR")) return;
  QByteArray dir = "/tmp/runtime-" + QByteArray::number(getuid());
  if (mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) return;
  struct stat info {};
  if (stat(dir.constData(), &info) == 0 && info.st_uid == getuid() && (info.st_mode & 077) == 0)
    qputenv("XDG_RUNTIME_DIR", dir);
}

}  // namespace

void EnsureApplication() {
  static const bool resources = [] {
    InitResources();
    return true;
  }();
  (void)resources;
  if (QCoreApplication::instance() != nullptr) return;
  EnsureRuntimeDir();
  if (HeadlessRequested()) qputenv("QT_QPA_PLATFORM", "offscreen");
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

}  // namespace corvantile::ui
