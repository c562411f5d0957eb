#include "adapters/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace corvantile {
namespace {

constexpr const char* kFileName = "Morvexant/ClassesRoot.ini";
constexpr off_t kLargestFile = off_t{4} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr auto kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                           QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
constexpr auto kSearchable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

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

QStringList SystemFiles() {
  QStringList files;
  for (const QString& dir : ConfigDirs())
    files << QDir(dir).filePath(kFileName);
  return files;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

QStringView Trimmed(QStringView s) {
  qsizetype begin = 0, end = s.size();
  while (begin < end && IsBlank(s[begin].unicode()))
    ++begin;
  while (end > begin && IsBlank(s[end - 1].unicode()))
    --end;
  return s.sliced(begin, end - begin);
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

bool SameAscii(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i].unicode()) != LowerAscii(b[i].unicode())) return false;
  return true;
}

// True when path is the key or one of its subkeys.
bool IsUnder(QStringView path, QStringView key) {
  return SameAscii(path, key) || (path.size() > key.size() && path[key.size()] == u'/' &&
                                  SameAscii(path.first(key.size()), key));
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

// UTF-8 text (checked) as it is: QString::fromUtf8 would drop a byte-order mark at its start.
QString FromUtf8(std::string_view text) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The value of count hex digits at text[at], or -1.
int Hex(QStringView text, qsizetype at, qsizetype count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (qsizetype i = at; i < at + count; ++i) {
    const int digit = HexDigit(text[i].unicode());
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// A key or section name as written, as a path: its parts joined by '/', empty parts dropped.
QString KeyPath(QStringView text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    int code = -1;
    if (c == u'%' && i + 1 < text.size() && text[i + 1] == u'U' &&
        (code = Hex(text, i + 2, 4)) >= 0) {
      out += QChar(static_cast<char16_t>(code));
      i += 5;
    } else if (c == u'%' && (code = Hex(text, i + 1, 2)) >= 0) {
      out += QChar(static_cast<char16_t>(code));
      i += 2;
    } else {
      out += c == u'\\' ? QChar(u'/') : QChar(c);
    }
  }
  return out.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

QString SectionPath(QStringView name) {
  if (SameAscii(name, u"general")) return {};
  if (SameAscii(name, u"%general")) return QStringLiteral("General");
  return KeyPath(name);
}

// A value as written (blanks around it already gone); nothing when it is no string.
std::optional<QString> Value(QStringView raw) {
  static constexpr std::pair<char16_t, char16_t> kEscapes[] = {
      {u'a', u'\a'}, {u'b', u'\b'}, {u'f', u'\f'}, {u'n', u'\n'},
      {u'r', u'\r'}, {u't', u'\t'}, {u'v', u'\v'}};
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < raw.size();) {
    const char16_t c = raw[i++].unicode();
    if (c == u'"') {
      quoted = !quoted;
    } else if (c == u',' && !quoted) {
      return std::nullopt;  // a list
    } else if (c != u'\\') {
      out += QChar(c);
    } else if (i == raw.size()) {
      return std::nullopt;  // an escape of nothing
    } else if (const char16_t e = raw[i++].unicode(); e == u'x') {
      int code = 0;
      qsizetype digits = 0;
      for (; digits < 4 && i < raw.size() && HexDigit(raw[i].unicode()) >= 0; ++digits)
        code = code * 16 + HexDigit(raw[i++].unicode());
      if (digits == 0) return std::nullopt;
      out += QChar(static_cast<char16_t>(code));
    } else if (e >= u'0' && e <= u'7') {
      int code = e - u'0';
      for (int digits = 1; digits < 3 && i < raw.size() && raw[i] >= u'0' && raw[i] <= u'7';
           ++digits)
        code = code * 8 + (raw[i++].unicode() - u'0');
      out += QChar(static_cast<char16_t>(code));
    } else {
      char16_t plain = e;
      for (const auto& [letter, control] : kEscapes)
        if (e == letter) plain = control;
      out += QChar(plain);
    }
  }
  if (quoted) return std::nullopt;
  if (out.startsWith(u"@@")) return out.mid(1);
  if (out.startsWith(u'@')) return std::nullopt;  // a typed value
  return out;
}

// What one line of a file holds, in the light of the lines before it.
struct Line {
  enum class Kind { Nothing, Section, BadSection, Entry } kind = Kind::Nothing;
  QString path;                  // of a section, or the full path of an entry's key
  std::optional<QString> value;  // of an entry, when readable
  ptrdiff_t header = -1;         // the section header the line is under, -1 for none
};

std::vector<Line> Parse(const std::vector<std::string>& raw) {
  std::vector<Line> lines(raw.size());
  QString section;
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
        section = SectionPath(Trimmed(FromUtf8(trimmed.substr(1, trimmed.size() - 2))));
        line.path = section;
      }
    }
    line.header = header;
    if (line.kind != Line::Kind::Nothing || hidden || trimmed.empty() || trimmed[0] == ';' ||
        trimmed[0] == '#' || !IsUtf8(text))
      continue;
    const QString s = FromUtf8(text);
    const qsizetype equals = s.indexOf(u'=');
    if (equals < 0) continue;
    const QString key = KeyPath(Trimmed(QStringView(s).first(equals)));
    if (key.isEmpty()) continue;
    line.kind = Line::Kind::Entry;
    line.path = section.isEmpty() ? key : section + u'/' + key;
    line.value = Value(Trimmed(QStringView(s).sliced(equals + 1)));
  }
  return lines;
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

