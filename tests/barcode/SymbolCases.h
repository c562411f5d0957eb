// The barcode test tables, one per symbology family. A row names an input, the options it is
// encoded with, what each stage of the engine makes of it and the published standard the
// expected values come from. The family tests check every row; the cross-checks with the
// independent programs take their values from the same rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/barcode/Catalogue.h"
#include "core/barcode/Encoder.h"
#include "core/barcode/Validation.h"

namespace corvantile::testing {

// What ValidateBarCode says of a row's value.
struct Verdict {
  bool accepted = true;
  TLastPaintError error = erOK;
  int position = 0;  // compared for erCharOutOfSet and erCharMustBeSpace
  char c = '\0';     // compared for erCharOutOfSet
};

// The failure a stage throws instead of giving a result.
enum class Throws { kNothing, kRange, kConversion };

inline constexpr Verdict kAccepted{};

// One row. Every expectation it holds is checked; a row holding none is an error. With
// `assigned` the input is first completed (CompleteCheckDigit), as assigning it to the barcode
// component does, and validation and encoding see the completed value; otherwise they see the
// input as it stands.
struct SymbolCase {
  TTypBarCode type;
  std::string input;
  EncodeOptions options = {};
  bool assigned = false;
  std::optional<std::string> completed;  // CompleteCheckDigit of the input
  Throws completionThrows = Throws::kNothing;
  std::optional<Verdict> verdict;
  std::optional<std::string> display;  // DisplayText
  std::optional<std::string> modules;  // EncodePattern's module pattern
  std::optional<LayoutMarks> marks;
  std::optional<std::vector<std::string>> text;  // EncodePattern's text pieces, in drawing order
  Throws encodingThrows = Throws::kNothing;
  std::string_view citation;  // the standard, or the library's own rule, behind the expectations
};

// The family tables.
const std::vector<SymbolCase>& EanUpcCases();
const std::vector<SymbolCase>& Code128Cases();
const std::vector<SymbolCase>& Code93Cases();
const std::vector<SymbolCase>& Code39Cases();   // with Code 39 Full ASCII and PZN
const std::vector<SymbolCase>& CodabarCases();  // with ABC Codabar
const std::vector<SymbolCase>& Code11Cases();
const std::vector<SymbolCase>& TwoOfFiveCases();  // with ITF, OPC and UPC-Shipping
const std::vector<SymbolCase>& MsiCases();
const std::vector<SymbolCase>& PostNetCases();
const std::vector<SymbolCase>& Pdf417Cases();

// Every row of every family.
std::vector<SymbolCase> AllCases();

// The value validation and encoding see: the input, completed when the row is `assigned`.
std::string ValueOf(const SymbolCase& c);

// "type name "input"": the row in a failure message, bytes outside ASCII as \xNN.
std::string Describe(const SymbolCase& c);

// Checks every expectation of the row through the engine.
void ExpectRow(const SymbolCase& c);

// Checks every row of a table.
void ExpectRows(const std::vector<SymbolCase>& rows);

}  // namespace corvantile::testing
