#include "adapters/ClassesRootFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/Codec.h"

namespace corvantile::classes_root {
namespace {

constexpr std::string_view kFileName = "Morvexant/ClassesRoot.ini";
constexpr off_t kLargestFile = off_t{4} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Without "." and ".." parts or repeated slashes, and without a slash at the end.
std::string CleanPath(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  size_t ups = 0;  // ".." parts a relative path keeps at its start
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (!parts.empty()) {
      parts.pop_back();
    } else if (!absolute) {
      ++ups;
    }
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < ups; ++i)
    out += out.empty() || out == "/" ? ".." : "/..";
  for (std::string_view part : parts) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  return out.empty() ? "." : out;
}

std::string Join(const std::string& dir, std::string_view name) {
  return dir.ends_with('/') ? dir + std::string(name) : dir + "/" + std::string(name);
}

// The system configuration folders as the base directory rules give them: absolute entries of
// XDG_CONFIG_DIRS in order, /etc/xdg when there are none.
std::vector<std::string> ConfigDirs() {
  std::vector<std::string> dirs;
  const std::string list = Environment("XDG_CONFIG_DIRS");
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string_view dir = std::string_view(list).substr(start, end - start);
    if (dir.starts_with('/')) dirs.push_back(CleanPath(dir));
    start = end + 1;
  }
  if (dirs.empty()) dirs.emplace_back("/etc/xdg");
  return dirs;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Well-formed UTF-8 as the Unicode Standard's table of well-formed byte sequences (3-7) gives it.
bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    unsigned char low = 0x80, high = 0xBF;  // of the second byte
    if (c < 0x80) {
      more = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i - 1 < more) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF)) return false;
    }
    i += more + 1;
  }
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The value of count hex digits at text[at], or -1.
int Hex(std::u16string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

std::u16string SectionPath(std::u16string_view name) {
  if (SameKey(name, u"general")) return {};
  if (SameKey(name, u"%general")) return u"General";
  return KeyPath(name);
}

// A value as written (blanks around it already gone); nothing when it is no string.
std::optional<std::u16string> Value(std::u16string_view raw) {
  static constexpr std::pair<char16_t, char16_t> kEscapes[] = {
      {u'a', u'\a'}, {u'b', u'\b'}, {u'f', u'\f'}, {u'n', u'\n'},
      {u'r', u'\r'}, {u't', u'\t'}, {u'v', u'\v'}};
  std::u16string out;
  bool quoted = false;
  for (size_t i = 0; i < raw.size();) {
    const char16_t c = raw[i++];
    if (c == u'"') {
      quoted = !quoted;
    } else if (c == u',' && !quoted) {
      return std::nullopt;  // a list
    } else if (c != u'\\') {
      out += c;
    } else if (i == raw.size()) {
      return std::nullopt;  // an escape of nothing
    } else if (const char16_t e = raw[i++]; e == u'x') {
      int code = 0;
      size_t digits = 0;
      for (; digits < 4 && i < raw.size() && HexDigit(raw[i]) >= 0; ++digits)
        code = code * 16 + HexDigit(raw[i++]);
      if (digits == 0) return std::nullopt;
      out += static_cast<char16_t>(code);
    } else if (e >= u'0' && e <= u'7') {
      int code = e - u'0';
      for (int digits = 1; digits < 3 && i < raw.size() && raw[i] >= u'0' && raw[i] <= u'7';
           ++digits)
        code = code * 8 + (raw[i++] - u'0');
      out += static_cast<char16_t>(code);
    } else {
      char16_t plain = e;
      for (const auto& [letter, control] : kEscapes)
        if (e == letter) plain = control;
      out += plain;
    }
  }
  if (quoted) return std::nullopt;
  if (out.starts_with(u"@@")) return out.substr(1);
  if (out.starts_with(u'@')) return std::nullopt;  // a typed value
  return out;
}

// What one line of a file holds, in the light of the lines before it.
struct Line {
  enum class Kind { Nothing, Section, BadSection, Entry } kind = Kind::Nothing;
  std::u16string path;                  // of a section, or the full path of an entry's key
  std::optional<std::u16string> value;  // of an entry, when readable
  ptrdiff_t header = -1;                // the section header the line is under, -1 for none
};

std::vector<Line> Parse(const std::vector<std::string>& raw) {
  std::vector<Line> lines(raw.size());
  std::u16string section;
  bool hidden = false;
  ptrdiff_t header = -1;
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string_view text = raw[i];
    if (i == 0 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (text.ends_with('\r')) text.remove_suffix(1);
    Line& line = lines[i];
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.starts_with('[')) {
      header = static_cast<ptrdiff_t>(i);
      hidden = !(trimmed.size() >= 2 && trimmed.ends_with(']') && IsUtf8(trimmed));
      line.kind = hidden ? Line::Kind::BadSection : Line::Kind::Section;
      if (!hidden) {
        // Checked UTF-8, decoded as it is: a byte-order mark inside stays a character.
        section = SectionPath(Trimmed(Utf8ToUtf16(trimmed.substr(1, trimmed.size() - 2))));
        line.path = section;
      }
    }
    line.header = header;
    if (line.kind != Line::Kind::Nothing || hidden || trimmed.empty() || trimmed[0] == ';' ||
        trimmed[0] == '#' || !IsUtf8(text))
      continue;
    const std::u16string s = Utf8ToUtf16(text);
    const size_t equals = s.find(u'=');
    if (equals == std::u16string::npos) continue;
    const std::u16string key = KeyPath(Trimmed(std::u16string_view(s).substr(0, equals)));
    if (key.empty()) continue;
    line.kind = Line::Kind::Entry;
    line.path = section.empty() ? key : section + u'/' + key;
    line.value = Value(Trimmed(std::u16string_view(s).substr(equals + 1)));
  }
  return lines;
}

