#include "core/barcode/Catalogue.h"

#include <string>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Codabar.h"
#include "core/barcode/CodabarTable.h"
#include "core/barcode/Code11.h"
#include "core/barcode/Code11Table.h"
#include "core/barcode/Code128.h"
#include "core/barcode/Code128Table.h"
#include "core/barcode/Code39.h"
#include "core/barcode/Code39Tables.h"
#include "core/barcode/Code93.h"
#include "core/barcode/Code93Tables.h"
#include "core/barcode/EanUpc.h"
#include "core/barcode/Msi.h"
#include "core/barcode/MsiTable.h"
#include "core/barcode/PostNet.h"
#include "core/barcode/TwoOfFive.h"

namespace corvantile {
namespace {

constexpr std::string_view kDigits = kDigitChars;

// Ordinal order; the PDF417 encoder paints its own symbol and checks its own input.
constexpr CatalogueTable kCatalogue = {{
    {bcEan8, {"EAN 8", "EAN-8, 8 digits", "1234567", kDigits}, true, EncodeEan8},
    {bcEan13, {"EAN 13", "EAN-13, 13 digits", "9771210107001", kDigits}, true, EncodeEan13},
    {bcCodabar, {"Codabar", "Codabar", "A0123+-$/:68A", kCodabarChars}, true, EncodeCodabar},
    {bcCode39Standard, {"Code 39 Standard", "Code 39", "VORNA", kCode39Chars}, true, EncodeCode39},
    {bcCode39Full,
     {"Code 39 Extended", "Code 39 Full ASCII", "VORNA", kCode39FullChars},
     true,
     EncodeCode39Full},
    {bcCode93Standard, {"Code 93 Standard", "Code 93", "VORNA", kCode93Chars}, true, EncodeCode93},
    {bcCode93Full,
     {"Code 93 Extended", "Code 93 Full ASCII", "VORNA", kPrintableAscii},
     true,
     EncodeCode93Full},
    {bcCode128, {"Code 128", "Code 128", "VORNA", kCode128Chars}, true, EncodeCode128},
    {bcABCCodabar,
     {"AbcCodabar", "Codabar framed by the value", "ABCCBA", kAbcCodabarChars},
     true,
     EncodeAbcCodabar},
    {bc25Datalogic,
     {"2/5 Datalogic", "Datalogic 2 of 5", "123456", kDigits},
     true,
     Encode25Datalogic},
    {bc25Interleaved,
     {"2/5 Interleaved (ITF)", "Interleaved 2 of 5", "123456", kDigits},
     true,
     EncodeInterleaved25},
    {bc25Matrix, {"2/5 Matrix ", "Matrix 2 of 5", "123456", kDigits}, true, Encode25Matrix},
    {bc25Industrial,
     {"2/5 Industrial", "Industrial 2 of 5", "123456", kDigits},
     true,
     Encode25Industrial},
    {bc25IATA, {"2/5 IATA", "IATA 2 of 5", "123456", kDigits}, true, Encode25Iata},
    {bc25Invert, {"2/5 INVERT", "Inverted 2 of 5", "123456", kDigits}, true, Encode25Invert},
    {bcITF, {"ITF", "ITF-14 and ITF-6/16", "0977121010700", kDigits}, true, EncodeInterleaved25},
    {bcISBN, {"ISBN (Bookland)", "ISBN as EAN 13", "80-7226-102", kDigits}, true, EncodeIsbn},
    {bcISSN, {"ISSN", "ISSN as EAN 13", "80-7226-102", kDigits}, true, EncodeIssn},
    {bcISMN, {"ISMN", "ISMN as EAN 13", "80-7226-102", kDigits}, true, EncodeIsmn},
    {bcUPCA, {"UPC-A", "UPC-A, 12 digits", "01234567890", kDigits}, true, EncodeUpcA},
    {bcUPCE0, {"UPC-E0", "UPC-E, number system 0", "0123456", kDigits}, true, EncodeUpcE0},
    {bcUPCE1, {"UPC-E1", "UPC-E, number system 1", "0123456", kDigits}, true, EncodeUpcE1},
    {bcUPCShipping,
     {"UPC-Shipping", "Shipping container code", "1234567890123", kDigits},
     true,
     EncodeUpcShipping},
    {bcJAN8, {"JAN8", "JAN as EAN 8", "49123456", kDigits}, true, EncodeEan8},
    {bcJAN13, {"JAN13", "JAN as EAN 13", "491234567890", kDigits}, true, EncodeJan13},
    {bcMSIPlessey, {"MSI/Plessey", "MSI/Plessey", "", kMsiChars}, true, EncodeMsi},
    {bcPostNet, {"PostNet", "USPS POSTNET", "123456789", kDigits}, true, EncodePostNet},
    {bcOPC,
     {"OPC", "Optical Industry Association code", "1234567897", kDigits},
     true,
     EncodeInterleaved25},
    {bcEan128, {"UCC/EAN 128", "GS1-128", "EAN 128", kCode128Chars}, true, EncodeEan128},
    {bc25Coop, {"2/5 Coop", "Coop 2 of 5", "123456", kDigits}, true, Encode25Coop},
    {bcCode11, {"Code 11", "Code 11", "123456", kCode11Chars}, true, EncodeCode11},
    {bcPZN, {"PZN", "Pharmazentralnummer", "123456", kDigits}, true, EncodePzn},
    {bcPDF417, {"PDF417", "PDF417 (two-dimensional)", "PDF417 sample", ""}, false, nullptr},
}};

constexpr bool OrdinalsInOrder() {
  for (int i = 0; i < kBarCodeTypeCount; ++i)
    if (kCatalogue[static_cast<std::size_t>(i)].type != i) return false;
  return true;
}
static_assert(OrdinalsInOrder());

}  // namespace

const CatalogueTable& Catalogue() {
  return kCatalogue;
}

const CatalogueEntry& CatalogueEntryOf(TTypBarCode type) {
  if (type < 0 || type >= kBarCodeTypeCount)
    throw BarcodeRangeFailure("barcode type out of range: " + std::to_string(int{type}));
  return kCatalogue[static_cast<std::size_t>(type)];
}

std::optional<TBarCodeInfo> BarCodeInfo(int ordinal) {
  if (ordinal < 0 || ordinal >= kBarCodeTypeCount) return std::nullopt;
  return kCatalogue[static_cast<std::size_t>(ordinal)].info;
}

std::string_view SetOfChars(TTypBarCode type) {
  return CatalogueEntryOf(type).info.Chars;
}

}  // namespace corvantile
