/*
 * Turns digits into bar and space modules in two ways. The discrete variants take one digit at a
 * time from a table of finished digit blocks, built at compile time from a Variant and the shared
 * width strings, and one common routine sets them between the variant's start and stop. The
 * interleaved form takes two digits at once from a table of 100 pairs and adds quiet zones;
 * UPC-Shipping joins two such symbols. The digit values index these tables directly, so they must
 * lie in 0 to 9.
 */
#include "core/barcode/TwoOfFive.h"

#include <array>

#include "core/barcode/TwoOfFiveTable.h"

namespace corvantile {
namespace {

// Which elements carry a digit's five widths.
enum class Carrier { kAlternating, kBars, kSpaces };

struct Variant {
  Carrier carrier;
  // Modules in a wide element, where a narrow one has 1. kDigitModules is sized for 3 at most.
  int wide;
  // Start and stop are spelled out module by module, so a change of `wide` does not reach them.
  std::string_view start;
  std::string_view stop;
  bool coopDigits;
};

constexpr Variant kDatalogic{Carrier::kAlternating, 2, "2020", "2202", false};
constexpr Variant kMatrix{Carrier::kAlternating, 2, "22202020", "2220202", false};
constexpr Variant kCoop{Carrier::kAlternating, 2, "220220", "20022", true};
constexpr Variant kIndustrial{Carrier::kBars, 2, "22022020", "2202022", false};
constexpr Variant kIata{Carrier::kBars, 3, "2020", "22202", false};
constexpr Variant kInvert{Carrier::kSpaces, 3, "20002000202", "0002020002", false};

// Coop 2 of 5 draws every digit with the widths of another one.
constexpr std::array<std::size_t, 10> kCoopDigit = {3, 7, 4, 0, 2, 9, 6, 1, 8, 5};

constexpr std::size_t kQuietZone = 10;
constexpr int kInterleavedWide = 2;

std::size_t Digit(char c) {
  return DigitIndex(c);
}

constexpr std::size_t Width(char element, int wide) {
  return element == 'W' ? static_cast<std::size_t>(wide) : 1;
}

// A digit's modules in a discrete variant, gap included: at most five elements three modules
// wide, each with a one-module partner.
constexpr std::size_t kDigitModules = 5 * 4;
using DigitBlock = ModuleBlock<kDigitModules>;

// The widths NNWWN of digit 0 give 1 + 1 + 2 + 2 + 1 modules and a gap, 8 in all, when alternating
// with a wide of 2. Carried by bars with a wide of 3 they give 9 modules of bars and 5 single
// spaces, 14 in all.
constexpr DigitBlock DiscreteDigit(std::string_view widths, const Variant& variant) {
  DigitBlock block;
  switch (variant.carrier) {
    case Carrier::kAlternating:
      block = NarrowWideBlock<kDigitModules>(widths, variant.wide, kBar);
      // Five alternating elements end on a bar, which would merge with the first bar of the next
      // digit without this space.
      block.Add(1, kSpace);
      break;
    case Carrier::kBars:
      for (char e : widths) {
        block.Add(Width(e, variant.wide), kBar);
        block.Add(1, kSpace);
      }
      break;
    // The block ends on a bar and the next digit begins with a space, so no gap is needed.
    case Carrier::kSpaces:
      for (char e : widths) {
        block.Add(Width(e, variant.wide), kSpace);
        block.Add(1, kBar);
      }
      break;
  }
  return block;
}

// Indexed by the digit written; Coop draws it with another digit's widths.
constexpr std::array<DigitBlock, 10> DiscreteDigits(const Variant& variant) {
  std::array<DigitBlock, 10> blocks{};
  for (std::size_t d = 0; d < 10; ++d)
    blocks[d] = DiscreteDigit(kTwoOfFiveWidths[variant.coopDigits ? kCoopDigit[d] : d], variant);
  return blocks;
}

struct DiscreteTables {
  // A constexpr object can hold a reference only to something with static storage, such as the
  // namespace constants above.
  const Variant& variant;
  std::array<DigitBlock, 10> digits;
};

constexpr DiscreteTables kDatalogicTables{kDatalogic, DiscreteDigits(kDatalogic)};
constexpr DiscreteTables kMatrixTables{kMatrix, DiscreteDigits(kMatrix)};
constexpr DiscreteTables kCoopTables{kCoop, DiscreteDigits(kCoop)};
constexpr DiscreteTables kIndustrialTables{kIndustrial, DiscreteDigits(kIndustrial)};
constexpr DiscreteTables kIataTables{kIata, DiscreteDigits(kIata)};
constexpr DiscreteTables kInvertTables{kInvert, DiscreteDigits(kInvert)};

ModulePattern Discrete(std::string_view value, const DiscreteTables& tables) {
  const Variant& variant = tables.variant;
  ModulePattern p;
  // 20 modules a digit is an upper bound: the alternating variants draw 8, Industrial 12, IATA and
  // Invert 14.
  ModuleWriter w(p.modules,
                 variant.start.size() + value.size() * kDigitModules + variant.stop.size());
  w.Put(variant.start);
  // The marks count modules from 1. One Datalogic digit after the 4-module start fills modules 5
  // to 12, and the group is marked 5 to 11, which leaves out the closing gap.
  p.marks.FirstGroupStart = Length(variant.start) + 1;
  for (char c : value)
    w.Put(tables.digits[Digit(c)]);
  p.marks.FirstGroupEnd = w.Length() - 1;
  w.Put(variant.stop);
  w.Finish();
  return p;
}

// A pair of digits interleaved: the first one's widths on the bars, the second one's on the
// spaces.
constexpr std::size_t kPairModules = 2 * (3 + 2 * kInterleavedWide);
using PairBlock = ModuleBlock<kPairModules>;

// Entry 12 puts WNNNW on the bars and NWNNW on the spaces, which gives the widths 2 1 1 2 1 1 1 1
// 2 2. Each digit has two wide and three narrow elements, so a pair takes 14 modules whatever its
// digits, and it ends on a space that parts it from the next bar.
constexpr std::array<PairBlock, 100> InterleavedPairs() {
  std::array<PairBlock, 100> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    const std::string_view bars = kTwoOfFiveWidths[n / 10];
    const std::string_view spaces = kTwoOfFiveWidths[n % 10];
    for (std::size_t e = 0; e < bars.size(); ++e) {
      pairs[n].Add(Width(bars[e], kInterleavedWide), kBar);
      pairs[n].Add(Width(spaces[e], kInterleavedWide), kSpace);
    }
  }
  return pairs;
}
constexpr std::array<PairBlock, 100> kInterleavedPairs = InterleavedPairs();

// Never lengthened: the interleaved start and stop stay out of the text zone.
constexpr auto kInterleavedStartBlock =
    NarrowWideBlock<kPairModules>(kInterleavedStart, kInterleavedWide, kBar);
constexpr auto kInterleavedStopBlock =
    NarrowWideBlock<kPairModules>(kInterleavedStop, kInterleavedWide, kBar);

}  // namespace

