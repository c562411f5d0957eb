#include "core/thermal/PrinterFamilies.h"

#include <algorithm>

namespace corvantile {

const PrinterFamily* FindPrinterFamily(std::string_view name) {
  auto row = std::ranges::find(kPrinterFamilies, name, &PrinterFamily::name);
  return row == std::ranges::end(kPrinterFamilies) ? nullptr : &*row;
}

const PrinterFamily& PrinterFamilyNamed(std::string_view name) {
  const PrinterFamily* family = FindPrinterFamily(name);
  return family != nullptr ? *family : kFamilyOfOtherNames;
}

const PrinterFamily& PrinterFamilyOfCode(int32_t code) {
  auto row = std::ranges::find(kPrinterFamilies, code, &PrinterFamily::code);
  return row == std::ranges::end(kPrinterFamilies) ? kPrinterFamilies[0] : *row;
}

}  // namespace corvantile
