#include "core/barcode/Validation.h"

#include <array>
#include <initializer_list>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/CheckDigits.h"
#include "core/barcode/Modules.h"

namespace corvantile {
namespace {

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

bool LengthIn(std::string_view s, std::initializer_list<std::size_t> lengths) {
  for (std::size_t n : lengths)
    if (s.size() == n) return true;
  return false;
}

Validation Refused(TLastPaintError error, int position = 0, char c = '\0') {
  return {false, error, position, c};
}

Validation Accepted() {
  return {true, erOK, 0, '\0'};
}

// The first character of `tested` outside the type's set refuses the value.
std::optional<Validation> CheckChars(TTypBarCode type, std::string_view tested) {
  const std::string_view set = SetOfChars(type);
  for (std::size_t i = 0; i < tested.size(); ++i)
    if (set.find(tested[i]) == std::string_view::npos)
      return Refused(erCharOutOfSet, ToInt(i + 1), tested[i]);
  return std::nullopt;
}

// EAN 13, EAN 8 and UPC-A: length, a working copy with its check digit in place, the character
// test over everything but the add-on separator, then the separator itself.
Validation ValidateEanLike(TTypBarCode type, std::string_view value,
                           std::initializer_list<std::size_t> lengths, std::size_t checkPos,
                           int firstWeight) {
  if (!LengthIn(value, lengths)) return Refused(erBarcodeLengthInvalid);
  // Only a value without its check digit gets one; a supplied one is tested as it stands.
  std::string work(value);
  if (work.size() == checkPos - 1) {
    work += ' ';
    SetAt(work, checkPos, Mod10Check(Slice(work, 1, checkPos - 1), firstWeight));
  }
  std::string tested(Slice(work, 1, checkPos));
  tested += Slice(work, checkPos + 2, checkPos + 6);
  if (auto refusal = CheckChars(type, tested)) return *refusal;
  if (work.size() > checkPos && At(work, checkPos + 1) != ' ')
    return Refused(erCharMustBeSpace, ToInt(checkPos + 1));
  return Accepted();
}

std::string ExpandUpcE(std::string_view v) {
  const char last = At(v, 7);
  std::string body;
  if (last >= '0' && last <= '2') {
    body = std::string(Slice(v, 1, 3)) + last + "0000" + std::string(Slice(v, 4, 6));
  } else if (last == '3') {
    body = std::string(Slice(v, 1, 4)) + "00000" + std::string(Slice(v, 5, 6));
  } else if (last == '4') {
    body = std::string(Slice(v, 1, 5)) + "00000" + std::string(Slice(v, 6, 6));
  } else {
    body = std::string(Slice(v, 1, 6)) + "0000" + last;
  }
  return body;
}

void CompleteMod10(std::string& s, std::size_t checkPos, int firstWeight) {
  if (s.size() == checkPos - 1) s += ' ';
  if (s.size() >= checkPos) SetAt(s, checkPos, Mod10Check(Slice(s, 1, checkPos - 1), firstWeight));
}

}  // namespace

std::string_view LastPaintErrorMessage(TLastPaintError error) {
  if (error < 0 || error >= kLastPaintErrorCount)
    throw BarcodeRangeFailure("paint result out of range: " + std::to_string(int{error}));
  return kErrorTexts[static_cast<std::size_t>(error)];
}

std::string LastPaintErrorText(TLastPaintError error, int errorPosition, char errorChar) {
  std::string text(LastPaintErrorMessage(error));
  if (error == erCharOutOfSet)
    text += "(" + std::to_string(errorPosition) + ".char - " + std::string(1, errorChar) + ")";
  else if (error == erCharMustBeSpace)
    text = std::to_string(errorPosition) + text;
  return text;
}

std::string CompleteCheckDigit(TTypBarCode type, std::string_view value) {
  std::string s(value);
  switch (type) {
    case bcITF:
      if (LengthIn(s, {5, 13, 15})) s += ' ';
      if (LengthIn(s, {6, 14, 16})) SetAt(s, s.size(), Mod10Check(Slice(s, 1, s.size() - 1), 3));
      break;
    case bcISBN:
    case bcISSN:
    case bcISMN:
      if (s.size() == 11)
        s += "- ";
      else if (s.size() == 12)
        s += ' ';
      if (s.size() >= 13) SetAt(s, 13, IsbnCheck(WithoutChar(Slice(s, 1, 12), '-')));
      break;
    case bcUPCA:
      CompleteMod10(s, 12, 3);
      break;
    case bcUPCE0:
    case bcUPCE1:
      if (s.size() == 6) s.insert(0, 1, '0');
      if (s.size() == 7) s += ' ';
      if (s.size() >= 8) SetAt(s, 8, Mod10Check(ExpandUpcE(s), 3));
      break;
    case bcUPCShipping:
      CompleteMod10(s, 14, 3);
      break;
    case bcJAN8:
      s = "49" + std::string(Copy(s, 3, s.size()));
      CompleteMod10(s, 8, 3);
      break;
    case bcEan8:
      CompleteMod10(s, 8, 3);
      break;
    case bcJAN13:
      s = "49" + std::string(Copy(s, 3, s.size()));
      CompleteMod10(s, 13, 1);
      break;
    case bcEan13:
      CompleteMod10(s, 13, 1);
      break;
    case bcOPC:
      if (s.size() == 9) s += ' ';
      if (s.size() >= 10) SetAt(s, 10, LuhnCheck(s));
      break;
    case bcPZN:
      if (LengthIn(s, {6, 7})) {
        if (s.size() == 6) s += ' ';
        SetAt(s, 7, PznCheck(s));
      }
      break;
    default:
      CatalogueEntryOf(type);  // an unknown type is a range failure, not a silent no-op
      break;
  }
  return s;
}

Validation ValidateBarCode(TTypBarCode type, std::string_view value) {
  if (value.empty()) return Refused(erEmptyCode);
  switch (type) {
    case bcEan13:
    case bcJAN13:
      return ValidateEanLike(type, value, {12, 13, 16, 19}, 13, 1);
    case bcEan8:
    case bcJAN8:
      return ValidateEanLike(type, value, {7, 8, 11, 14}, 8, 3);
    case bcUPCA:
      return ValidateEanLike(type, value, {11, 12, 15, 18}, 12, 3);
    case bcUPCE0:
    case bcUPCE1: {
      if (!LengthIn(value, {8, 11, 14})) return Refused(erBarcodeLengthInvalid);
      std::string tested(Slice(value, 1, 8));
      tested += Slice(value, 10, 14);
      if (auto refusal = CheckChars(type, tested)) return *refusal;
      if (value[0] != '0') return Refused(erFirstCharMustBeZero);
      return Accepted();
    }
    case bcISBN:
    case bcISSN:
    case bcISMN: {
      const std::string rest = WithoutChar(value, '-');
      if (rest.size() > 10 && At(rest, 11) != ' ') return Refused(erCharMustBeSpace, 11);
      if (!LengthIn(rest, {10, 13, 16})) return Refused(erBarcodeLengthInvalid);
      // Character 10 is the ISBN check character, which may be "X".
      std::string tested(Slice(rest, 1, 9));
      tested += Slice(rest, 12, 16);
      if (auto refusal = CheckChars(type, tested)) return *refusal;
      return Accepted();
    }
    case bc25Interleaved:
      if (auto refusal = CheckChars(type, value)) return *refusal;
      if (value.size() % 2 != 0) return Refused(erCountCharMustBeEven);
      return Accepted();
    case bcITF:
      if (auto refusal = CheckChars(type, value)) return *refusal;
      if (!LengthIn(value, {6, 14, 16})) return Refused(erBarcodeLengthInvalid);
      return Accepted();
    case bcUPCShipping: {
      if (!LengthIn(value, {14, 21})) return Refused(erBarcodeLengthInvalid);
      std::string tested(Slice(value, 1, 14));
      tested += Slice(value, 16, 21);
      if (auto refusal = CheckChars(type, tested)) return *refusal;
      return Accepted();
    }
    case bcMSIPlessey:
      if (value.size() > 13) return Refused(erBarcodeLengthInvalid);
      break;
    case bcPostNet:
      if (!LengthIn(value, {5, 9, 11})) return Refused(erBarcodeLengthInvalid);
      break;
    case bcOPC:
      if (value.size() != 10) return Refused(erBarcodeLengthInvalid);
      break;
    case bcABCCodabar: {
      if (auto refusal = CheckChars(type, value)) return *refusal;
      auto framing = [](char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); };
      if (!framing(value.front()) || !framing(value.back())) return Refused(erOK);
      return Accepted();
    }
    case bcPZN:
      if (auto refusal = CheckChars(type, value)) return *refusal;
      if (!LengthIn(value, {6, 7})) return Refused(erOK);
      return Accepted();
    default:
      break;
  }
  if (CatalogueEntryOf(type).checksChars)
    if (auto refusal = CheckChars(type, value)) return *refusal;
  return Accepted();
}

}  // namespace corvantile