ModulePattern Encode25Datalogic(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kDatalogicTables);
}

ModulePattern Encode25Matrix(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kMatrixTables);
}

ModulePattern Encode25Coop(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kCoopTables);
}

ModulePattern Encode25Industrial(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kIndustrialTables);
}

ModulePattern Encode25Iata(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kIataTables);
}

ModulePattern Encode25Invert(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kInvertTables);
}

ModulePattern EncodeInterleaved25(std::string_view value, const EncodeOptions&) {
  ModulePattern p;
  // Start and stop take 4 modules each, so "1234" needs 20 + 4 + 28 + 4 = 56.
  ModuleWriter w(p.modules, 2 * kQuietZone + kInterleavedStartBlock.size +
                                value.size() / 2 * kPairModules + kInterleavedStopBlock.size);
  w.Put(kQuietZone, kBlank);
  w.Put(kInterleavedStartBlock);
  p.marks.FirstGroupStart = w.Length() + 1;
  // A trailing unpaired digit is left out.
  for (std::size_t i = 0; i + 1 < value.size(); i += 2)
    w.Put(kInterleavedPairs[Digit(value[i]) * 10 + Digit(value[i + 1])]);
  p.marks.FirstGroupEnd = w.Length() - 1;
  w.Put(kInterleavedStopBlock);
  w.Put(kQuietZone, kBlank);
  w.Finish();
  return p;
}

// Characters 1 to 14 form the main symbol and 16 to 21 the add-on; character 15 is not read. Only
// the add-on's modules are kept, so the group marks are those of the main symbol.
ModulePattern EncodeUpcShipping(std::string_view value, const EncodeOptions& options) {
  constexpr std::size_t kAddOnGap = 9;
  const std::string_view addOnDigits = Slice(value, 16, 21);
  std::string addOn;
  if (!addOnDigits.empty()) {
    addOn = EncodeInterleaved25(addOnDigits, options).modules;
    addOn.front() = kAddOnSpace;  // its first quiet-zone module starts the add-on zone
    // The gap goes in after the mark is set, since front() would otherwise change the first gap
    // module.
    addOn.insert(0, kAddOnGap, kBlank);
  }
  ModulePattern p = EncodeInterleaved25(Slice(value, 1, 14), options);
  const int mainLength = Length(p.modules);
  p.modules += addOn;
  // With 14 main digits the main symbol has 126 modules, so the mark is 126 + 9 + 20 = 155 with an
  // add-on and 146 without.
  p.marks.AddOnStart = mainLength + (addOn.empty() ? 0 : ToInt(kAddOnGap)) + 20;
  return p;
}

}  // namespace corvantile
