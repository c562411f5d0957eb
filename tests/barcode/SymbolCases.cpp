/*
 * Checks rows of expected barcode behaviour against the library. A row passes through up to four
 * stages in a fixed order: check digit completion, validation, display text and encoding. Each
 * stage runs if the row states an expectation for it, and the later ones share the value that
 * ValueOf derives from the input. AllCases joins the family tables into one copy, and Describe
 * labels a row in failure messages.
 */
#include "SymbolCases.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/HumanReadable.h"

namespace corvantile::testing {
namespace {

// Any kind other than kRange is taken as a conversion failure, so callers rule out kNothing first.
template <typename Call>
void ExpectThrows(Throws kind, Call&& call, std::string_view stage) {
  SCOPED_TRACE(std::string(stage));
  if (kind == Throws::kRange) {
    EXPECT_THROW(call(), BarcodeRangeFailure);
  } else {
    EXPECT_THROW(call(), BarcodeConversionFailure);
  }
}

std::vector<std::string> Texts(const HumanReadable& text) {
  std::vector<std::string> texts;
  for (const TextPiece& piece : text.pieces)
    texts.push_back(piece.text);
  return texts;
}

// Tests whether the optionals are set, not what they hold: an expected empty pattern still leads
// to an encoding.
bool Encodes(const SymbolCase& c) {
  return c.modules || c.marks || c.text || c.encodingThrows != Throws::kNothing;
}

}  // namespace

std::vector<SymbolCase> AllCases() {
  std::vector<SymbolCase> all;
  for (const std::vector<SymbolCase>* family :
       {&EanUpcCases(), &Code128Cases(), &Code93Cases(), &Code39Cases(), &CodabarCases(),
        &Code11Cases(), &TwoOfFiveCases(), &MsiCases(), &PostNetCases(), &Pdf417Cases()})
    all.insert(all.end(), family->begin(), family->end());
  return all;
}

std::string ValueOf(const SymbolCase& c) {
  return c.assigned ? CompleteCheckDigit(c.type, c.input) : c.input;
}

std::string Describe(const SymbolCase& c) {
  std::string text = std::string(CatalogueEntryOf(c.type).info.Name) + " \"";
  for (char ch : c.input) {
    // Without the unsigned type, a byte such as 0xE9 could be negative and print as more than two
    // hex digits.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      text += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  text += "\"";
  if (!c.options.showLabels) text += " without labels";
  if (!c.options.autoCheckDigit) text += " without AutoCheckDigit";
  if (!c.options.labelMask.empty()) text += " mask \"" + std::string(c.options.labelMask) + "\"";
  return text + " (" + std::string(c.citation) + ")";
}

void ExpectRow(const SymbolCase& c) {
  SCOPED_TRACE(Describe(c));
  const bool expectsSomething =
      c.completed || c.completionThrows != Throws::kNothing || c.verdict || c.display || Encodes(c);
  // A fatal assertion leaves ExpectRow alone, so ExpectRows goes on with the next row.
  ASSERT_TRUE(expectsSomething) << "a row that asserts nothing";
  ASSERT_FALSE(c.citation.empty()) << "a row without its source";

  if (c.completionThrows != Throws::kNothing)
    ExpectThrows(
        c.completionThrows, [&] { CompleteCheckDigit(c.type, c.input); }, "completion");
  if (c.completed) {
    EXPECT_EQ(CompleteCheckDigit(c.type, c.input), *c.completed);
  }
  if (c.completionThrows != Throws::kNothing) return;  // nothing for the later stages to see

  const std::string value = ValueOf(c);
  if (c.verdict) {
    const Validation v = ValidateBarCode(c.type, value);
    EXPECT_EQ(v.accepted, c.verdict->accepted);
    EXPECT_EQ(v.error, c.verdict->error);
    // Position and character are compared just for the errors that name them, so a verdict such as
    // {false, erOK} can leave them out.
    if (c.verdict->error == erCharOutOfSet || c.verdict->error == erCharMustBeSpace) {
      EXPECT_EQ(v.errorPosition, c.verdict->position);
    }
    if (c.verdict->error == erCharOutOfSet) {
      EXPECT_EQ(v.errorChar, c.verdict->c);
    }
  }
  if (c.display) {
    EXPECT_EQ(DisplayText(CatalogueEntryOf(c.type), value), *c.display);
  }
  // An expected failure excludes the comparisons below, as there is no Encoding to inspect.
  if (c.encodingThrows != Throws::kNothing) {
    ExpectThrows(
        c.encodingThrows, [&] { EncodePattern(c.type, value, c.options); }, "encoding");
  } else if (Encodes(c)) {
    const Encoding e = EncodePattern(c.type, value, c.options);
    if (c.modules) {
      EXPECT_EQ(e.pattern.modules, *c.modules);
    }
    if (c.marks) {
      EXPECT_EQ(e.pattern.marks, *c.marks);
    }
    if (c.text) {
      EXPECT_EQ(Texts(e.text), *c.text);
    }
  }
}

void ExpectRows(const std::vector<SymbolCase>& rows) {
  // An empty table would otherwise pass without checking anything.
  ASSERT_FALSE(rows.empty());
  for (const SymbolCase& c : rows)
    ExpectRow(c);
}

}  // namespace corvantile::testing