// Closes a file descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string Reason(int error) {
  return std::strerror(error);
}

std::string Hex(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A key (or section) path as QSettings writes it: parts separated by '\', characters other than
// ASCII letters, digits, '_', '-' and '.' as %XX or %UXXXX.
std::string EscapedKey(std::u16string_view path) {
  std::string out;
  for (const char16_t c : path) {
    if (c == u'/') {
      out += '\\';
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-' || c == u'.') {
      out += static_cast<char>(c);
    } else {
      out += Hex(c <= 0xFF ? "%%%02X" : "%%U%04X", c);
    }
  }
  return out;
}

bool IsSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// A value as text the reader gives back unchanged: plain when it can be, else quoted, with
// control characters as \x and four digits (a digit after them is then no part of the escape).
std::string EscapedValue(const std::u16string& value) {
  const std::u16string text = value.starts_with(u'@') ? u'@' + value : value;
  // Surrogates too: UTF-8 cannot carry one that stands alone.
  auto escaped = [](char16_t c) { return c < 0x20 || c == 0x7F || IsSurrogate(c); };
  bool plain = text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back()));
  for (const char16_t c : text)
    if (escaped(c) || c == u'"' || c == u'\\' || c == u',') plain = false;
  if (plain) return Utf16ToUtf8(text);
  std::u16string quoted = u"\"";
  for (const char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      quoted += u'\\';
      quoted += c;
    } else if (escaped(c)) {
      quoted += Utf8ToUtf16(Hex("\\x%04X", c));
    } else {
      quoted += c;
    }
  }
  return Utf16ToUtf8(quoted + u'"');
}

bool IsBlankLine(const std::string& line) {
  std::string_view text = line;
  if (text.ends_with('\r')) text.remove_suffix(1);
  return Trimmed(text).empty();
}

