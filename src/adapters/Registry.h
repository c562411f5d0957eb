// The classes root of a file-based registry: INI files through QSettings with the platform's
// key paths ("CLSID\{...}\InprocServer32"). A key's default value is its value "Default".
// As the platform merges the user's classes with the machine's, reading looks at the user's file
// first (QUENDRIK_REGISTRY, else Morvexant/ClassesRoot.ini in the user's configuration folder),
// then at Morvexant/ClassesRoot.ini in each folder of XDG_CONFIG_DIRS (default /etc/xdg); the
// first file holding a value gives it. Key paths are read in any case, as the platform's are.
// Writing changes the user's file only: registering for the whole system points
// QUENDRIK_REGISTRY at SystemFilePath() first.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace corvantile {

class ClassesRoot {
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

  void setDefault(const QString& key, const QString& value);
  void setValue(const QString& key, const QString& name, const QString& value);
  std::optional<QString> defaultValue(const QString& key) const;
  std::optional<QString> value(const QString& key, const QString& name) const;
  // True when the key has a value or subkey in any of the files read.
  bool exists(const QString& key) const;
  // Removes the key with its values and subkeys from the file written.
  void removeKey(const QString& key);
  // Writes the file, creating its folder; a file left without keys is removed. False when it
  // could not be written.
  bool commit();

 private:
  mutable QSettings settings_;  // the file written; reading a group needs its cursor
  std::vector<std::unique_ptr<QSettings>> systemFiles_;  // read only
};

}  // namespace corvantile
