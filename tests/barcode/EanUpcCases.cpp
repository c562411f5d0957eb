// The EAN/UPC family: EAN 13, EAN 8, UPC-A, UPC-E with their add-ons, the book numbers and the
// JAN codes. Expected patterns are built from the ISO/IEC 15420 number sets with the guards,
// text room, gaps and marks written out as the library draws them.
#include "SymbolCases.h"
#include "core/barcode/EanUpcTables.h"

namespace corvantile::testing {
namespace {

// at() throws for an index past the table, and a character below '0' wraps to a huge index, so a
// mistyped digit stops the build instead of giving a wrong pattern.
std::string A(char d) {
  return std::string(kEanSetA.at(static_cast<std::size_t>(d - '0')));
}
std::string B(char d) {
  return std::string(kEanSetB.at(static_cast<std::size_t>(d - '0')));
}
// Takes a run of digits, unlike A and B, because the right half uses set C throughout and needs no
// choice per digit.
std::string C(std::string_view digits) {
  std::string out;
  for (char d : digits)
    out += kEanSetC.at(static_cast<std::size_t>(d - '0'));
  return out;
}
// Turns normal bars, '1', into guard-length bars, '2', and leaves spaces alone, so the width is
// kept: 0 in set A, 0001101, becomes 0002202.
std::string Lengthened(std::string modules) {
  for (char& m : modules)
    if (m == '1') m = '2';
  return modules;
}

// In the patterns '0' is a space, '1' a bar, '2' a bar of guard length and ' ' an empty column for
// text. These strings must stay above kEan13Body, which reads them: file-scope objects are
// constructed in the order written.
const std::string kGuard = "202";
const std::string kCentre = "02020";
// Six modules, where the other symbols close with three, so a UPC-E body is 3 + 6 x 7 + 6 = 51
// wide and the mark just past it is 52.
const std::string kUpcEGuard = "020202";
const std::string kTextRoom(8, ' ');
// The X takes a column of its own: after a 95-module EAN 13 body the gap fills 96 to 104, and the
// add-on mark 105 falls on the X.
const std::string kAddOnHead = "000000000X1011";  // nine-module gap, zone marker, start guard

// Thirteen digits as an EAN 13 symbol, digits 2 to 7 in the sets `parity` names.
std::string Ean13(std::string_view digits, std::string_view parity) {
  // The first digit gets no modules; the parity of the next six carries it. The caller must pass
  // the parity that matches, as the two are not compared here.
  std::string out = kGuard;
  // parity needs six letters, since operator[] does not check bounds, and a letter other than 'A'
  // means set B. Letter i belongs to digits[i + 1]: 4912345678904 with ABAABB draws 9, 2 and 3
  // from A and 1, 4 and 5 from B.
  for (std::size_t i = 0; i < 6; ++i)
    out += parity[i] == 'A' ? A(digits[i + 1]) : B(digits[i + 1]);
  return out + kCentre + C(digits.substr(7)) + kGuard;
}

// Weights alternate 3 and 1 from the right end of the body, and the check digit fills the sum up
// to a multiple of ten. 400638133393 sums to 89, giving 1; 9638507 sums to 86, giving 4.
constexpr std::string_view kMod10 = "ISO/IEC 15420: mod 10 check digit";
// The check digit is computed over the expanded number, not the short one. 0425261 ends in 1 and
// expands to 04210000526, sum 46, digit 4; 0123456 ends in 6 and expands to 01234500006, sum 45,
// digit 5.
constexpr std::string_view kUpcEExpansion =
    "ISO/IEC 15420: UPC-E zero suppression, mod 10 over the UPC-A form";
// Each of the nine digits is multiplied by its position from the left, hyphens not counted, and
// the sum mod 11 is the check character, with 10 written as X. 0-306-40615 gives 145, remainder 2;
// 80-7226-102 gives 108, remainder 9.
constexpr std::string_view kIsbnCheck = "ISO 2108: ISBN mod 11 check character";
// Error positions count from 1 and leave out ISBN hyphens: in 80-7226-1X2-9 the X is character 8.
// In a UPC-A value a hyphen does count, so in 012345678905-12 it is the wrong separator at 13.
constexpr std::string_view kRules = "the library's rule: body, check digit, space, add-on";
constexpr std::string_view kSets =
    "ISO/IEC 15420: number sets, parities, guards; text room, gap and marks are the library's";
// Two digits pick their sets by value mod 4: 13 leaves 1 for AB, 14 leaves 2 for BA, 15 leaves 3
// for BB. Five digits use a weighted sum mod 10 instead.
constexpr std::string_view kAddOnSets = "ISO/IEC 15420: add-on parities by value mod 4 and mod 10";
// The hyphens and the old check character are dropped, the prefix goes in front and a mod 10 digit
// is computed anew. 978807226102 sums to 106, giving 4; 977 makes it 105, giving 5, and 979 makes
// it 107, giving 3. An ISBN ending in X therefore draws the same symbol as one ending in 9.
constexpr std::string_view kBookland = "GS1 prefixes 978, 977, 979; ISO/IEC 15420 EAN 13";
// The prefix overwrites the first two digits instead of going before them, and the check digit
// follows from the result: 001234567890 becomes 491234567890, sum 116, digit 4.
constexpr std::string_view kJan = "JAN: the prefix 49, drawn as ISO/IEC 15420 EAN";
constexpr std::string_view kZint = "ISO/IEC 15420: the modules are compared with zint";

// Leading 9 selects ABBABA for 7 7 1 2 1 0.
const std::string kEan13Body =
    kGuard + A('7') + B('7') + B('1') + A('2') + B('1') + A('0') + kCentre + C("107001") + kGuard;

// Rows name just the fields they set, and the designated initializers have to keep the order in
// which SymbolCase declares its members.
std::vector<SymbolCase> Build() {
  const EncodeOptions bare{.showLabels = false};
  // There is no parity choice here: the left four digits are all in set A. The width is 3 + 28 + 5
  // + 28 + 3 = 67, so the right half starts at 37 and an add-on mark falls on 67 + 10 = 77.
  const std::string ean8Body =
      kGuard + A('1') + A('2') + A('3') + A('4') + kCentre + C("5670") + kGuard;
  // UPC-A is drawn like an EAN 13 with a leading 0, hence set A for all left digits. The outer
  // digits have their text beside the symbol, so the first mark is 3 + 7 + 1 = 11, at the second
  // digit, and the last is 96, just past the 95 modules.
  const std::string upcABody = kGuard + Lengthened(A('0')) + A('1') + A('2') + A('3') + A('4') +
                               A('5') + kCentre + C("67890") + Lengthened(C("5")) + kGuard;
  // Check digit 5 selects EOOEEO.
  const std::string upcEBody =
      kGuard + B('1') + A('2') + A('3') + B('4') + B('5') + A('6') + kUpcEGuard;
  // The separator 01 stands between add-on digits, and no closing guard follows the last one.
  const std::string addOn12 = kAddOnHead + A('1') + "01" + A('2');  // 12 mod 4 = 0: AA

  // Marks count columns from 1, so a change of width in the strings above shifts the expected
  // numbers: in a bare EAN 13 the halves start at 3 + 1 = 4 and 3 + 42 + 5 + 1 = 51.
  std::vector<SymbolCase> rows = {
      // Completion on assignment.
      {.type = bcEan13, .input = "400638133393", .completed = "4006381333931", .citation = kMod10},
      // Validation admits twelve digits because the component completes them first.
      {.type = bcEan13,
       .input = "977121010700",
       .completed = "9771210107001",
       .verdict = kAccepted,
       .encodingThrows = Throws::kRange,
       .citation = kMod10},
      // A wrong check digit is replaced.
      {.type = bcEan13, .input = "9771210107005", .completed = "9771210107001", .citation = kMod10},
      {.type = bcEan13,
       .input = "9771210107009 12",
       .completed = "9771210107001 12",
       .citation = kMod10},
      {.type = bcEan8, .input = "9638507", .completed = "96385074", .citation = kMod10},
      {.type = bcEan8, .input = "96385070", .completed = "96385074", .citation = kMod10},
      {.type = bcUPCA, .input = "03600029145", .completed = "036000291452", .citation = kMod10},
      {.type = bcUPCE0, .input = "0425261", .completed = "04252614", .citation = kUpcEExpansion},
      // Six digits get the leading 0.
      {.type = bcUPCE1, .input = "425261", .completed = "04252614", .citation = kUpcEExpansion},
      {.type = bcUPCE0, .input = "0123456", .completed = "01234565", .citation = kUpcEExpansion},
      {.type = bcISBN,
       .input = "0-306-40615",
       .completed = "0-306-40615-2",
       .citation = kIsbnCheck},
      {.type = bcISBN,
       .input = "80-7226-102",
       .completed = "80-7226-102-9",
       .citation = kIsbnCheck},
      // 9 x 6 = 54, remainder 10; 8 + 81 = 89, remainder 1.
      {.type = bcISBN,
       .input = "00-0000-006",
       .completed = "00-0000-006-X",
       .citation = kIsbnCheck},
      {.type = bcISBN,
       .input = "00-0000-019",
       .completed = "00-0000-019-1",
       .citation = kIsbnCheck},
      // A body of fewer than nine digits.
      {.type = bcISBN,
       .input = "--------- ---",
       .completionThrows = Throws::kRange,
       .citation = kIsbnCheck},
      {.type = bcISSN,
       .input = "80-7226-102-0 12",
       .completed = "80-7226-102-9 12",
       .citation = kIsbnCheck},
      {.type = bcJAN8, .input = "12123456", .completed = "49123456", .citation = kJan},
      {.type = bcJAN13, .input = "001234567890", .completed = "4912345678904", .citation = kJan},

      // Validation of the value as it stands.
      {.type = bcEan13, .input = "", .verdict = Verdict{false, erEmptyCode}, .citation = kRules},
      {.type = bcEan13,
       .input = "97712101070011",
       .verdict = Verdict{false, erBarcodeLengthInvalid},
       .citation = kRules},
      {.type = bcEan13,
       .input = "9771210107001A12",
       .verdict = Verdict{false, erCharMustBeSpace, 14},
       .citation = kRules},
      {.type = bcEan13,
       .input = "97712101070A1",
       .verdict = Verdict{false, erCharOutOfSet, 12, 'A'},
       .citation = kRules},
      // The position in the tested text: the separator is left out.
      {.type = bcEan13,
       .input = "9771210107001 1A",
       .verdict = Verdict{false, erCharOutOfSet, 15, 'A'},
       .citation = kRules},
      {.type = bcEan13, .input = "9771210107001 12345", .verdict = kAccepted, .citation = kRules},
      {.type = bcJAN13, .input = "4912345678904", .verdict = kAccepted, .citation = kRules},
      // No pattern below eight digits, although validation admits seven.
      {.type = bcEan8,
       .input = "1234567",
       .verdict = kAccepted,
       .modules = "",
       .marks = LayoutMarks{},
       .citation = kRules},
      {.type = bcEan8,
       .input = "12345670x12",
       .verdict = Verdict{false, erCharMustBeSpace, 9},
       .citation = kRules},
      {.type = bcEan8,
       .input = "123456",
       .verdict = Verdict{false, erBarcodeLengthInvalid},
       .citation = kRules},
      {.type = bcUPCA,
       .input = "012345678905-12",
       .verdict = Verdict{false, erCharMustBeSpace, 13},
       .citation = kRules},
      {.type = bcUPCE0,
       .input = "11234565",
       .verdict = Verdict{false, erFirstCharMustBeZero},
       .citation = kRules},
      {.type = bcUPCE1,
       .input = "0123456",
       .verdict = Verdict{false, erBarcodeLengthInvalid},
       .citation = kRules},
      // Character 9 is neither tested nor required.
      {.type = bcUPCE0, .input = "01234565x12", .verdict = kAccepted, .citation = kRules},
      {.type = bcISBN, .input = "80-7226-102-9", .verdict = kAccepted, .citation = kRules},
      {.type = bcISBN,
       .input = "80-7226-102-9x12",
       .verdict = Verdict{false, erCharMustBeSpace, 11},
       .citation = kRules},
      {.type = bcISBN,
       .input = "80-7226-10",
       .verdict = Verdict{false, erBarcodeLengthInvalid},
       .citation = kRules},
      {.type = bcISBN,
       .input = "80-7226-1X2-9",
       .verdict = Verdict{false, erCharOutOfSet, 8, 'X'},
       .citation = kRules},

      // Patterns, marks and texts. Every mark moves by the text room, those still unset too.
      {.type = bcEan13,
       .input = "9771210107001",
       .modules = kTextRoom + kEan13Body,
       .marks = LayoutMarks{12, 52, 59, 99, 8, 8},
       .text = std::vector<std::string>{"9", "771210", "107001", ""},
       .citation = kSets},
      {.type = bcEan13,
       .input = "9771210107001",
       .options = bare,
       .modules = kEan13Body,
       .marks = LayoutMarks{4, 44, 51, 91, 0, 0},
       .citation = kSets},
      {.type = bcEan13,
       .input = "9771210107001 12",
       .options = bare,
       .modules = kEan13Body + addOn12,
       .marks = LayoutMarks{4, 44, 51, 91, 105, 0},
       .citation = kAddOnSets},
      {.type = bcEan13,
       .input = "9771210107001 12",
       .modules = kTextRoom + kEan13Body + addOn12,
       .marks = LayoutMarks{12, 52, 59, 99, 113, 8},
       .text = std::vector<std::string>{"9", "771210", "107001", "12"},
       .citation = kAddOnSets},
      {.type = bcEan13,
       .input = "9771210107001 13",
       .options = bare,
       .modules = kEan13Body + kAddOnHead + A('1') + "01" + B('3'),
       .citation = kAddOnSets},
      {.type = bcEan13,
       .input = "9771210107001 14",
       .options = bare,
       .modules = kEan13Body + kAddOnHead + B('1') + "01" + A('4'),
       .citation = kAddOnSets},
      {.type = bcEan13,
       .input = "9771210107001 15",
       .options = bare,
       .modules = kEan13Body + kAddOnHead + B('1') + "01" + B('5'),
       .citation = kAddOnSets},
      // 3 x (5 + 4 + 5) + 9 x (2 + 9) = 141: row 1, BABAA.
      {.type = bcEan13,
       .input = "9771210107001 52495",
       .options = bare,
       .modules = kEan13Body + kAddOnHead + B('5') + "01" + A('2') + "01" + B('4') + "01" + A('9') +
                  "01" + A('5'),
       .citation = kAddOnSets},
      // EAN 8 has no text room even with labels.
      {.type = bcEan8,
       .input = "12345670",
       .modules = ean8Body,
       .marks = LayoutMarks{4, 30, 37, 63, 0, 0},
       .text = std::vector<std::string>{"1234", "5670", ""},
       .citation = kSets},
      {.type = bcEan8,
       .input = "12345670 12",
       .modules = ean8Body + addOn12,
       .marks = LayoutMarks{4, 30, 37, 63, 77, 0},
       .citation = kAddOnSets},
      // The trailing room for the check digit, and the guard-length first and last digits.
      {.type = bcUPCA,
       .input = "012345678905",
       .modules = kTextRoom + upcABody + std::string(9, ' '),
       .marks = LayoutMarks{19, 52, 59, 92, 8, 104},
       .text = std::vector<std::string>{"0", "12345", "67890", "", "5"},
       .citation = kSets},
      {.type = bcUPCA,
       .input = "012345678905",
       .options = bare,
       .modules = upcABody,
       .marks = LayoutMarks{11, 44, 51, 84, 0, 96},
       .citation = kSets},
      // An add-on takes the place of the trailing room.
      {.type = bcUPCA,
       .input = "012345678905 12",
       .verdict = kAccepted,
       .modules = kTextRoom + upcABody + addOn12,
       .citation = kAddOnSets},
      // Check digit 0 gives even even even odd odd odd.
      {.type = bcUPCE0,
       .input = "00145620",
       .options = bare,
       .modules = kGuard + B('0') + B('1') + B('4') + A('5') + A('6') + A('2') + kUpcEGuard,
       .marks = LayoutMarks{4, 44, 0, 0, 0, 52},
       .citation = kSets},
      // Number system 1 takes the complementary row.
      {.type = bcUPCE1,
       .input = "00145620",
       .options = bare,
       .modules = kGuard + A('0') + A('1') + A('4') + B('5') + B('6') + B('2') + kUpcEGuard,
       .citation = kSets},
      // The number-system and check digits stand outside the symbol.
      {.type = bcUPCE0,
       .input = "01234565",
       .modules = kTextRoom + upcEBody + std::string(5, ' '),
       .marks = LayoutMarks{12, 52, 8, 8, 8, 60},
       .text = std::vector<std::string>{"123456", "", "0", "5"},
       .citation = kSets},
      {.type = bcUPCE0,
       .input = "01234565 12",
       .options = bare,
       .modules = upcEBody + addOn12,
       .citation = kAddOnSets},

      // Book numbers and JAN codes are drawn as EAN symbols.
      {.type = bcISBN,
       .input = "80-7226-102-9",
       .display = "9788072261024",
       .modules = kTextRoom + Ean13("9788072261024", "ABBABA"),
       .text = std::vector<std::string>{"9", "788072", "261024", ""},
       .citation = kBookland},
      {.type = bcISSN,
       .input = "80-7226-102-9",
       .display = "9778072261025",
       .modules = kTextRoom + Ean13("9778072261025", "ABBABA"),
       .citation = kBookland},
      {.type = bcISMN,
       .input = "80-7226-102-9",
       .display = "9798072261023",
       .modules = kTextRoom + Ean13("9798072261023", "ABBABA"),
       .citation = kBookland},
      {.type = bcISBN,
       .input = "80-7226-102-X 12",
       .verdict = kAccepted,
       .display = "9788072261024 12",
       .modules = kTextRoom + Ean13("9788072261024", "ABBABA") + addOn12,
       .citation = kBookland},
      {.type = bcEan13, .input = "80-7226", .display = "80-7226", .citation = kBookland},
      {.type = bcJAN13,
       .input = "491234567890",
       .modules = kTextRoom + Ean13("4912345678904", "ABAABB"),
       .citation = kJan},
      {.type = bcJAN8,
       .input = "49123456",
       .modules = kGuard + A('4') + A('9') + A('1') + A('2') + kCentre + C("3456") + kGuard,
       .citation = kJan},

      // Further values for the independent encoders and the reader.
      {.type = bcEan13,
       .input = "590123412345",
       .assigned = true,
       .verdict = kAccepted,
       .text = std::vector<std::string>{"5", "901234", "123457", ""},
       .citation = "GS1: the example GTIN-13 5901234123457"},
      {.type = bcEan8,
       .input = "12345670 90000",
       .assigned = true,
       .verdict = kAccepted,
       .citation = kZint},
      {.type = bcUPCA,
       .input = "01234567890",
       .assigned = true,
       .verdict = kAccepted,
       .citation = kZint},
      {.type = bcUPCA,
       .input = "012345678905 12345",
       .assigned = true,
       .verdict = kAccepted,
       .citation = kZint},
      {.type = bcUPCE0,
       .input = "0014562",
       .assigned = true,
       .verdict = kAccepted,
       .citation = kZint},
      {.type = bcISSN,
       .input = "80-7226-102",
       .assigned = true,
       .verdict = kAccepted,
       .citation = kZint},
      {.type = bcISMN,
       .input = "80-7226-102",
       .assigned = true,
       .verdict = kAccepted,
       .citation = kZint},
  };
  // Every EAN 13 parity row; 3 x the last add-on digit runs through every residue mod 10, so
  // the add-ons take all ten 5-digit parity rows.
  for (char lead = '0'; lead <= '9'; ++lead) {
    // Twelve digits, one short of a full EAN 13, so completion has to supply the last: lead 0
    // gives 012345678901, sum 98, digit 2.
    const std::string body = std::string(1, lead) + "12345678901";
    rows.push_back({.type = bcEan13,
                    .input = body,
                    .assigned = true,
                    .verdict = kAccepted,
                    .citation = kZint});
    // The 0 holds the thirteenth place until completion replaces it: for lead 0, 0123456789010
    // 00000 becomes 0123456789012 00000. For lead 7 the add-on 00007 sums to 3 x 7 = 21, parity
    // row 1.
    rows.push_back({.type = bcEan13,
                    .input = body + "0 0000" + lead,  // the check digit is completed
                    .assigned = true,
                    .verdict = kAccepted,
                    .citation = kZint});
  }
  // The last digit selects the UPC-E expansion; the check digits run through many parity rows.
  for (char last = '0'; last <= '9'; ++last)
    for (const std::string head : {"012345", "054321", "098761"})
      rows.push_back({.type = bcUPCE0,
                      .input = head + last,
                      .assigned = true,
                      .verdict = kAccepted,
                      .citation = kZint});
  return rows;
}

}  // namespace

// The table is built on the first call and kept, so the reference stays valid between calls.
// Build() reads the file-scope strings above, so that first call must come after they are
// constructed.
const std::vector<SymbolCase>& EanUpcCases() {
  static const std::vector<SymbolCase> rows = Build();
  return rows;
}

}  // namespace corvantile::testing
