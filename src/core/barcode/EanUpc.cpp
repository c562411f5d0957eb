/*
 * Draws the EAN and UPC symbols as module strings with marks for the printed text. Each encoder
 * writes guards and digits through a ModuleWriter, finishes it, and only then appends an add-on
 * with a second writer on the same string. Book numbers and JAN codes are first turned into a
 * 13-digit form and share the EAN 13 path. Marks are 1-based module positions, so whatever puts
 * blanks in front must move them too.
 */
#include "core/barcode/EanUpc.h"

#include <initializer_list>

#include "core/barcode/CheckDigits.h"
#include "core/barcode/EanUpcTables.h"

namespace corvantile {
namespace {

constexpr std::size_t kAddOnGap = 9;  // then the zone marker: ten modules before the add-on
constexpr int kTextRoom = 8;
constexpr std::size_t kDigitModules = 7;
// Six is the length of the longest guard, the closing one of UPC-E; the shorter guards use the
// same block type.
constexpr std::size_t kGuardModules = 6;
// Modules of the symbols without text room: guards and digits.
constexpr std::size_t kEan13Modules = 3 + 6 * 7 + 5 + 6 * 7 + 3;  // also UPC-A
constexpr std::size_t kEan8Modules = 3 + 4 * 7 + 5 + 4 * 7 + 3;
// Only six digits are drawn: the number system and the check digit show in the choice of digit
// sets, not in bars of their own.
constexpr std::size_t kUpcEModules = 3 + 6 * 7 + 6;
constexpr std::size_t kUpcETrailerRoom = 5;  // for the check digit printed right of the bars
// The gap, the zone marker, the guard, five digits and four delineators.
constexpr std::size_t kAddOnModules = kAddOnGap + 1 + 4 + 5 * 7 + 4 * 2;
// Room for the longest pattern: text room, UPC-A and the add-on.
constexpr std::size_t kLongestPattern = kTextRoom + kEan13Modules + kAddOnModules;

template <std::size_t Rows>
constexpr std::array<ModuleBlock<kDigitModules>, Rows> DigitBlocks(
    const std::array<std::string_view, Rows>& set) {
  return Blocks<kDigitModules>(
      set, [](std::string_view m) { return BitsBlock<kDigitModules>(m, kBar); });
}
constexpr auto kSetABlocks = DigitBlocks(kEanSetA);
constexpr auto kSetBBlocks = DigitBlocks(kEanSetB);
constexpr auto kSetCBlocks = DigitBlocks(kEanSetC);

// Guard bars may reach into the text zone.
constexpr auto kNormalGuardBlock = BitsBlock<kGuardModules>(kEanNormalGuard, kGuardBar);
constexpr auto kCentreGuardBlock = BitsBlock<kGuardModules>(kEanCentreGuard, kGuardBar);
constexpr auto kUpcESpecialGuardBlock = BitsBlock<kGuardModules>(kUpcESpecialGuard, kGuardBar);
constexpr auto kAddOnGuardBlock = BitsBlock<kGuardModules>(kAddOnGuard, kBar);
constexpr auto kAddOnDelineatorBlock = BitsBlock<kGuardModules>(kAddOnDelineator, kBar);

std::size_t Digit(char c) {
  return DigitIndex(c);
}

void AppendDigit(ModuleWriter& w, char digit, char set) {
  // The character indexes the tables directly, and a set letter other than A or B selects set C.
  const std::size_t d = Digit(digit);
  w.Put(set == 'A' ? kSetABlocks[d] : set == 'B' ? kSetBBlocks[d] : kSetCBlocks[d]);
}

// Every bar module inside 1-based positions from..to gets guard length.
void Lengthen(std::string& modules, std::size_t from, std::size_t to) {
  // Spaces and bars that already have guard length stay as they are.
  for (std::size_t i = from; i <= to; ++i)
    if (At(modules, i) == kBar) SetAt(modules, i, kGuardBar);
}

// Room for every pattern of the family and its writers, reserved once.
void Reserve(ModulePattern& p) {
  p.modules.reserve(kLongestPattern + ModuleWriter::kSlack);
}

// Every mark moved by the text room, set or not, as AddTextRoom moves them.
void ShiftMarks(LayoutMarks& k) {
  for (int* mark : {&k.FirstGroupStart, &k.FirstGroupEnd, &k.SecondGroupStart, &k.SecondGroupEnd,
                    &k.AddOnStart, &k.TrailerPos})
    *mark += kTextRoom;
}

// With `textRoom` the blanks come first, written with the rest rather than put in front after.
ModulePattern Ean13(std::string_view v, bool textRoom) {
  // The first digit has no bars of its own; it selects the parity row that tells which set, A or
  // B, draws each of the next six digits.
  ModulePattern p;
  Reserve(p);
  const int room = textRoom ? kTextRoom : 0;
  ModuleWriter w(p.modules, static_cast<std::size_t>(room) + kEan13Modules);
  w.Put(static_cast<std::size_t>(room), kBlank);
  // Marks as without the room; the room moves them all at the end.
  p.marks.FirstGroupStart = 4;
  w.Put(kNormalGuardBlock);
  const std::string_view parity = kEan13Parity.at(Digit(At(v, 1)));
  for (std::size_t i = 2; i <= 7; ++i)
    AppendDigit(w, At(v, i), At(parity, i - 1));
  // Without room this is 3 + 42 - 1 = 44, one short of the last module of the left half.
  p.marks.FirstGroupEnd = w.Length() - room - 1;
  w.Put(kCentreGuardBlock);
  p.marks.SecondGroupStart = w.Length() - room + 1;
  for (std::size_t i = 8; i <= 13; ++i)
    AppendDigit(w, At(v, i), 'C');
  p.marks.SecondGroupEnd = w.Length() - room - 1;
  w.Put(kNormalGuardBlock);
  w.Finish();
  // Has to run before the add-on is appended: AppendAddOn takes its mark from the full length, so
  // a later shift would count the room twice.
  if (textRoom) ShiftMarks(p.marks);
  // The add-on's mark is where it stands, room included.
  if (v.size() > 13) AppendAddOn(p, Slice(v, 15, 19));
  return p;
}

ModulePattern UpcE(std::string_view v, const EncodeOptions& options,
                   const std::array<std::string_view, 10>& parities) {
  ModulePattern p;
  Reserve(p);
  ModuleWriter w(p.modules, kUpcEModules + kUpcETrailerRoom);
  w.Put(kNormalGuardBlock);
  p.marks.FirstGroupStart = 4;
  // Position 8, the check digit, selects the row, and the caller's table settles the number
  // system; position 1 is not read.
  const std::string_view parity = parities.at(Digit(At(v, 8)));
  for (std::size_t i = 2; i <= 7; ++i)
    AppendDigit(w, At(v, i), At(parity, i - 1));
  p.marks.FirstGroupEnd = w.Length() - 1;
  w.Put(kUpcESpecialGuardBlock);
  p.marks.TrailerPos = w.Length() + 1;
  // With an add-on these blanks are left out, as the add-on brings its own gap.
  if (options.showLabels && v.size() <= 8) w.Put(kUpcETrailerRoom, kBlank);
  w.Finish();
  if (v.size() > 8) AppendAddOn(p, Slice(v, 10, 14));
  // The room goes in last here, so the add-on's mark moves together with the others.
  AddTextRoom(p, options.showLabels);
  return p;
}

ModulePattern BookNumber(std::string_view prefix, std::string_view value,
                         const EncodeOptions& options) {
  return Ean13(Ean13Form(prefix, value), options.showLabels);
}

}  // namespace

void AddTextRoom(ModulePattern& pattern, bool showLabels) {
  if (!showLabels) return;
  // Every module moves eight places, so code that uses fixed positions must run before this.
  pattern.modules.insert(0, kTextRoom, kBlank);
  ShiftMarks(pattern.marks);
}

void AppendAddOn(ModulePattern& pattern, std::string_view addOn) {
  ModuleWriter w(pattern.modules, kAddOnModules);
  const int before = w.Length();
  w.Put(kAddOnGap, kSpace);
  // The mark points at the zone marker: after 95 modules it is 95 + 9 + 1 = 105.
  pattern.marks.AddOnStart = before + ToInt(kAddOnGap) + 1;
  w.Put(1, kAddOnSpace);
  w.Put(kAddOnGuardBlock);
  // The length selects the parity rule; any length other than 2 or 5 draws no digits after the
  // guard.
  if (addOn.size() == 2) {
    // The number modulo 4 selects the row: "34" leaves 2.
    const std::size_t n = Digit(addOn[0]) * 10 + Digit(addOn[1]);
    const std::string_view parity = kAddOn2Parity.at(n % 4);
    AppendDigit(w, addOn[0], parity[0]);
    w.Put(kAddOnDelineatorBlock);
    AppendDigit(w, addOn[1], parity[1]);
  } else if (addOn.size() == 5) {
    // "52495" gives 3 * 14 + 9 * 11 = 141, so row 1 applies. The add-on's checksum exists only in
    // this choice of sets.
    const std::size_t s = 3 * (Digit(addOn[0]) + Digit(addOn[2]) + Digit(addOn[4])) +
                          9 * (Digit(addOn[1]) + Digit(addOn[3]));
    const std::string_view parity = kAddOn5Parity.at(s % 10);
    for (std::size_t i = 0; i < 5; ++i) {
      // Delineators stand between digits only, four for five digits.
      if (i > 0) w.Put(kAddOnDelineatorBlock);
      AppendDigit(w, addOn[i], parity[i]);
    }
  }
  w.Finish();
}

std::string Ean13Form(std::string_view prefix, std::string_view value) {
  std::string s(prefix);
  s += WithoutChar(value, '-');
  // Creates position 13 for the check digit to be written to; shorter results are returned without
  // one.
  if (s.size() == 12) s += ' ';
  // Replaces whatever stood there: ISBN "0-306-40615-2" becomes "9780306406152" and then
  // "9780306406157". Characters after position 13, such as an add-on, are kept.
  if (s.size() > 12) SetAt(s, 13, Mod10Check(Slice(s, 1, 12), 1));
  return s;
}

ModulePattern EncodeEan13(std::string_view value, const EncodeOptions& options) {
  // Unlike the book numbers, the value is drawn with its own character 13 and is not rewritten.
  return Ean13(value, options.showLabels);
}

ModulePattern EncodeEan8(std::string_view v, const EncodeOptions&) {
  ModulePattern p;
  // Values of seven characters or fewer give a pattern without modules.
  if (v.size() <= 7) return p;
  Reserve(p);
  ModuleWriter w(p.modules, kEan8Modules);
  w.Put(kNormalGuardBlock);
  p.marks.FirstGroupStart = 4;
  for (std::size_t i = 1; i <= 4; ++i)
    AppendDigit(w, At(v, i), 'A');
  p.marks.FirstGroupEnd = w.Length() - 1;
  w.Put(kCentreGuardBlock);
  p.marks.SecondGroupStart = w.Length() + 1;
  for (std::size_t i = 5; i <= 8; ++i)
    AppendDigit(w, At(v, i), 'C');
  p.marks.SecondGroupEnd = w.Length() - 1;
  w.Put(kNormalGuardBlock);
  w.Finish();
  // Position 9 separates the add-on from the symbol and is not drawn.
  if (v.size() > 8) AppendAddOn(p, Slice(v, 10, 14));
  return p;
}

ModulePattern EncodeUpcA(std::string_view v, const EncodeOptions& options) {
  ModulePattern p;
  Reserve(p);
  ModuleWriter w(p.modules, kEan13Modules);
  w.Put(kNormalGuardBlock);
  // The left text group starts after the number-system digit's modules.
  p.marks.FirstGroupStart = 3 + 8;
  for (std::size_t i = 1; i <= 6; ++i)
    AppendDigit(w, At(v, i), 'A');
  p.marks.FirstGroupEnd = w.Length() - 1;
  w.Put(kCentreGuardBlock);
  p.marks.SecondGroupStart = w.Length() + 1;
  for (std::size_t i = 7; i <= 12; ++i)
    AppendDigit(w, At(v, i), 'C');
  // The check digit fills modules 86 to 92 and is printed outside the group, so the mark is 92 - 8
  // = 84.
  p.marks.SecondGroupEnd = w.Length() - 8;
  w.Put(kNormalGuardBlock);
  p.marks.TrailerPos = w.Length() + 1;
  w.Finish();
  std::string& m = p.modules;
  // These positions count from the first guard module, so both calls must come before AddTextRoom
  // shifts the pattern.
  Lengthen(m, 4, 10);   // number-system digit
  Lengthen(m, 86, 92);  // check digit
  // Blanks for the check digit printed at the right, needed only when no add-on follows.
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
  // With no prefix the value supplies all the digits, but dashes are still removed and the check
  // digit is recomputed.
  return BookNumber("", value, options);
}

}  // namespace corvantile
