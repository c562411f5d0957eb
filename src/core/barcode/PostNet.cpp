#include "core/barcode/PostNet.h"

#include <string>

#include "core/barcode/PostNetTable.h"

namespace corvantile {

ModulePattern EncodePostNet(std::string_view value, const EncodeOptions&) {
  std::size_t sum = 0;
  std::string bits = "1";  // frame bar
  for (char c : value) {
    const std::size_t d = IndexIn(kDigitChars, c);
    sum += d;
    bits += kPostNetBars.at(d);
  }
  bits += kPostNetBars.at((10 - sum % 10) % 10);
  bits += '1';  // frame bar
  ModulePattern p;
  for (char b : bits) {
    p.modules += b == '1' ? kBar : kHalfBar;
    p.modules += kSpace;
  }
  p.modules.pop_back();  // no space after the last bar
  return p;
}

}  // namespace corvantile
