// classes_root_dump FILE...: what the library reads in each classes-root file, for the Python
// module's tests to compare with what its own reader reads. For each file a line "FILE n" (n
// counting from 0), then "REFUSED text" or each value as "key<TAB>value" in the order of the
// keys' code units. Text is printable ASCII; a backslash and every other UTF-16 code unit are
// written as \\ and \uXXXX.
#include <QString>
#include <cstdio>
#include <string>

#include "adapters/Registry.h"

namespace {

std::string Escaped(const QString& text) {
  std::string out;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (unit == u'\\') {
      out += "\\\\";
    } else if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    QString refused;
    const auto values = corvantile::ReadClassesRootFile(QString::fromLocal8Bit(argv[i]), refused);
    std::printf("FILE %d\n", i - 1);
    if (!refused.isEmpty()) {
      std::printf("REFUSED %s\n", Escaped(refused).c_str());
      continue;
    }
    for (const auto& [key, value] : values)  // a QString map is in code-unit order
      std::printf("%s\t%s\n", Escaped(key).c_str(), Escaped(value).c_str());
  }
  return 0;
}
