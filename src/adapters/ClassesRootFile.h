// The files of the classes root, read and edited without Qt: the client helper reads them with
// this alone, and ClassesRoot (Registry.h) writes them through it.
//
// INI files with the platform's key paths ("CLSID\{...}\InprocServer32"), in the layout QSettings
// gives them. A key's default value is its value "Default".
//
// As the platform merges the user's classes with the machine's, reading looks at the user's file
// first (QUENDRIK_REGISTRY, else Morvexant/ClassesRoot.ini in the user's configuration folder:
// XDG_CONFIG_HOME when it is absolute, else ~/.config), then at Morvexant/ClassesRoot.ini in each
// folder of XDG_CONFIG_DIRS (default /etc/xdg); the first file holding a value gives it. Key paths
// are read in any case of their ASCII letters, as the platform's are.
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
// Editing keeps every line it does not set or remove as it was: comments, lines it cannot read,
// keys of others.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvantile::classes_root {

// The readable values of one file by their full key paths ("CLSID/{...}/InprocServer32/Default").
using Values = std::map<std::u16string, std::u16string>;

// One edit of a file: a value set, or a key removed with its subkeys; the path as KeyPath gives.
struct Edit {
  std::u16string path;
  std::optional<std::u16string> value;  // nothing: removed
};

// The file written: QUENDRIK_REGISTRY, else the user's.
std::string UserFile();
// The file in each system configuration folder, in order; the first is the system-wide file.
std::vector<std::string> SystemFiles();
// The files read, in order, each once.
std::vector<std::string> SearchPath();
// A file's name made absolute, without "." and ".." parts or repeated slashes.
std::string NormalPath(const std::string& file);

// A key written with '\' or '/' between its parts (and %XX escapes), as a path.
std::u16string KeyPath(std::u16string_view text);
// True when two paths are equal but for the case of ASCII letters.
bool SameKey(std::u16string_view a, std::u16string_view b);
// True when path is the key or one of its subkeys.
bool IsUnder(std::u16string_view path, std::u16string_view key);
// A file's value for a path: the spelling asked for, else the least that is the same key.
const std::u16string* Lookup(const Values& values, const std::u16string& path);

// A file's lines (without their LF) and what they hold.
std::vector<std::string> Lines(std::string_view bytes);
Values ValuesOf(const std::vector<std::string>& lines);
// The lines after the edits, without blank lines at the end; and as the bytes of a file.
void Apply(std::vector<std::string>& lines, const std::vector<Edit>& edits);
std::string Text(const std::vector<std::string>& lines);

struct LoadedFile {
  std::vector<std::string> lines;  // none for a file that does not exist
  std::string refused;             // why the file is refused, naming it; empty when it is not
};
LoadedFile Load(const std::string& path);

// The files of the search path as read, the user's first.
class Files {
 public:
  Files();

  // Why the classes root cannot be used (a file refused, naming it); empty while it can.
  const std::string& error() const { return error_; }
  std::optional<std::u16string> value(std::u16string_view key, std::u16string_view name) const;
  // True when the key has a value or subkey in any of the files.
  bool exists(std::u16string_view key) const;

 protected:
  std::vector<std::string> userLines_;  // of the user's file, the one written
  std::vector<Values> files_;           // the values of each file read, in order
  std::string error_;
};

}  // namespace corvantile::classes_root
