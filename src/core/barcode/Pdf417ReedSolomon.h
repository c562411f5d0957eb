// Reed-Solomon error correction of PDF417 over the prime field of 929 elements, as
// ISO/IEC 15438 defines it: the generator polynomial of level L is the product of (x - 3^i)
// for i = 1 .. 2^(L+1).
#pragma once

#include <span>
#include <vector>

namespace corvantile {

inline constexpr int kPdf417Modulus = 929;
inline constexpr int kPdf417MaxLevel = 8;

// Number of error-correction codewords of a level: 2 to the power (level + 1).
int Pdf417EcCount(int level);

// Coefficients a0 .. a(k-1) of the monic generator x^k + a(k-1) x^(k-1) + ... + a0 of a level,
// in the order the standard's coefficient table lists them. Throws BarcodeRangeFailure for a
// level outside 0..8.
const std::vector<int>& Pdf417GeneratorCoefficients(int level);

// The error-correction codewords of `data` (every codeword before them, length descriptor
// included), in the order they follow the data in the symbol.
std::vector<int> Pdf417ErrorCorrection(std::span<const int> data, int level);

}  // namespace corvantile
