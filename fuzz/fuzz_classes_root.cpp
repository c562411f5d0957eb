// The classes-root reader on any bytes, then changes written into them as a registration writes
// them. Invariants: a value set reads back as set (in any case of the path's ASCII letters) and
// a key removed is gone with its subkeys; every other value reads as before, so comments, lines
// the reader skips and others' keys keep their meaning.
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "adapters/Registry.h"

using namespace corvantile;

namespace {

bool SameAscii(const QString& a, const QString& b) {
  auto lower = [](char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  };
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (lower(a[i].unicode()) != lower(b[i].unicode())) return false;
  return true;
}

bool IsUnder(const QString& path, const QString& key) {
  return SameAscii(path, key) || (path.size() > key.size() && path[key.size()] == u'/' &&
                                  SameAscii(path.first(key.size()), key));
}

// The value a look-up finds: the spelling asked for, else the least one equal but for case.
const QString* Lookup(const std::map<QString, QString>& values, const QString& path) {
  if (auto it = values.find(path); it != values.end()) return &it->second;
  for (const auto& [key, value] : values)
    if (SameAscii(key, path)) return &value;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int changes = in.range(0, 4);
  // New values and keys from the input; paths also of keys the file holds.
  std::vector<std::string> pieces;
  for (int i = 0; i < 2 * changes; ++i)
    pieces.push_back(in.bytes(24));
  const std::string file = in.rest();
  const std::map<QString, QString> before = ParseClassesRoot(file);

  std::vector<ClassesRootChange> asked;
  auto it = before.begin();
  for (int i = 0; i < changes; ++i) {
    const std::string& key = pieces[static_cast<size_t>(2 * i)];
    const QString value = QString::fromUtf8(pieces[static_cast<size_t>(2 * i + 1)]);
    QString path = QString::fromUtf8(key).split(u'/', Qt::SkipEmptyParts).join(u'/');
    if (!key.empty() && (key[0] & 1) != 0 && it != before.end()) path = (it++)->first;
    if (path.isEmpty()) continue;
    const bool remove = !key.empty() && (key[0] & 2) != 0;
    asked.push_back({path, remove ? std::nullopt : std::optional<QString>(value)});
  }
  const std::map<QString, QString> after = ParseClassesRoot(ChangeClassesRoot(file, asked));

  // What each path should read now: the last change that reaches it decides.
  for (size_t i = 0; i < asked.size(); ++i) {
    bool later = false;
    for (size_t k = i + 1; k < asked.size(); ++k)
      later =
          later || IsUnder(asked[i].path, asked[k].path) || IsUnder(asked[k].path, asked[i].path);
    if (later) continue;
    const QString* found = Lookup(after, asked[i].path);
    if (asked[i].value) {
      FUZZ_CHECK(found != nullptr && *found == *asked[i].value);
    } else {
      for (const auto& entry : after)
        FUZZ_CHECK(!IsUnder(entry.first, asked[i].path));
    }
  }
  for (const auto& [path, value] : before) {
    bool touched = false;
    for (const ClassesRootChange& change : asked)
      touched =
          touched || (change.value ? SameAscii(path, change.path) : IsUnder(path, change.path));
    if (touched) continue;
    const auto kept = after.find(path);
    FUZZ_CHECK(kept != after.end() && kept->second == value);
  }
  return 0;
}
