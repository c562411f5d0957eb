#include "ZintDump.h"

#include <array>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "support/Process.h"

namespace corvantile::testing {
namespace {

std::string HexRowToBits(const std::string& line) {
  std::string bits;
  for (char c : line) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      throw std::runtime_error("unexpected zint dump line: " + line);
    const int v = std::isdigit(static_cast<unsigned char>(c))
                      ? c - '0'
                      : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    for (int bit = 3; bit >= 0; --bit)
      bits += (v >> bit) & 1 ? '1' : '0';
  }
  return bits;
}

}  // namespace

std::vector<std::string> ZintRows(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/zint", "--dump"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult run = RunCapture(argv);
  if (run.status < 0 || run.status == 127)
    throw std::runtime_error("zint could not be run (install the Debian package zint)");
  if (run.status != 0) throw std::runtime_error("zint refused the input: " + run.err + run.out);
  const std::string& text = run.out;

  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \r") != std::string::npos) rows.push_back(HexRowToBits(line));
    start = end + 1;
  }
  if (rows.empty()) throw std::runtime_error("zint printed no rows");
  return rows;
}

std::string BarBits(std::string_view pattern) {
  std::string bits;
  for (char c : pattern)
    bits += c == '1' || c == '2' || c == 'M' ? '1' : '0';
  return bits;
}

std::string_view Trimmed(std::string_view bits) {
  const std::size_t first = bits.find('1');
  if (first == std::string_view::npos) return {};
  const std::size_t last = bits.rfind('1');
  return bits.substr(first, last - first + 1);
}

std::string ElementClasses(std::string_view bits, int narrowBar, int narrowSpace) {
  const std::string_view row = Trimmed(bits);
  std::string classes;
  std::size_t i = 0;
  while (i < row.size()) {
    std::size_t j = i;
    while (j < row.size() && row[j] == row[i])
      ++j;
    const int width = static_cast<int>(j - i);
    if (row[i] == '1')
      classes += width <= narrowBar ? 'b' : 'B';
    else
      classes += width <= narrowSpace ? 's' : 'S';
    i = j;
  }
  return classes;
}

}  // namespace corvantile::testing
