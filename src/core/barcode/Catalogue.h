// The catalogue of the 33 symbologies: names, examples and permitted characters. Validation,
// the encoder dispatch and the tests all read this one table.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

enum TTypBarCode : int {
  bcEan8,
  bcEan13,
  bcCodabar,
  bcCode39Standard,
  bcCode39Full,
  bcCode93Standard,
  bcCode93Full,
  bcCode128,
  bcABCCodabar,
  bc25Datalogic,
  bc25Interleaved,
  bc25Matrix,
  bc25Industrial,
  bc25IATA,
  bc25Invert,
  bcITF,
  bcISBN,
  bcISSN,
  bcISMN,
  bcUPCA,
  bcUPCE0,
  bcUPCE1,
  bcUPCShipping,
  bcJAN8,
  bcJAN13,
  bcMSIPlessey,
  bcPostNet,
  bcOPC,
  bcEan128,
  bc25Coop,
  bcCode11,
  bcPZN,
  bcPDF417,
};

inline constexpr int kBarCodeTypeCount = 33;

struct TBarCodeInfo {
  std::string_view Name;
  std::string_view Description;
  std::string_view Example;
  std::string_view Chars;  // in an order that for some types gives the characters' values
};

// Turns a validated, completed value into its module pattern.
using PatternEncoder = ModulePattern (*)(std::string_view value, const EncodeOptions& options);

struct CatalogueEntry {
  TTypBarCode type;
  TBarCodeInfo info;
  bool checksChars;        // false: the type checks its own input (PDF417)
  PatternEncoder encoder;  // nullptr: not drawn from a linear pattern (PDF417)
};

using CatalogueTable = std::array<CatalogueEntry, kBarCodeTypeCount>;
const CatalogueTable& Catalogue();

// Throws BarcodeRangeFailure for a value outside the enumeration.
const CatalogueEntry& CatalogueEntryOf(TTypBarCode type);

// The catalogue record of an ordinal; nothing for ordinals outside 0..32.
std::optional<TBarCodeInfo> BarCodeInfo(int ordinal);

std::string_view SetOfChars(TTypBarCode type);

}  // namespace corvantile
