#include "core/barcode/Code128.h"

#include <algorithm>
#include <string>

#include "core/barcode/Code128Table.h"

namespace corvantile {
namespace {

constexpr std::size_t kSymbolModules = 11;
constexpr std::size_t kStopModules = 13;
constexpr std::size_t kCheckModulus = 103;

constexpr auto kSymbolBlocks = Blocks<kSymbolModules>(
    kCode128Widths, [](std::string_view w) { return WidthsBlock<kSymbolModules>(w, kBar); });
// Start and stop bars may reach into the text zone.
constexpr auto kStartBBlock =
    WidthsBlock<kSymbolModules>(kCode128Widths[kCode128StartB], kGuardBar);
constexpr auto kStartCBlock =
    WidthsBlock<kSymbolModules>(kCode128Widths[kCode128StartC], kGuardBar);
constexpr auto kStopBlock = WidthsBlock<kStopModules>(kCode128StopWidths, kGuardBar);

constexpr CharIndex kValues(kCode128Chars);

// Every byte of the alphabet stands for its own position: code set C values and FNC1 may be
// taken straight as values.
constexpr bool AlphabetUnique() {
  for (std::size_t i = 0; i < kCode128Chars.size(); ++i)
    if (kCode128Chars.find(kCode128Chars[i]) != i) return false;
  return true;
}
static_assert(AlphabetUnique());

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class Symbols {
 public:
  Symbols(ModuleWriter& modules, std::size_t start) : w_(modules), sum_(start) {}
  void Add(std::size_t value) {
    sum_ =
        (sum_ + (weight_ % kCheckModulus) * value) % kCheckModulus;  // no overflow for any length
    ++weight_;
    w_.Put(kSymbolBlocks[value]);
  }
  std::size_t Check() const { return sum_; }

 private:
  ModuleWriter& w_;
  std::size_t sum_;
  std::size_t weight_ = 1;
};

ModulePattern Code128(std::string_view value, bool withFnc1, const EncodeOptions& options) {
  // One code set for the whole symbol: C for an even count of digits, B for anything else.
  const bool setC = value.size() % 2 == 0 && AllDigits(value);
  const std::size_t count = (withFnc1 ? 1 : 0) + (setC ? value.size() / 2 : value.size());

  ModulePattern p;
  // Start, the symbols, the check character and the stop.
  ModuleWriter w(p.modules, kSymbolModules * (count + 2) + kStopModules);
  w.Put(setC ? kStartCBlock : kStartBBlock);
  p.marks.FirstGroupStart = w.Length() + 1;
  Symbols symbols(w, static_cast<std::size_t>(setC ? kCode128StartC : kCode128StartB));
  if (withFnc1) symbols.Add(kCode128Fnc1);
  if (setC) {
    for (std::size_t i = 0; i + 1 < value.size(); i += 2)
      symbols.Add(static_cast<std::size_t>(value[i] - '0') * 10 +
                  static_cast<std::size_t>(value[i + 1] - '0'));
  } else {
    for (char c : value)
      symbols.Add(kValues.Of(c));
  }
  if (options.autoCheckDigit) w.Put(kSymbolBlocks[symbols.Check()]);
  p.marks.FirstGroupEnd = w.Length() - 1;
  w.Put(kStopBlock);
  w.Finish();
  return p;
}

}  // namespace

ModulePattern EncodeCode128(std::string_view value, const EncodeOptions& options) {
  return Code128(value, false, options);
}

ModulePattern EncodeEan128(std::string_view value, const EncodeOptions& options) {
  return Code128(value, true, options);
}

}  // namespace corvantile
