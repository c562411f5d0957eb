#include "platform/Registry.h"

#include <QDir>
#include <QStandardPaths>

namespace corvantile {
namespace {

QString Path(const QString& key) {
  return QString(key).replace('\\', '/');
}
QString ValuePath(const QString& key, const QString& name) {
  return Path(key) + '/' + name;
}

}  // namespace

QString ClassesRoot::FilePath() {
  QString configured = qEnvironmentVariable("QUENDRIK_REGISTRY");
  if (!configured.isEmpty()) return configured;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath("Morvexant/ClassesRoot.ini");
}

ClassesRoot::ClassesRoot() : settings_(FilePath(), QSettings::IniFormat) {}

void ClassesRoot::setDefault(const QString& key, const QString& value) {
  settings_.setValue(ValuePath(key, "Default"), value);
}

void ClassesRoot::setValue(const QString& key, const QString& name, const QString& value) {
  settings_.setValue(ValuePath(key, name), value);
}

std::optional<QString> ClassesRoot::defaultValue(const QString& key) const {
  return value(key, "Default");
}

std::optional<QString> ClassesRoot::value(const QString& key, const QString& name) const {
  QVariant v = settings_.value(ValuePath(key, name));
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

bool ClassesRoot::exists(const QString& key) const {
  settings_.beginGroup(Path(key));
  bool any = !settings_.allKeys().isEmpty();
  settings_.endGroup();
  return any;
}

void ClassesRoot::removeKey(const QString& key) {
  settings_.remove(Path(key));
}

bool ClassesRoot::commit() {
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

}  // namespace corvantile
