// Check-digit completion and validation of a value against its symbology, both read from the
// catalogue's rules, with the texts of the result codes.
#pragma once

#include <string>
#include <string_view>

#include "core/barcode/Catalogue.h"
#include "core/barcode/ResultCodes.h"

namespace corvantile {

// The fixed text of a result code, without the position parts of LastPaintErrorText.
std::string_view LastPaintErrorMessage(TLastPaintError error);

// The text of a result: erCharOutOfSet adds position and character, erCharMustBeSpace starts
// with the position.
std::string LastPaintErrorText(TLastPaintError error, int errorPosition, char errorChar);

struct Validation {
  bool accepted = false;
  // Some refusals (ABC Codabar framing, PZN length) leave the code at erOK.
  TLastPaintError error = erOK;
  int errorPosition = 0;  // erCharOutOfSet, erCharMustBeSpace
  char errorChar = '\0';  // erCharOutOfSet
};

// The value with its check digits put in place for the type (the type's own padding included).
std::string CompleteCheckDigit(TTypBarCode type, std::string_view value);

Validation ValidateBarCode(TTypBarCode type, std::string_view value);

}  // namespace corvantile
