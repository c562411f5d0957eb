// The classes root of a file-based registry: an INI file through QSettings with the platform's
// key paths ("CLSID\{...}\InprocServer32"). A key's default value is its value "Default".
// QUENDRIK_REGISTRY names the file; otherwise it lives in the user's configuration folder.
#pragma once

#include <QSettings>
#include <QString>
#include <optional>

namespace corvantile {

class ClassesRoot {
 public:
  ClassesRoot();
  static QString FilePath();

  void setDefault(const QString& key, const QString& value);
  void setValue(const QString& key, const QString& name, const QString& value);
  std::optional<QString> defaultValue(const QString& key) const;
  std::optional<QString> value(const QString& key, const QString& name) const;
  bool exists(const QString& key) const;
  // Removes the key with its values and subkeys.
  void removeKey(const QString& key);
  // Writes the file; false when it could not be written.
  bool commit();

 private:
  mutable QSettings settings_;  // reading a group needs its cursor
};

}  // namespace corvantile