std::map<QString, QString> Values(const std::vector<std::string>& raw) {
  std::map<QString, QString> values;
  for (Line& line : Parse(raw))
    if (line.kind == Line::Kind::Entry && line.value) values[line.path] = std::move(*line.value);
  return values;
}

// The value of one file: the spelling asked for, else the least spelling equal to it but for
// the case of ASCII letters.
const QString* Lookup(const std::map<QString, QString>& values, const QString& path) {
  if (auto it = values.find(path); it != values.end()) return &it->second;
  for (const auto& [key, value] : values)  // in order: the first match is the least
    if (SameAscii(key, path)) return &value;
  return nullptr;
}

struct LoadedFile {
  std::vector<std::string> lines;
  QString refused;
};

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

QString Reason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

LoadedFile Load(const QString& path) {
  LoadedFile file;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  Descriptor fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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

// A key (or section) path as QSettings writes it: parts separated by '\', characters other than
// ASCII letters, digits, '_', '-' and '.' as %XX or %UXXXX.
std::string EscapedKey(QStringView path) {
  std::string out;
  for (const QChar ch : path) {
    const char16_t c = ch.unicode();
    if (c == u'/') {
      out += '\\';
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-' || c == u'.') {
      out += static_cast<char>(c);
    } else {
      out += (c <= 0xFF ? QString::asprintf("%%%02X", c) : QString::asprintf("%%U%04X", c))
                 .toStdString();
    }
  }
  return out;
}

// A value as text the reader gives back unchanged: plain when it can be, else quoted, with
// control characters as \x and four digits (a digit after them is then no part of the escape).
std::string EscapedValue(const QString& value) {
  const QString text = value.startsWith(u'@') ? u'@' + value : value;
  // Surrogates too: UTF-8 cannot carry one that stands alone.
  auto escaped = [](QChar ch) {
    return ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch.isSurrogate();
  };
  bool plain =
      text.isEmpty() || (!IsBlank(text.front().unicode()) && !IsBlank(text.back().unicode()));
  for (const QChar ch : text)
    if (escaped(ch) || ch == u'"' || ch == u'\\' || ch == u',') plain = false;
  if (plain) return text.toStdString();
  QString quoted = "\"";
  for (const QChar ch : text) {
    if (ch == u'"' || ch == u'\\')
      quoted += u'\\' + QString(ch);
    else if (escaped(ch))
      quoted += QString::asprintf("\\x%04X", ch.unicode());
    else
      quoted += ch;
  }
  return (quoted + u'"').toStdString();
}

bool IsBlankLine(const std::string& line) {
  std::string_view text = line;
  if (text.ends_with('\r')) text.remove_suffix(1);
  return Trimmed(text).empty();
}

// Sets the value of a key path: in the line that holds it (the first spelling, the others go),
// else after the last key of the last section of its first part, else in a new section.
void Set(std::vector<std::string>& raw, const QString& path, const QString& value) {
  const std::vector<Line> lines = Parse(raw);
  std::vector<size_t> matches;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Kind::Entry && SameAscii(lines[i].path, path)) matches.push_back(i);
  if (!matches.empty()) {
    std::string& line = raw[matches.front()];
    const bool cr = line.ends_with('\r');
    line = line.substr(0, line.find('=') + 1) + EscapedValue(value) + (cr ? "\r" : "");
    for (size_t k = matches.size(); k-- > 1;)
      raw.erase(raw.begin() + static_cast<ptrdiff_t>(matches[k]));
    return;
  }
  const qsizetype slash = path.indexOf(u'/');
  const QString section = slash < 0 ? QString() : path.first(slash);
  const std::string entry =
      EscapedKey(slash < 0 ? path : path.sliced(slash + 1)) + "=" + EscapedValue(value);
  ptrdiff_t header = -1;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Kind::Section && SameAscii(lines[i].path, section))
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
                (section.isEmpty()                ? std::string("General")
                 : SameAscii(section, u"general") ? "%" + EscapedKey(section)
                                                  : EscapedKey(section)) +
                "]");
  raw.push_back(entry);
}

