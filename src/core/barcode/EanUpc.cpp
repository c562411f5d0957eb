#include "core/barcode/EanUpc.h"

#include <initializer_list>

#include "core/barcode/CheckDigits.h"
#include "core/barcode/EanUpcTables.h"

namespace corvantile {
namespace {

constexpr std::size_t kAddOnGap = 9;  // then the zone marker: ten modules before the add-on
constexpr int kTextRoom = 8;

// Guard bars may reach into the text zone.
void AppendGuard(std::string& out, std::string_view guard) {
  AppendModules(out, guard, kGuardBar);
}

std::size_t Digit(char c) {
  return IndexIn(kDigitChars, c);
}

void AppendDigit(std::string& out, char digit, char set) {
  const std::size_t d = Digit(digit);
  out += set == 'A' ? kEanSetA.at(d) : set == 'B' ? kEanSetB.at(d) : kEanSetC.at(d);
}

// Every bar module inside 1-based positions from..to gets guard length.
void Lengthen(std::string& modules, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i <= to; ++i)
    if (At(modules, i) == kBar) SetAt(modules, i, kGuardBar);
}

ModulePattern Ean13(std::string_view v) {
  ModulePattern p;
  std::string& m = p.modules;
  AppendGuard(m, kEanNormalGuard);
  p.marks.FirstGroupStart = 4;
  const std::string_view parity = kEan13Parity.at(Digit(At(v, 1)));
  for (std::size_t i = 2; i <= 7; ++i)
    AppendDigit(m, At(v, i), At(parity, i - 1));
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendGuard(m, kEanCentreGuard);
  p.marks.SecondGroupStart = Length(m) + 1;
  for (std::size_t i = 8; i <= 13; ++i)
    AppendDigit(m, At(v, i), 'C');
  p.marks.SecondGroupEnd = Length(m) - 1;
  AppendGuard(m, kEanNormalGuard);
  if (v.size() > 13) AppendAddOn(p, Slice(v, 15, 19));
  return p;
}

ModulePattern UpcE(std::string_view v, const EncodeOptions& options,
                   const std::array<std::string_view, 10>& parities) {
  ModulePattern p;
  std::string& m = p.modules;
  AppendGuard(m, kEanNormalGuard);
  p.marks.FirstGroupStart = 4;
  const std::string_view parity = parities.at(Digit(At(v, 8)));
  for (std::size_t i = 2; i <= 7; ++i)
    AppendDigit(m, At(v, i), At(parity, i - 1));
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendGuard(m, kUpcESpecialGuard);
  p.marks.TrailerPos = Length(m) + 1;
  if (options.showLabels && v.size() <= 8) m.append(5, kBlank);
  if (v.size() > 8) AppendAddOn(p, Slice(v, 10, 14));
  AddTextRoom(p, options.showLabels);
  return p;
}

ModulePattern BookNumber(std::string_view prefix, std::string_view value,
                         const EncodeOptions& options) {
  ModulePattern p = Ean13(Ean13Form(prefix, value));
  AddTextRoom(p, options.showLabels);
  return p;
}

}  // namespace

void AddTextRoom(ModulePattern& pattern, bool showLabels) {
  if (!showLabels) return;
  pattern.modules.insert(0, kTextRoom, kBlank);
  LayoutMarks& k = pattern.marks;
  for (int* mark : {&k.FirstGroupStart, &k.FirstGroupEnd, &k.SecondGroupStart, &k.SecondGroupEnd,
                    &k.AddOnStart, &k.TrailerPos})
    *mark += kTextRoom;
}

