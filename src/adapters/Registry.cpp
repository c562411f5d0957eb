#include "adapters/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvantile {
namespace {

constexpr const char* kFileName = "Morvexant/ClassesRoot.ini";

// A key path as the settings spell their keys: one slash between names and none at either end,
// as they read a path with doubled separators or one at an end; a spelling in another case must
// find the key alike.
QString Path(const QString& key) {
  return QString(key).replace('\\', '/').split('/', Qt::SkipEmptyParts).join('/');
}
QString ValuePath(const QString& key, const QString& name) {
  return Path(key) + '/' + name;
}

// The system configuration folders as the base directory rules give them: absolute entries of
// XDG_CONFIG_DIRS in order, /etc/xdg when there are none.
QStringList ConfigDirs() {
  QStringList dirs;
  for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(':', Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(dir)) dirs << QDir::cleanPath(dir);
  if (dirs.isEmpty()) dirs << "/etc/xdg";
  return dirs;
}

QString Normal(const QString& file) {
  return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

// A value of one file. Key paths name a key in any case, as the platform's registry does: the
// spelling asked for first, else the least spelling (by code unit) equal to it ignoring case.
// The file's keys are listed first: without that, the first lookup in a file damaged by a NUL
// byte can miss the spelling asked for, which every later lookup finds.
QVariant Lookup(QSettings& file, const QString& path) {
  const QStringList keys = file.allKeys();
  QString found;
  for (const QString& key : keys) {
    if (key == path) return file.value(key);
    if (key.compare(path, Qt::CaseInsensitive) == 0 && (found.isNull() || key < found)) found = key;
  }
  return found.isNull() ? QVariant() : file.value(found);
}

QStringList SystemFiles() {
  QStringList files;
  for (const QString& dir : ConfigDirs())
    files << QDir(dir).filePath(kFileName);
  return files;
}

}  // namespace

QString ClassesRoot::FilePath() {
  QString configured = qEnvironmentVariable("QUENDRIK_REGISTRY");
  if (!configured.isEmpty()) return configured;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(kFileName);
}

QString ClassesRoot::SystemFilePath() {
  return SystemFiles().front();
}

QStringList ClassesRoot::SearchPath() {
  const QString user = FilePath();
  QStringList files{user}, seen{Normal(user)};
  for (const QString& file : SystemFiles()) {
    if (seen.contains(file)) continue;
    files << file;
    seen << file;
  }
  return files;
}

ClassesRoot::ClassesRoot() : settings_(FilePath(), QSettings::IniFormat) {
  const QStringList files = SearchPath();
  for (qsizetype i = 1; i < files.size(); ++i)
    systemFiles_.push_back(std::make_unique<QSettings>(files[i], QSettings::IniFormat));
}

ClassesRoot::~ClassesRoot() = default;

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
  const QString path = ValuePath(key, name);
  QVariant v = Lookup(settings_, path);
  for (size_t i = 0; !v.isValid() && i < systemFiles_.size(); ++i)
    v = Lookup(*systemFiles_[i], path);
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

bool ClassesRoot::exists(const QString& key) const {
  // In any case, as values are read: some key of the file lies below it.
  auto holds = [&key](QSettings& file) {
    file.beginGroup(Path(key));
    const QString group = file.group();  // the path as the file spells its keys
    file.endGroup();
    const QStringList keys = file.allKeys();
    if (group.isEmpty()) return !keys.isEmpty();
    for (const QString& k : keys)
      if (k.size() > group.size() && k[group.size()] == '/' &&
          k.startsWith(group, Qt::CaseInsensitive))
        return true;
    return false;
  };
  if (holds(settings_)) return true;
  for (const auto& file : systemFiles_)
    if (holds(*file)) return true;
  return false;
}

void ClassesRoot::removeKey(const QString& key) {
  settings_.remove(Path(key));
}

bool ClassesRoot::commit() {
  const QString file = settings_.fileName();
  const QString folder = QFileInfo(file).absolutePath();
  const bool systemWide = SystemFiles().contains(Normal(file));
  const bool hadFile = QFile::exists(file);
  const bool hadFolder = QDir(folder).exists();
  settings_.sync();
  if (settings_.status() != QSettings::NoError) return false;
  if (settings_.allKeys().isEmpty()) {
    // Nothing registered: no empty file (nor an empty folder) stays behind, so that removing the
    // package leaves nothing of it.
    if (QFile::exists(file) && !QFile::remove(file)) return false;
    if (Normal(file).endsWith(QString("/") + kFileName)) QDir().rmdir(folder);  // ours, if empty
    return true;
  }
  // Everyone reads the system-wide file, whatever the umask of the one who wrote it.
  constexpr auto kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                             QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
  constexpr auto kSearchable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
  if (systemWide && !hadFolder) QFile::setPermissions(folder, kReadable | kSearchable);
  if (systemWide && !hadFile) QFile::setPermissions(file, kReadable);
  return true;
}

}  // namespace corvantile
