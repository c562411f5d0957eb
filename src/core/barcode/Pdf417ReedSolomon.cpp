#include "core/barcode/Pdf417ReedSolomon.h"

#include <array>
#include <cstdint>
#include <string>

#include "core/barcode/BarcodeFailure.h"

namespace corvantile {
namespace {

int MulMod(int a, int b) {
  return static_cast<int>(static_cast<std::int64_t>(a) * b % kPdf417Modulus);
}

std::vector<int> Generator(int level) {
  const int k = Pdf417EcCount(level);
  // Lowest power first; starts as the constant polynomial 1.
  std::vector<int> g{1};
  int root = 1;
  for (int i = 1; i <= k; ++i) {
    root = MulMod(root, 3);
    std::vector<int> next(g.size() + 1, 0);
    for (std::size_t j = 0; j < g.size(); ++j) {
      next[j + 1] = (next[j + 1] + g[j]) % kPdf417Modulus;
      next[j] = (next[j] + kPdf417Modulus - MulMod(root, g[j])) % kPdf417Modulus;
    }
    g = std::move(next);
  }
  g.pop_back();  // the leading 1
  return g;
}

void CheckLevel(int level) {
  if (level < 0 || level > kPdf417MaxLevel)
    throw BarcodeRangeFailure("PDF417 error correction level out of range: " +
                              std::to_string(level));
}

}  // namespace

int Pdf417EcCount(int level) {
  CheckLevel(level);
  return 2 << level;
}

const std::vector<int>& Pdf417GeneratorCoefficients(int level) {
  CheckLevel(level);
  // Built once for all levels; 1022 coefficients in all.
  static const std::array<std::vector<int>, kPdf417MaxLevel + 1> kTables = [] {
    std::array<std::vector<int>, kPdf417MaxLevel + 1> t;
    for (int l = 0; l <= kPdf417MaxLevel; ++l)
      t[static_cast<std::size_t>(l)] = Generator(l);
    return t;
  }();
  return kTables[static_cast<std::size_t>(level)];
}

std::vector<int> Pdf417ErrorCorrection(std::span<const int> data, int level) {
  const std::vector<int>& a = Pdf417GeneratorCoefficients(level);
  const std::size_t k = a.size();
  // Division of data(x) * x^k by the generator; c holds the remainder, c[k-1] highest.
  std::vector<int> c(k, 0);
  for (int d : data) {
    if (d < 0 || d >= kPdf417Modulus)
      throw BarcodeRangeFailure("PDF417 codeword out of range: " + std::to_string(d));
    const int t = (d + c[k - 1]) % kPdf417Modulus;
    for (std::size_t j = k - 1; j > 0; --j)
      c[j] = (c[j - 1] + kPdf417Modulus - MulMod(t, a[j])) % kPdf417Modulus;
    c[0] = (kPdf417Modulus - MulMod(t, a[0])) % kPdf417Modulus;
  }
  std::vector<int> out;
  out.reserve(k);
  for (std::size_t j = k; j-- > 0;)
    out.push_back((kPdf417Modulus - c[j]) % kPdf417Modulus);
  return out;
}

}  // namespace corvantile