void AppendAddOn(ModulePattern& pattern, std::string_view addOn) {
  std::string& m = pattern.modules;
  const int before = Length(m);
  m.append(kAddOnGap, kSpace);
  pattern.marks.AddOnStart = before + ToInt(kAddOnGap) + 1;
  m += kAddOnSpace;
  AppendModules(m, kAddOnGuard, kBar);
  if (addOn.size() == 2) {
    const std::size_t n = Digit(addOn[0]) * 10 + Digit(addOn[1]);
    const std::string_view parity = kAddOn2Parity.at(n % 4);
    AppendDigit(m, addOn[0], parity[0]);
    AppendModules(m, kAddOnDelineator, kBar);
    AppendDigit(m, addOn[1], parity[1]);
  } else if (addOn.size() == 5) {
    const std::size_t s = 3 * (Digit(addOn[0]) + Digit(addOn[2]) + Digit(addOn[4])) +
                          9 * (Digit(addOn[1]) + Digit(addOn[3]));
    const std::string_view parity = kAddOn5Parity.at(s % 10);
    for (std::size_t i = 0; i < 5; ++i) {
      if (i > 0) AppendModules(m, kAddOnDelineator, kBar);
      AppendDigit(m, addOn[i], parity[i]);
    }
  }
}

std::string Ean13Form(std::string_view prefix, std::string_view value) {
  std::string s(prefix);
  s += WithoutChar(value, '-');
  if (s.size() == 12) s += ' ';
  if (s.size() > 12) SetAt(s, 13, Mod10Check(Slice(s, 1, 12), 1));
  return s;
}

ModulePattern EncodeEan13(std::string_view value, const EncodeOptions& options) {
  ModulePattern p = Ean13(value);
  AddTextRoom(p, options.showLabels);
  return p;
}

ModulePattern EncodeEan8(std::string_view v, const EncodeOptions&) {
  ModulePattern p;
  if (v.size() <= 7) return p;
  std::string& m = p.modules;
  AppendGuard(m, kEanNormalGuard);
  p.marks.FirstGroupStart = 4;
  for (std::size_t i = 1; i <= 4; ++i)
    AppendDigit(m, At(v, i), 'A');
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendGuard(m, kEanCentreGuard);
  p.marks.SecondGroupStart = Length(m) + 1;
  for (std::size_t i = 5; i <= 8; ++i)
    AppendDigit(m, At(v, i), 'C');
  p.marks.SecondGroupEnd = Length(m) - 1;
  AppendGuard(m, kEanNormalGuard);
  if (v.size() > 8) AppendAddOn(p, Slice(v, 10, 14));
  return p;
}

ModulePattern EncodeUpcA(std::string_view v, const EncodeOptions& options) {
  ModulePattern p;
  std::string& m = p.modules;
  AppendGuard(m, kEanNormalGuard);
  // The left text group starts after the number-system digit's modules.
  p.marks.FirstGroupStart = 3 + 8;
  for (std::size_t i = 1; i <= 6; ++i)
    AppendDigit(m, At(v, i), 'A');
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendGuard(m, kEanCentreGuard);
  p.marks.SecondGroupStart = Length(m) + 1;
  for (std::size_t i = 7; i <= 12; ++i)
    AppendDigit(m, At(v, i), 'C');
  p.marks.SecondGroupEnd = Length(m) - 8;
  AppendGuard(m, kEanNormalGuard);
  p.marks.TrailerPos = Length(m) + 1;
  Lengthen(m, 4, 10);   // number-system digit
  Lengthen(m, 86, 92);  // check digit
  if (options.showLabels && v.size() <= 12) m.append(9, kBlank);
  if (v.size() > 12) AppendAddOn(p, Slice(v, 14, 18));
  AddTextRoom(p, options.showLabels);
  return p;
}

ModulePattern EncodeUpcE0(std::string_view value, const EncodeOptions& options) {
  return UpcE(value, options, kUpcE0Parity);
}

ModulePattern EncodeUpcE1(std::string_view value, const EncodeOptions& options) {
  return UpcE(value, options, kUpcE1Parity);
}

ModulePattern EncodeIsbn(std::string_view value, const EncodeOptions& options) {
  return BookNumber(kIsbnPrefix, value, options);
}

ModulePattern EncodeIssn(std::string_view value, const EncodeOptions& options) {
  return BookNumber(kIssnPrefix, value, options);
}

ModulePattern EncodeIsmn(std::string_view value, const EncodeOptions& options) {
  return BookNumber(kIsmnPrefix, value, options);
}

ModulePattern EncodeJan13(std::string_view value, const EncodeOptions& options) {
  return BookNumber("", value, options);
}

}  // namespace corvantile
