#include "core/barcode/TwoOfFive.h"

#include <array>

#include "core/barcode/TwoOfFiveTable.h"

namespace corvantile {
namespace {

// Which elements carry a digit's five widths.
enum class Carrier { kAlternating, kBars, kSpaces };

struct Variant {
  Carrier carrier;
  int wide;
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
  return IndexIn(kDigitChars, c);
}

std::size_t Width(char element, int wide) {
  return element == 'W' ? static_cast<std::size_t>(wide) : 1;
}

ModulePattern Discrete(std::string_view value, const Variant& variant) {
  ModulePattern p;
  std::string& m = p.modules;
  m = variant.start;
  p.marks.FirstGroupStart = Length(variant.start) + 1;
  for (char c : value) {
    std::size_t d = Digit(c);
    if (variant.coopDigits) d = kCoopDigit.at(d);
    const std::string_view widths = kTwoOfFiveWidths.at(d);
    switch (variant.carrier) {
      case Carrier::kAlternating:
        AppendNarrowWide(m, widths, variant.wide, kBar);
        m += kSpace;
        break;
      case Carrier::kBars:
        for (char e : widths) {
          m.append(Width(e, variant.wide), kBar);
          m += kSpace;
        }
        break;
      case Carrier::kSpaces:
        for (char e : widths) {
          m.append(Width(e, variant.wide), kSpace);
          m += kBar;
        }
        break;
    }
  }
  p.marks.FirstGroupEnd = Length(m) - 1;
  m += variant.stop;
  return p;
}

}  // namespace

ModulePattern Encode25Datalogic(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kDatalogic);
}

ModulePattern Encode25Matrix(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kMatrix);
}

ModulePattern Encode25Coop(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kCoop);
}

ModulePattern Encode25Industrial(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kIndustrial);
}

ModulePattern Encode25Iata(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kIata);
}

ModulePattern Encode25Invert(std::string_view value, const EncodeOptions&) {
  return Discrete(value, kInvert);
}

ModulePattern EncodeInterleaved25(std::string_view value, const EncodeOptions&) {
  ModulePattern p;
  std::string& m = p.modules;
  m.assign(kQuietZone, kBlank);
  // Never lengthened: the interleaved start and stop stay out of the text zone.
  AppendNarrowWide(m, kInterleavedStart, kInterleavedWide, kBar);
  p.marks.FirstGroupStart = Length(m) + 1;
  // A trailing unpaired digit is left out.
  for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
    const std::string_view bars = kTwoOfFiveWidths.at(Digit(value[i]));
    const std::string_view spaces = kTwoOfFiveWidths.at(Digit(value[i + 1]));
    for (std::size_t e = 0; e < bars.size(); ++e) {
      m.append(Width(bars[e], kInterleavedWide), kBar);
      m.append(Width(spaces.at(e), kInterleavedWide), kSpace);
    }
  }
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendNarrowWide(m, kInterleavedStop, kInterleavedWide, kBar);
  m.append(kQuietZone, kBlank);
  return p;
}

ModulePattern EncodeUpcShipping(std::string_view value, const EncodeOptions& options) {
  constexpr std::size_t kAddOnGap = 9;
  const std::string_view addOnDigits = Slice(value, 16, 21);
  std::string addOn;
  if (!addOnDigits.empty()) {
    addOn = EncodeInterleaved25(addOnDigits, options).modules;
    addOn.front() = kAddOnSpace;  // its first quiet-zone module starts the add-on zone
    addOn.insert(0, kAddOnGap, kBlank);
  }
  ModulePattern p = EncodeInterleaved25(Slice(value, 1, 14), options);
  const int mainLength = Length(p.modules);
  p.modules += addOn;
  p.marks.AddOnStart = mainLength + (addOn.empty() ? 0 : ToInt(kAddOnGap)) + 20;
  return p;
}

}  // namespace corvantile
