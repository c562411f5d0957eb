// The classes root of a file-based registry as the server and the tests use it, in Qt's types:
// the files are read and edited by the rules of ClassesRootFile.h. Writing changes the user's
// file only, and keeps every line it does not set or remove as it was: comments, lines it cannot
// read, keys of others. Registering for the whole system points QUENDRIK_REGISTRY at
// SystemFilePath() first.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/ClassesRootFile.h"

namespace corvantile {

// The readable values of one file by their full key paths ("CLSID/{...}/InprocServer32/Default"),
// as look-ups see them; refused receives why the file is refused (empty when it is not).
std::map<QString, QString> ReadClassesRootFile(const QString& path, QString& refused);

// One change of the file written: a value set, or a key removed with its subkeys.
struct ClassesRootChange {
  QString path;
  std::optional<QString> value;  // nothing: removed
};

// The readable values in a file's bytes by their full key paths; and the bytes after changes, as
// a commit writes them. For tests and the fuzz target; ClassesRoot is the interface.
std::map<QString, QString> ParseClassesRoot(std::string_view bytes);
std::string ChangeClassesRoot(std::string_view bytes,
                              const std::vector<ClassesRootChange>& changes);

class ClassesRoot : private classes_root::Files {
 public:
  ClassesRoot();
  ~ClassesRoot();
  ClassesRoot(const ClassesRoot&) = delete;
  ClassesRoot& operator=(const ClassesRoot&) = delete;

  // The file written: QUENDRIK_REGISTRY, else the user's.
  static QString FilePath();
  // The system-wide file, in the first folder of XDG_CONFIG_DIRS.
  static QString SystemFilePath();
  // The files read, in order, each once.
  static QStringList SearchPath();

  // Why the classes root cannot be used (a file refused, or the file not written), naming the
  // file; empty while it can.
  const QString& error() const { return errorText_; }

  void setDefault(const QString& key, const QString& value);
  void setValue(const QString& key, const QString& name, const QString& value);
  std::optional<QString> defaultValue(const QString& key) const;
  std::optional<QString> value(const QString& key, const QString& name) const;
  // True when the key has a value or subkey in any of the files read.
  bool exists(const QString& key) const;
  // Removes the key with its values and subkeys from the file written.
  void removeKey(const QString& key);
  // Writes the changes into the file as it is now (whole or not at all, under a lock), creating
  // its folder; a file left with nothing but blank lines is removed. False, with error(), when
  // it could not be written or was refused.
  bool commit();

 private:
  void edit(classes_root::Edit edit);

  std::vector<classes_root::Edit> changes_;  // since it was read, for commit to apply again
  QString errorText_;
};

}  // namespace corvantile
