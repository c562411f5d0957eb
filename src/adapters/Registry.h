// The classes root of a file-based registry: INI files with the platform's key paths
// ("CLSID\{...}\InprocServer32"), in the layout QSettings gives them. A key's default value is
// its value "Default".
//
// As the platform merges the user's classes with the machine's, reading looks at the user's file
// first (QUENDRIK_REGISTRY, else Morvexant/ClassesRoot.ini in the user's configuration folder),
// then at Morvexant/ClassesRoot.ini in each folder of XDG_CONFIG_DIRS (default /etc/xdg); the
// first file holding a value gives it. Key paths are read in any case of their ASCII letters, as
// the platform's are.
//
// Every client reads the files by the rules below; the Python module has the same reader, and
// both pass the cases of tests/data/classes_root_cases.json.
//   - Lines end at LF; a CR before it is dropped. A UTF-8 byte-order mark starts the file at
//     most. Blanks are spaces and tabs.
//   - A line that is blank, begins with ';' or '#', is not UTF-8, or has no '=' (or nothing
//     before it) holds nothing.
//   - "[name]" begins a section ("[General]" in any case: the root; "[%General]": General).
//     A line beginning with '[' that is not a whole header hides the keys after it up to the next
//     header, so that they are never taken for keys of the section before.
//   - "key = value": the key is a path relative to the section, '\' or '/' separating its parts,
//     %XX and %UXXXX standing for a character. The value is text with "quoted" parts and
//     backslash escapes (\a \b \f \n \r \t \v, \x and 1 to 4 hex digits, 1 to 3 octal digits,
//     any other character for itself); "@@" at its start is one '@'. A value that is a list (a
//     ',' outside quotes), a typed value (another '@' at its start), an unfinished escape or an
//     open quote is no value: the look-up goes on as if the line were not there.
//   - Of a key written twice the last counts; of several spellings of a key, the one asked for,
//     else the least (by UTF-16 code unit).
//   - A file that does not exist holds nothing. One that exists and is not a regular file (a
//     FIFO, a folder), cannot be read, or is larger than 4 MiB is refused with its name, and so is
//     every look-up.
// Writing changes the user's file only, and keeps every line it does not set or remove as it
// was: comments, lines it cannot read, keys of others. Registering for the whole system points
// QUENDRIK_REGISTRY at SystemFilePath() first.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // Why the classes root cannot be used (a file refused, or the file not written), naming the
  // file; empty while it can.
  const QString& error() const { return error_; }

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
  std::vector<std::string> lines_;                 // of the file written, as read or changed
  std::vector<ClassesRootChange> changes_;         // since it was read, for commit to apply again
  std::vector<std::map<QString, QString>> files_;  // the values of each file read, in order
  QString error_;
};

}  // namespace corvantile
