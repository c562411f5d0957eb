/*
 * Expands a value, with its check digits, into a bit string and then writes each bit as five
 * modules. EncodeMsi calls MsiCheckDigit on the text built so far, so a second check digit also
 * covers the first.
 */
#include "core/barcode/Msi.h"

#include <string>

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/MsiTable.h"

namespace corvantile {
namespace {

constexpr std::string_view kZeroBit = "10000";  // narrow bar, wide space
constexpr std::string_view kOneBit = "11100";   // wide bar, narrow space

// The even-position digits as one decimal number; anything but digits is a conversion failure.
unsigned long long DecimalNumber(std::string_view digits) {
  unsigned long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      throw BarcodeConversionFailure("'" + std::string(digits) + "' is not a valid integer value");
    // Tested before the multiplication, so that n * 10 + 9 still fits.
    if (n > (~0ULL - 9) / 10) throw BarcodeRangeFailure("MSI number out of range");
    n = n * 10 + static_cast<unsigned long long>(c - '0');
  }
  return n;
}

}  // namespace

char MsiCheckDigit(std::string_view value) {
  std::size_t sum = 0;
  std::string even;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i % 2 == 0)
      sum += IndexIn(kMsiChars, value[i]);  // A to F count as 10 to 15
    else
      even += value[i];
  }
  // For "1234" the sum is 1 + 3 = 4, then 24 doubled is 48 and adds 4 + 8, giving 16 and the check
  // digit 4.
  const unsigned long long n = DecimalNumber(even);
  if (n > ~0ULL / 2) throw BarcodeRangeFailure("MSI number out of range");
  for (char c : std::to_string(n * 2))
    sum += static_cast<std::size_t>(c - '0');
  // The outer modulo turns 10 into 0 when the sum already ends in 0.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

ModulePattern EncodeMsi(std::string_view value, const EncodeOptions&) {
  std::string chars(value);
  if (chars.size() >= 2) {
    chars += MsiCheckDigit(chars);
    // The size is tested after the first check digit is added, so a 13-character value gets the
    // second one.
    if (chars.size() == 14) chars += MsiCheckDigit(chars);
  }
  std::string bits = "1";  // start
  for (char c : chars)
    bits += kMsiBits.at(IndexIn(kMsiChars, c));
  bits += "00";  // stop
  ModulePattern p;
  for (char b : bits)
    p.modules += b == '1' ? kOneBit : kZeroBit;
  // The text zone leaves a quarter of the width free at each side: 75 modules give 18 and 57.
  p.marks.FirstGroupStart = Length(p.modules) / 4;
  p.marks.FirstGroupEnd = Length(p.modules) - p.marks.FirstGroupStart;
  return p;
}

}  // namespace corvantile
