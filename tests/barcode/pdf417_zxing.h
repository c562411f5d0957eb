// Decodes PDF417 module rows with the independent reader ZXingReader (Debian package
// zxing-cpp-tools): the rows are drawn into a grey-map file with a white quiet zone and read
// back as bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvantile::testing {

struct Pdf417Image {
  int moduleWidth = 2;  // pixels per module
  int rowHeight = 6;    // pixels per row
  int quietZone = 8;    // white modules on every side
};

// Binary grey map (P5) of the rows, black bars on white.
std::string Pdf417Pgm(const std::vector<std::string>& rows, const Pdf417Image& image = {});

// The bytes ZXingReader finds in the rows, or nothing when it finds no PDF417 symbol. Throws
// std::runtime_error when the reader cannot be run, so a missing reader fails the test.
std::optional<std::string> ZxingDecode(const std::vector<std::string>& rows,
                                       const Pdf417Image& image = {});

}  // namespace corvantile::testing
