#include "pdf417_zxing.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/Process.h"

namespace corvantile::testing {
namespace {

constexpr const char* kReader = "/usr/bin/ZXingReader";

std::filesystem::path TempImagePath() {
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         ("pdf417_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".pgm");
}

// Runs the reader on one file; its standard output and exit status.
std::pair<std::string, int> RunReader(const std::string& file) {
  const ProcessResult run = RunCapture({kReader, "-format", "PDF417", "-bytes", file});
  if (run.status < 0 || run.status == 127)
    throw std::runtime_error("ZXingReader could not be run (install zxing-cpp-tools)");
  return {run.out, run.status};
}

}  // namespace

std::string Pdf417Pgm(const std::vector<std::string>& rows, const Pdf417Image& image) {
  const std::size_t modules = rows.empty() ? 0 : rows.front().size();
  const std::size_t q = static_cast<std::size_t>(image.quietZone);
  const std::size_t mw = static_cast<std::size_t>(image.moduleWidth);
  const std::size_t rh = static_cast<std::size_t>(image.rowHeight);
  const std::size_t width = (modules + 2 * q) * mw;
  const std::size_t height = rows.size() * rh + 2 * q * mw;
  std::string pgm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  const std::size_t header = pgm.size();
  pgm.append(width * height, static_cast<char>(255));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != modules) throw std::runtime_error("rows of different lengths");
    for (std::size_t y = 0; y < rh; ++y) {
      const std::size_t line = header + (q * mw + r * rh + y) * width;
      for (std::size_t m = 0; m < modules; ++m)
        if (rows[r][m] == '1')
          for (std::size_t x = 0; x < mw; ++x)
            pgm[line + (q + m) * mw + x] = 0;
    }
  }
  return pgm;
}

std::optional<std::string> ZxingDecode(const std::vector<std::string>& rows,
                                       const Pdf417Image& image) {
  if (!std::filesystem::exists(kReader))
    throw std::runtime_error("ZXingReader is missing (install zxing-cpp-tools)");
  const std::filesystem::path file = TempImagePath();
  {
    std::ofstream os(file, std::ios::binary);
    os << Pdf417Pgm(rows, image);
    if (!os) throw std::runtime_error("cannot write " + file.string());
  }
  auto [text, status] = RunReader(file.string());
  std::filesystem::remove(file);
  if (status != 0 || text.empty()) return std::nullopt;
  return text;
}

}  // namespace corvantile::testing
