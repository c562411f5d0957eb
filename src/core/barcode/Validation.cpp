/*
 * Judges and completes barcode values by the rules the catalogue holds for each type. Validation
 * runs the type's tests in their listed order and stops at the first refusal, which carries an
 * error code and, for some tests, a position and a character; the message functions turn these
 * into text. Completing the check digit is a separate step that rewrites a copy of the value and
 * does not validate it. Nothing is kept between calls.
 */
#include "core/barcode/Validation.h"

#include <array>
#include <initializer_list>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/CheckDigits.h"
#include "core/barcode/Modules.h"

namespace corvantile {
namespace {

// Indexed by TLastPaintError, so the order must follow the enumeration. The text for
// erCharMustBeSpace starts with a full stop because LastPaintErrorText puts the position before
// it.
constexpr std::array<std::string_view, kLastPaintErrorCount> kErrorTexts = {
    "O.K",
    "(must be %d)",
    "Unspecified error.",
    "Unvailable char for this type of barcode.",
    "Rectangle for painting is very small.",
    "Rectangle for secure painting is very small.",
    "Invalid length of barcode.",
    "ITF14 - first char must be 0.",
    ". char must be space.",
    "2of5 Interleaved/ITF - count of digits must be even.",
    "Empty code."};

Validation Refused(TLastPaintError error, int position = 0, char c = '\0') {
  return {false, error, position, c};
}

Validation Accepted() {
  return {true, erOK, 0, '\0'};
}

// The characters the character test reads, in two parts: all of them, or the body and the
// add-on.
struct Tested {
  std::string_view first;
  std::string_view second;
};

// A body of 0 means the whole value is tested. Otherwise characters outside the body and the
// add-on, such as the separator, escape the character test.
Tested TestedChars(const ValueLayout& layout, std::string_view value) {
  if (layout.body == 0) return {value, {}};
  return {Slice(value, 1, layout.body), Slice(value, layout.addOnFirst, layout.addOnLast)};
}

// An empty accepted set and a longest of 0 each mean no such limit; the limits that are set must
// hold together.
bool LengthAccepted(const LengthRule& rule, std::size_t length) {
  if (!rule.accepted.empty() && !rule.accepted.Contains(length)) return false;
  if (rule.longest != 0 && length > rule.longest) return false;
  return !rule.even || length % 2 == 0;
}

bool Framing(std::string_view framing, char c) {
  return framing.find(c) != std::string_view::npos;
}

// One test of the type's rule; nothing when the value passes it.
std::optional<Validation> Run(ValueTest test, const CatalogueEntry& entry, std::string_view value) {
  const ValidationRule& rule = entry.validation;
  switch (test) {
    case ValueTest::kLength:
      if (!LengthAccepted(rule.length, value.size())) return Refused(rule.length.failure);
      return std::nullopt;
    case ValueTest::kChars: {
      // The first character outside the type's set refuses the value, at its place in the tested
      // characters.
      const CharSet& chars = CharSetOf(entry.type);
      const Tested tested = TestedChars(rule.layout, value);
      std::size_t place = 0;
      for (std::string_view part : {tested.first, tested.second})
        for (char c : part) {
          // The count runs on from the first part into the second: with a body of 12 and an add-on
          // from 14, a wrong character at 14 is reported as 13.
          ++place;
          if (!chars.Contains(c)) return Refused(erCharOutOfSet, ToInt(place), c);
        }
      return std::nullopt;
    }
    case ValueTest::kSeparator: {
      const std::size_t at = rule.layout.Separator();
      // A value that ends before the separator's place passes this test.
      if (value.size() >= at && At(value, at) != ' ') return Refused(erCharMustBeSpace, ToInt(at));
      return std::nullopt;
    }
    case ValueTest::kLeadingZero:
      if (value.front() != '0') return Refused(erFirstCharMustBeZero);
      return std::nullopt;
    // Both ends must be framing characters, though not the same one. The refusal carries erOK, so
    // it shows in the result's flag and not in its error code.
    case ValueTest::kFraming:
      if (!Framing(rule.framing, value.front()) || !Framing(rule.framing, value.back()))
        return Refused(erOK);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string_view LastPaintErrorMessage(TLastPaintError error) {
  // The enumeration has int as its fixed underlying type, so a cast can bring in values that would
  // index past the table.
  if (error < 0 || error >= kLastPaintErrorCount)
    throw BarcodeRangeFailure("paint result out of range: " + std::to_string(int{error}));
  return kErrorTexts[static_cast<std::size_t>(error)];
}

// Position 3 and 'x' add "(3.char - x)" for erCharOutOfSet; position 13 gives "13. char must be
// space." for erCharMustBeSpace. Other errors ignore both arguments.
std::string LastPaintErrorText(TLastPaintError error, int errorPosition, char errorChar) {
  std::string text(LastPaintErrorMessage(error));
  if (error == erCharOutOfSet)
    text += "(" + std::to_string(errorPosition) + ".char - " + std::string(1, errorChar) + ")";
  else if (error == erCharMustBeSpace)
    text = std::to_string(errorPosition) + text;
  return text;
}

// A prefix replaces as many leading characters as it has itself; it does not push them back. A
// value that fits none of the check positions keeps its length and gets no check character.
std::string CompleteCheckDigit(TTypBarCode type, std::string_view value) {
  const CheckRule& check = CatalogueEntryOf(type).check;
  std::string s(value);
  if (check.place != CheckPlace::kInValue) return s;
  // The prefix first; then at every check position the number-system digit, the filler and the
  // check character itself.
  if (!check.prefix.empty())
    s = std::string(check.prefix) + std::string(Copy(s, check.prefix.size() + 1, s.size()));
  for (std::size_t position : check.positions) {
    // Two short of the position means that both the number-system digit and the check character
    // are missing.
    if (check.numberSystem != '\0' && s.size() + 2 == position) s.insert(0, 1, check.numberSystem);
    const std::string_view filler = check.filler;
    // Takes just the tail of the filler that reaches the position. With 10 characters, position 13
    // and a filler of at least 3, three are added, and the last one only holds the place that the
    // check character then overwrites.
    if (s.size() < position && position - s.size() <= filler.size())
      s += filler.substr(filler.size() - (position - s.size()));
    if (s.size() == position || (check.withAddOn && s.size() > position))
      SetAt(s, position, CheckCharacter(check.scheme, Slice(s, 1, position - 1)));
  }
  return s;
}

Validation ValidateBarCode(TTypBarCode type, std::string_view value) {
  if (value.empty()) return Refused(erEmptyCode);
  const CatalogueEntry& entry = CatalogueEntryOf(type);
  const char ignored = entry.validation.layout.ignored;
  std::string without;  // only types that leave a character out need a copy
  std::string_view rest = value;
  // `rest` views `without`, which must therefore outlive the loop. Reported positions then count
  // without the ignored character.
  if (ignored != '\0') rest = without = WithoutChar(value, ignored);
  for (ValueTest test : entry.validation.tests)
    if (std::optional<Validation> refusal = Run(test, entry, rest)) return *refusal;
  return Accepted();
}

}  // namespace corvantile
