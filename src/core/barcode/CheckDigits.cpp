#include "core/barcode/CheckDigits.h"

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
  const int check = sum % 11;
  return check == 10 ? 'X' : DigitChar(check);
}

char LuhnCheck(std::string_view digits) {
  int sum = 0;
  for (std::size_t i = 1; i <= 9; ++i) {
    int d = DigitValue(At(digits, i));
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
  return static_cast<char>(48 + sum % 11);
}

}  // namespace corvantile
