/*
 * Computes the check characters that are part of a barcode value itself. CheckCharacter selects
 * the rule for a scheme and first brings the body into the shape that rule expects: a UPC-E body
 * is expanded to eleven digits and an ISBN loses its dashes. Nothing here keeps state, so the
 * functions can be called in any order.
 */
#include "core/barcode/CheckDigits.h"

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Modules.h"

namespace corvantile {
namespace {

char DigitChar(int value) {
  return static_cast<char>('0' + value);
}

}  // namespace

char Mod10Check(std::string_view digits, int firstWeight) {
  int sum = 0;
  int weight = firstWeight;
  for (char c : digits) {
    sum += weight * DigitValue(c);
    weight = weight == 3 ? 1 : 3;
  }
  // Truncating remainder: characters below "0" give a negative sum, still a digit in the end.
  return DigitChar((10 - sum % 10) % 10);
}

char IsbnCheck(std::string_view dashFree) {
  int sum = 0;
  for (std::size_t i = 1; i <= 9; ++i)
    sum += static_cast<int>(i) * DigitValue(At(dashFree, i));
  // "030640615" sums to 145 and leaves 2; only a remainder of 10 has no digit of its own.
  const int check = sum % 11;
  return check == 10 ? 'X' : DigitChar(check);
}

char LuhnCheck(std::string_view digits) {
  int sum = 0;
  for (std::size_t i = 1; i <= 9; ++i) {
    int d = DigitValue(At(digits, i));
    // With nine digits the odd positions from the left are also the odd ones from the right, so
    // the last digit is doubled, as Luhn requires.
    if (i % 2 == 1) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
  }
  return DigitChar((10 - sum % 10) % 10);
}

char PznCheck(std::string_view digits) {
  int sum = 0;
  for (std::size_t i = 1; i <= 6; ++i)
    sum += DigitValue(At(digits, i)) * static_cast<int>(i + 1);
  // The weights run from 2 to 7: "123456" sums to 112 and leaves 2.
  return static_cast<char>(48 + sum % 11);
}

std::string ExpandUpcE(std::string_view v) {
  // Position 7 decides where the suppressed zeros return: "0123451" becomes "01210000345" and
  // "0123457" becomes "01234500007".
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

char CheckCharacter(CheckScheme scheme, std::string_view body) {
  switch (scheme) {
    case CheckScheme::kMod10Weight3:
      return Mod10Check(body, 3);
    case CheckScheme::kMod10Weight1:
      return Mod10Check(body, 1);
    case CheckScheme::kUpcEMod10:
      return Mod10Check(ExpandUpcE(body), 3);
    case CheckScheme::kIsbnMod11:
      return IsbnCheck(WithoutChar(body, '-'));
    case CheckScheme::kLuhn:
      return LuhnCheck(body);
    case CheckScheme::kPznMod11:
      return PznCheck(body);
    default:
      throw BarcodeRangeFailure("the encoder appends this check character");
  }
}

}  // namespace corvantile