// Removes a key path with its subkeys; a section left with nothing but blank lines goes too.
void Remove(std::vector<std::string>& raw, const QString& path) {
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
  std::vector<std::string> kept;
  for (size_t i = 0; i < raw.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(raw[i]));
  // The file's byte-order mark stays at its start, so that the line now first keeps its meaning.
  if (!raw.empty() && drop[0] && raw[0].starts_with(kByteOrderMark) && !kept.empty())
    kept[0].insert(0, kByteOrderMark);
  raw = std::move(kept);
}

void Apply(std::vector<std::string>& raw, const ClassesRootChange& change) {
  if (change.value)
    Set(raw, change.path, *change.value);
  else
    Remove(raw, change.path);
}

// The lines after the changes, without blank lines at the end.
void Apply(std::vector<std::string>& raw, const std::vector<ClassesRootChange>& changes) {
  for (const ClassesRootChange& change : changes)
    Apply(raw, change);
  while (!raw.empty() && IsBlankLine(raw.back()))
    raw.pop_back();
}

std::string Text(const std::vector<std::string>& raw) {
  std::string text;
  for (const std::string& line : raw)
    text += line + '\n';
  return text;
}

}  // namespace

std::map<QString, QString> ParseClassesRoot(std::string_view bytes) {
  return Values(Lines(bytes));
}

std::string ChangeClassesRoot(std::string_view bytes,
                              const std::vector<ClassesRootChange>& changes) {
  std::vector<std::string> raw = Lines(bytes);
  Apply(raw, changes);
  return Text(raw);
}

std::map<QString, QString> ReadClassesRootFile(const QString& path, QString& refused) {
  LoadedFile file = Load(path);
  refused = file.refused;
  return Values(file.lines);
}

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

ClassesRoot::ClassesRoot() {
  const QStringList files = SearchPath();
  for (qsizetype i = 0; i < files.size(); ++i) {
    LoadedFile file = Load(files[i]);
    if (error_.isEmpty()) error_ = file.refused;
    files_.push_back(Values(file.lines));
    if (i == 0) lines_ = std::move(file.lines);
  }
}

ClassesRoot::~ClassesRoot() = default;

void ClassesRoot::setDefault(const QString& key, const QString& value) {
  setValue(key, "Default", value);
}

void ClassesRoot::setValue(const QString& key, const QString& name, const QString& value) {
  changes_.push_back({KeyPath(key + u'/' + name), value});
  Apply(lines_, changes_.back());
  if (!files_.empty()) files_.front() = Values(lines_);
}

std::optional<QString> ClassesRoot::defaultValue(const QString& key) const {
  return value(key, "Default");
}

std::optional<QString> ClassesRoot::value(const QString& key, const QString& name) const {
  if (!error_.isEmpty()) return std::nullopt;
  const QString path = KeyPath(key + u'/' + name);
  for (const auto& file : files_)
    if (const QString* found = Lookup(file, path)) return *found;
  return std::nullopt;
}

bool ClassesRoot::exists(const QString& key) const {
  if (!error_.isEmpty()) return false;
  const QString path = KeyPath(key);
  for (const auto& file : files_)
    for (const auto& entry : file)
      if (IsUnder(entry.first, path)) return true;
  return false;
}

void ClassesRoot::removeKey(const QString& key) {
  changes_.push_back({KeyPath(key), std::nullopt});
  Apply(lines_, changes_.back());
  if (!files_.empty()) files_.front() = Values(lines_);
}

bool ClassesRoot::commit() {
  if (!error_.isEmpty()) return false;
  const QString file = FilePath();
  const QString folder = QFileInfo(file).absolutePath();
  const bool systemWide = SystemFiles().contains(Normal(file));
  const bool ours = Normal(file).endsWith(QString("/") + kFileName);
  auto fail = [this, &file](const QString& reason) {
    error_ = "cannot write the classes root " + file + ": " + reason;
    return false;
  };
  const bool sets = std::any_of(changes_.begin(), changes_.end(),
                                [](const ClassesRootChange& change) { return change.value; });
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
    LoadedFile current = Load(file);
    if (!current.refused.isEmpty()) {
      error_ = current.refused;
      return false;
    }
    const bool hadFile = QFileInfo::exists(file);
    Apply(current.lines, changes_);
    changes_.clear();
    lines_ = std::move(current.lines);
    files_.front() = Values(lines_);
    if (lines_.empty()) {
      // Nothing registered: no empty file (nor an empty folder) stays behind, so that removing
      // the package leaves nothing of it.
      if (hadFile && unlink(QFile::encodeName(file).constData()) != 0) return fail(Reason(errno));
      removed = true;
    } else {
      const std::string text = Text(lines_);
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