// Sets the value of a key path: in the line that holds it (the first spelling, the others go),
// else after the last key of the last section of its first part, else in a new section.
void Set(std::vector<std::string>& raw, const std::u16string& path, const std::u16string& value) {
  const std::vector<Line> lines = Parse(raw);
  std::vector<size_t> matches;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Kind::Entry && SameKey(lines[i].path, path)) matches.push_back(i);
  if (!matches.empty()) {
    std::string& line = raw[matches.front()];
    const bool cr = line.ends_with('\r');
    line = line.substr(0, line.find('=') + 1) + EscapedValue(value) + (cr ? "\r" : "");
    for (size_t k = matches.size(); k-- > 1;)
      raw.erase(raw.begin() + static_cast<ptrdiff_t>(matches[k]));
    return;
  }
  const size_t slash = path.find(u'/');
  const std::u16string_view whole = path;
  const std::u16string_view section =
      slash == std::u16string::npos ? std::u16string_view() : whole.substr(0, slash);
  const std::string entry =
      EscapedKey(slash == std::u16string::npos ? whole : whole.substr(slash + 1)) + "=" +
      EscapedValue(value);
  ptrdiff_t header = -1;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Kind::Section && SameKey(lines[i].path, section))
      header = static_cast<ptrdiff_t>(i);
  if (header >= 0) {
    size_t at = static_cast<size_t>(header) + 1;
    for (size_t i = at; i < lines.size() && lines[i].header == header; ++i)
      if (lines[i].kind == Line::Kind::Entry) at = i + 1;
    const bool cr = raw[static_cast<size_t>(header)].ends_with('\r');
    raw.insert(raw.begin() + static_cast<ptrdiff_t>(at), entry + (cr ? "\r" : ""));
    return;
  }
  if (!raw.empty() && !IsBlankLine(raw.back())) raw.emplace_back();
  raw.push_back("[" +
                (section.empty()                ? std::string("General")
                 : SameKey(section, u"general") ? "%" + EscapedKey(section)
                                                : EscapedKey(section)) +
                "]");
  raw.push_back(entry);
}

// Removes a key path with its subkeys; a section left with nothing but blank lines goes too.
void Remove(std::vector<std::string>& raw, const std::u16string& path) {
  const std::vector<Line> lines = Parse(raw);
  std::vector<bool> drop(lines.size(), false);
  std::vector<ptrdiff_t> headers;  // of the sections keys went from
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Line::Kind::Entry || !IsUnder(lines[i].path, path)) continue;
    drop[i] = true;
    headers.push_back(lines[i].header);
  }
  for (ptrdiff_t header : headers) {
    if (header < 0 || drop[static_cast<size_t>(header)]) continue;
    bool empty = true;
    size_t i = static_cast<size_t>(header) + 1;
    for (; i < lines.size() && lines[i].header == header; ++i)
      if (!drop[i] && !IsBlankLine(raw[i])) empty = false;
    if (!empty) continue;
    for (size_t k = static_cast<size_t>(header); k < i; ++k)
      drop[k] = true;
  }
  const bool fileMark = !raw.empty() && raw[0].starts_with(kByteOrderMark);
  std::vector<std::string> kept;
  for (size_t i = 0; i < raw.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(raw[i]));
  // The line now first keeps its meaning: the file's byte-order mark stays at its start, and a
  // line that begins with the mark as text (a later line's) gets one before it, which readers
  // take for the file's.
  if (!raw.empty() && drop[0] && !kept.empty() && (fileMark || kept[0].starts_with(kByteOrderMark)))
    kept[0].insert(0, kByteOrderMark);
  raw = std::move(kept);
}

}  // namespace

std::string UserFile() {
  const std::string configured = Environment("QUENDRIK_REGISTRY");
  if (!configured.empty()) return configured;
  std::string home = Environment("XDG_CONFIG_HOME");
  if (!home.starts_with('/')) {
    const std::string user = Environment("HOME");
    home = Join(CleanPath(user.empty() ? "/" : user), ".config");
  }
  return Join(home, kFileName);
}

std::vector<std::string> SystemFiles() {
  std::vector<std::string> files;
  for (const std::string& dir : ConfigDirs())
    files.push_back(Join(dir, kFileName));
  return files;
}

std::vector<std::string> SearchPath() {
  const std::string user = UserFile();
  std::vector<std::string> files{user}, seen{NormalPath(user)};
  for (const std::string& file : SystemFiles()) {
    if (std::find(seen.begin(), seen.end(), file) != seen.end()) continue;
    files.push_back(file);
    seen.push_back(file);
  }
  return files;
}

