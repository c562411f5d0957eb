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

// The division for k = 2^(level + 1) codewords. The remainder slides down a zeroed buffer, one
// place a data codeword, so that every step adds t times a coefficient to each of its k places
// without moving them. A place stays in the remainder for k steps and takes at most 928 x 928
// each time, so it needs reducing only when it leaves: k x 928 x 928 < 2^32 for k up to 512.
template <std::size_t K>
std::vector<int> Remainder(std::span<const int> data, const std::vector<int>& coefficients) {
  static_assert(K * (kPdf417Modulus - 1) * (kPdf417Modulus - 1) <= UINT32_MAX);
  constexpr auto kModulus = static_cast<std::uint32_t>(kPdf417Modulus);
  // Subtracting t a(j) is adding t (929 - a(j)).
  std::array<std::uint32_t, K> negated{};
  for (std::size_t j = 0; j < K; ++j)
    negated[j] = (kModulus - static_cast<std::uint32_t>(coefficients[j])) % kModulus;
  std::vector<std::uint32_t> places(data.size() + K, 0);
  std::size_t low = data.size();  // places[low + j] holds the coefficient of x^j
  for (int d : data) {
    if (d < 0 || d >= kPdf417Modulus)
      throw BarcodeRangeFailure("PDF417 codeword out of range: " + std::to_string(d));
    const std::uint32_t t = (static_cast<std::uint32_t>(d) + places[low + K - 1]) % kModulus;
    --low;
    std::uint32_t* c = places.data() + low;
    for (std::size_t j = 0; j < K; ++j)
      c[j] += t * negated[j];
  }
  std::vector<int> out(K);
  for (std::size_t j = 0; j < K; ++j)
    out[K - 1 - j] = static_cast<int>((kModulus - places[low + j] % kModulus) % kModulus);
  return out;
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
  switch (level) {
    case 0:
      return Remainder<2>(data, a);
    case 1:
      return Remainder<4>(data, a);
    case 2:
      return Remainder<8>(data, a);
    case 3:
      return Remainder<16>(data, a);
    case 4:
      return Remainder<32>(data, a);
    case 5:
      return Remainder<64>(data, a);
    case 6:
      return Remainder<128>(data, a);
    case 7:
      return Remainder<256>(data, a);
    default:
      return Remainder<512>(data, a);
  }
}

}  // namespace corvantile
