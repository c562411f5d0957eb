// Check digits completed whenever a value is assigned to the barcode component.
#pragma once

#include <string>
#include <string_view>

#include "core/barcode/Catalogue.h"

namespace corvantile {

// Mod 10 over every character of `digits`, the first weighing `firstWeight` (3 or 1) and the
// weights alternating between 3 and 1; the result is written as a digit.
char Mod10Check(std::string_view digits, int firstWeight);

// ISBN mod 11 over the first nine characters; 10 is written as "X".
char IsbnCheck(std::string_view dashFree);

// Luhn over nine characters, the odd positions doubled (OPC).
char LuhnCheck(std::string_view digits);

// PZN mod 11 over six characters: the remainder as the character 48 + remainder (10 gives ":").
char PznCheck(std::string_view digits);

// The UPC-A body of eleven digits that the first seven characters of a UPC-E value stand for.
std::string ExpandUpcE(std::string_view value);

// The check character of a scheme written into the value, over the characters before its place.
// Schemes the encoders append have no such character: a BarcodeRangeFailure.
char CheckCharacter(CheckScheme scheme, std::string_view body);

}  // namespace corvantile
