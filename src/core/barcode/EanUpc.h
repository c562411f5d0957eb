// EAN/UPC family: EAN 13, EAN 8, UPC-A, UPC-E with their add-ons, and the book numbers and JAN
// codes drawn as EAN symbols.
#pragma once

#include <string>
#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

ModulePattern EncodeEan13(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeEan8(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeUpcA(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeUpcE0(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeUpcE1(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeIsbn(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeIssn(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeIsmn(std::string_view value, const EncodeOptions& options);
ModulePattern EncodeJan13(std::string_view value, const EncodeOptions& options);

// The GS1 prefixes that turn the book numbers into EAN 13 symbols.
inline constexpr std::string_view kIsbnPrefix = "978";
inline constexpr std::string_view kIssnPrefix = "977";
inline constexpr std::string_view kIsmnPrefix = "979";

// `prefix` and the value without dashes; a 12-character result gets a space, and character 13
// becomes the EAN 13 check digit.
std::string Ean13Form(std::string_view prefix, std::string_view value);

// Eight leading blanks for the digit printed left of the symbol; every mark moves with them.
void AddTextRoom(ModulePattern& pattern, bool showLabels);

// The 2- or 5-digit add-on with its gap, after the pattern built so far.
void AppendAddOn(ModulePattern& pattern, std::string_view addOn);

}  // namespace corvantile
