// Check digits completed whenever a value is assigned to the barcode component.
#pragma once

#include <string_view>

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

}  // namespace corvantile
