#include "core/Application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cerrno>
#include <cstdlib>

namespace corvantile {
namespace {

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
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

bool HeadlessRequested() {
  const char* ui = std::getenv("QUENDRIK_UI");
  if (ui != nullptr && QString::fromUtf8(ui).compare("headless", Qt::CaseInsensitive) == 0)
    return true;
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

void PrepareApplicationEnvironment() {
  EnsureRuntimeDir();
  if (HeadlessRequested()) qputenv("QT_QPA_PLATFORM", "offscreen");
}

void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  PrepareApplicationEnvironment();
  // Never destroyed, for the reason the windows' application object is not: Qt's own globals
  // may be gone at exit before it.
  static int argc = 1;
  static char name[] = "corvantile";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* const app = new QGuiApplication(argc, argv);
  (void)app;
}

}  // namespace corvantile
