#include "adapters/Registry.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace corvantile {
namespace {

constexpr const char* kFileName = "Morvexant/ClassesRoot.ini";
constexpr auto kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                           QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
constexpr auto kSearchable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text);
}

std::string ToLocal(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

// The code units as they are: QString::fromStdU16String would drop a byte-order mark at the start.
QString ToQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QString Normal(const QString& file) {
  return FromLocal(classes_root::NormalPath(ToLocal(file)));
}

QStringList SystemFiles() {
  QStringList files;
  for (const std::string& file : classes_root::SystemFiles())
    files << FromLocal(file);
  return files;
}

QString Reason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

std::map<QString, QString> ToQt(const classes_root::Values& values) {
  std::map<QString, QString> out;
  for (const auto& [path, value] : values)
    out.emplace(ToQString(path), ToQString(value));
  return out;
}

std::vector<classes_root::Edit> Edits(const std::vector<ClassesRootChange>& changes) {
  std::vector<classes_root::Edit> edits;
  for (const ClassesRootChange& change : changes) {
    classes_root::Edit edit{change.path.toStdU16String(), std::nullopt};
    if (change.value) edit.value = change.value->toStdU16String();
    edits.push_back(std::move(edit));
  }
  return edits;
}

}  // namespace

std::map<QString, QString> ParseClassesRoot(std::string_view bytes) {
  return ToQt(classes_root::ValuesOf(classes_root::Lines(bytes)));
}

std::string ChangeClassesRoot(std::string_view bytes,
                              const std::vector<ClassesRootChange>& changes) {
  std::vector<std::string> raw = classes_root::Lines(bytes);
  classes_root::Apply(raw, Edits(changes));
  return classes_root::Text(raw);
}

std::map<QString, QString> ReadClassesRootFile(const QString& path, QString& refused) {
  classes_root::LoadedFile file = classes_root::Load(ToLocal(path));
  refused = FromLocal(file.refused);
  return ToQt(classes_root::ValuesOf(file.lines));
}

QString ClassesRoot::FilePath() {
  return FromLocal(classes_root::UserFile());
}

QString ClassesRoot::SystemFilePath() {
  return SystemFiles().front();
}

QStringList ClassesRoot::SearchPath() {
  QStringList files;
  for (const std::string& file : classes_root::SearchPath())
    files << FromLocal(file);
  return files;
}

ClassesRoot::ClassesRoot() : errorText_(FromLocal(Files::error())) {}

ClassesRoot::~ClassesRoot() = default;

void ClassesRoot::edit(classes_root::Edit edit) {
  changes_.push_back(std::move(edit));
  classes_root::Apply(userLines_, {changes_.back()});
  if (!files_.empty()) files_.front() = classes_root::ValuesOf(userLines_);
}

void ClassesRoot::setDefault(const QString& key, const QString& value) {
  setValue(key, "Default", value);
}

void ClassesRoot::setValue(const QString& key, const QString& name, const QString& value) {
  edit({classes_root::KeyPath((key + u'/' + name).toStdU16String()), value.toStdU16String()});
}

std::optional<QString> ClassesRoot::defaultValue(const QString& key) const {
  return value(key, "Default");
}

std::optional<QString> ClassesRoot::value(const QString& key, const QString& name) const {
  if (!errorText_.isEmpty()) return std::nullopt;
  const auto found = Files::value(key.toStdU16String(), name.toStdU16String());
  if (!found) return std::nullopt;
  return ToQString(*found);
}

bool ClassesRoot::exists(const QString& key) const {
  return errorText_.isEmpty() && Files::exists(key.toStdU16String());
}

void ClassesRoot::removeKey(const QString& key) {
  edit({classes_root::KeyPath(key.toStdU16String()), std::nullopt});
}

bool ClassesRoot::commit() {
  if (!errorText_.isEmpty()) return false;
  const QString file = FilePath();
  const QString folder = QFileInfo(file).absolutePath();
  const bool systemWide = SystemFiles().contains(Normal(file));
  const bool ours = Normal(file).endsWith(QString("/") + kFileName);
  auto fail = [this, &file](const QString& reason) {
    errorText_ = "cannot write the classes root " + file + ": " + reason;
    return false;
  };
  const bool sets =
      std::any_of(changes_.begin(), changes_.end(),
                  [](const classes_root::Edit& change) { return change.value.has_value(); });
  if (!sets && !QFileInfo::exists(file)) {
    changes_.clear();
    return true;  // nothing to remove anything from
  }
  const bool hadFolder = QDir(folder).exists();
  std::error_code made;
  std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), made);
  if (made) return fail(QString::fromLocal8Bit(made.message()));
  bool removed = false;
  {
    // Two writers must not lose each other's changes: under a lock beside it, the file is read
    // again and the changes made here are applied to what it holds now.
    QLockFile lock(file + ".lock");
    if (!lock.tryLock(10000)) return fail("another registration holds " + lock.fileName());
    classes_root::LoadedFile current = classes_root::Load(ToLocal(file));
    if (!current.refused.empty()) {
      errorText_ = FromLocal(current.refused);
      return false;
    }
    const bool hadFile = QFileInfo::exists(file);
    classes_root::Apply(current.lines, changes_);
    changes_.clear();
    userLines_ = std::move(current.lines);
    files_.front() = classes_root::ValuesOf(userLines_);
    if (userLines_.empty()) {
      // Nothing registered: no empty file (nor an empty folder) stays behind, so that removing
      // the package leaves nothing of it.
      if (hadFile && unlink(QFile::encodeName(file).constData()) != 0) return fail(Reason(errno));
      removed = true;
    } else {
      const std::string text = classes_root::Text(userLines_);
      // Whole or not at all: a temporary file beside it, renamed over it once written.
      QSaveFile out(file);
      if (!out.open(QIODevice::WriteOnly)) return fail(out.errorString());
      if (out.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()))
        return fail(out.errorString());
      if (!out.commit()) return fail(out.errorString());
      // Everyone reads the system-wide file, whatever the umask of the one who wrote it.
      if (systemWide && !hadFile) QFile::setPermissions(file, kReadable);
    }
  }
  if (removed && ours) QDir().rmdir(folder);  // if empty
  if (systemWide && !hadFolder && QDir(folder).exists())
    QFile::setPermissions(folder, kReadable | kSearchable);
  return true;
}

}  // namespace corvantile