std::string NormalPath(const std::string& file) {
  if (file.starts_with('/')) return CleanPath(file);
  std::error_code failed;
  const std::string here = std::filesystem::current_path(failed).string();
  return CleanPath(failed ? file : Join(here, file));
}

std::u16string KeyPath(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    int code = -1;
    if (c == u'%' && i + 1 < text.size() && text[i + 1] == u'U' &&
        (code = Hex(text, i + 2, 4)) >= 0) {
      out += static_cast<char16_t>(code);
      i += 5;
    } else if (c == u'%' && (code = Hex(text, i + 1, 2)) >= 0) {
      out += static_cast<char16_t>(code);
      i += 2;
    } else {
      out += c == u'\\' ? u'/' : c;
    }
  }
  // The parts joined by one '/', empty ones dropped.
  std::u16string path;
  for (size_t start = 0; start <= out.size();) {
    size_t end = out.find(u'/', start);
    if (end == std::u16string::npos) end = out.size();
    if (end > start) {
      if (!path.empty()) path += u'/';
      path.append(out, start, end - start);
    }
    start = end + 1;
  }
  return path;
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool IsUnder(std::u16string_view path, std::u16string_view key) {
  return SameKey(path, key) || (path.size() > key.size() && path[key.size()] == u'/' &&
                                SameKey(path.substr(0, key.size()), key));
}

const std::u16string* Lookup(const Values& values, const std::u16string& path) {
  if (auto it = values.find(path); it != values.end()) return &it->second;
  for (const auto& [key, value] : values)  // in order: the first match is the least
    if (SameKey(key, path)) return &value;
  return nullptr;
}

std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

Values ValuesOf(const std::vector<std::string>& raw) {
  Values values;
  for (Line& line : Parse(raw))
    if (line.kind == Line::Kind::Entry && line.value) values[line.path] = std::move(*line.value);
  return values;
}

void Apply(std::vector<std::string>& raw, const std::vector<Edit>& edits) {
  for (const Edit& edit : edits) {
    if (edit.value)
      Set(raw, edit.path, *edit.value);
    else
      Remove(raw, edit.path);
  }
  while (!raw.empty() && IsBlankLine(raw.back()))
    raw.pop_back();
}

std::string Text(const std::vector<std::string>& raw) {
  std::string text;
  for (const std::string& line : raw)
    text += line + '\n';
  return text;
}

LoadedFile Load(const std::string& path) {
  LoadedFile file;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      file.refused = "cannot read the classes root " + path + ": " + Reason(errno);
    return file;
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) {
    file.refused = "cannot read the classes root " + path + ": " + Reason(errno);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.refused = "the classes root " + path + " is not a regular file";
    return file;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd.get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.refused = "cannot read the classes root " + path + ": " + Reason(errno);
      return file;
    }
    bytes.append(chunk, static_cast<size_t>(got));
    if (static_cast<off_t>(bytes.size()) > kLargestFile) {
      file.refused = "the classes root " + path + " is larger than 4 MiB";
      return file;
    }
  }
  file.lines = Lines(bytes);
  return file;
}

Files::Files() {
  const std::vector<std::string> files = SearchPath();
  for (size_t i = 0; i < files.size(); ++i) {
    LoadedFile file = Load(files[i]);
    if (error_.empty()) error_ = file.refused;
    files_.push_back(ValuesOf(file.lines));
    if (i == 0) userLines_ = std::move(file.lines);
  }
}

std::optional<std::u16string> Files::value(std::u16string_view key,
                                           std::u16string_view name) const {
  if (!error_.empty()) return std::nullopt;
  const std::u16string path = KeyPath(std::u16string(key) + u'/' + std::u16string(name));
  for (const Values& file : files_)
    if (const std::u16string* found = Lookup(file, path)) return *found;
  return std::nullopt;
}

bool Files::exists(std::u16string_view key) const {
  if (!error_.empty()) return false;
  const std::u16string path = KeyPath(key);
  for (const Values& file : files_)
    for (const auto& entry : file)
      if (IsUnder(entry.first, path)) return true;
  return false;
}

}  // namespace corvantile::classes_root
