#include "ZintDump.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace corvantile::testing {
namespace {

std::string ReadAll(int fd) {
  std::string out;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return out;
}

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
  std::vector<std::string> argv_strings = {"zint", "--dump"};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings)
    argv.push_back(s.data());
  argv.push_back(nullptr);

  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    execvp("zint", argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  const std::string text = ReadAll(out[0]);
  const std::string errors = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
    throw std::runtime_error("zint could not be run (install the Debian package zint)");
  if (WEXITSTATUS(status) != 0)
    throw std::runtime_error("zint refused the input: " + errors + text);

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
