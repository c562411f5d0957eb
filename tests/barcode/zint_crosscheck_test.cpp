// Our patterns against the independent encoder zint, for every catalogue entry zint can draw and
// every value the family tables (and the catalogue's example) hold for it: exact modules where
// both programs draw the same widths, narrow/wide element classes where they choose other
// ratios. Quiet zones, text room and trailing blanks are trimmed on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "SymbolCases.h"
#include "ZintDump.h"
#include "core/barcode/Code11.h"
#include "core/barcode/Encoder.h"
#include "core/barcode/Msi.h"
#include "core/barcode/Validation.h"

namespace corvantile {
namespace {

using testing::BarBits;
using testing::ElementClasses;
using testing::Trimmed;
using testing::ZintRows;

// How module runs are compared: exactly, or as narrow/wide classes with the widths up to which
// each program's bars and spaces count as narrow.
struct Classes {
  int ourBar = 1, ourSpace = 1, zintBar = 1, zintSpace = 1;
};

enum class Compare { kExact, kClasses, kHeights };

struct ZintCall {
  std::vector<std::string> args;
  Compare compare = Compare::kExact;
  Classes classes = {};
};

// The call for a completed value the library accepts; nothing when zint cannot draw that value
// the way the library does.
using ZintMapping = std::optional<ZintCall> (*)(const std::string& value,
                                                const EncodeOptions& options);

std::vector<std::string> Z(std::string type, std::string data, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"-b", std::move(type), "-d", std::move(data)};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// EAN/UPC: the body without its check digit (zint adds it) and the add-on after "+". zint
// leaves seven to nine modules before an add-on; ours leaves ten.
ZintCall EanUpc(std::string symbology, std::string body, std::string_view value,
                std::size_t withCheck) {
  if (value.size() <= withCheck + 1) return {Z(std::move(symbology), std::move(body))};
  return {Z(std::move(symbology), body + "+" + std::string(value.substr(withCheck + 1)),
            {"--addongap=10"})};
}

std::string DashFree(std::string_view value) {
  std::string out;
  for (char c : value)
    if (c != '-') out += c;
  return out;
}

std::optional<ZintCall> Ean13(const std::string& v, const EncodeOptions&) {
  return EanUpc("13", v.substr(0, 12), v, 13);
}
std::optional<ZintCall> Ean8(const std::string& v, const EncodeOptions&) {
  return EanUpc("13", v.substr(0, 7), v, 8);
}
std::optional<ZintCall> UpcA(const std::string& v, const EncodeOptions&) {
  return EanUpc("34", v.substr(0, 11), v, 12);
}
std::optional<ZintCall> UpcE(const std::string& v, const EncodeOptions&) {
  return EanUpc("37", v.substr(0, 7), v, 8);
}
// zint's ISBN symbology reads the ten characters of the ISBN itself.
std::optional<ZintCall> Isbn(const std::string& v, const EncodeOptions&) {
  const std::string digits = DashFree(v);
  return EanUpc("69", digits.substr(0, 10), digits, 10);
}
ZintCall BookNumber(std::string prefix, const std::string& v) {
  const std::string digits = DashFree(v);
  return EanUpc("13", prefix + digits.substr(0, 9), digits, 10);
}
std::optional<ZintCall> Issn(const std::string& v, const EncodeOptions&) {
  return BookNumber("977", v);
}
std::optional<ZintCall> Ismn(const std::string& v, const EncodeOptions&) {
  return BookNumber("979", v);
}

// zint has no Code 128 without its check character, nor our bytes for the function characters;
// the byte for DEL is DEL. Digits go through zint's automatic set choice, which takes set C.
std::optional<ZintCall> Code128(const std::string& v, const EncodeOptions& options) {
  if (!options.autoCheckDigit) return std::nullopt;
  std::string data;
  for (char c : v) {
    if (c == '\x9A') {
      data += '\x7F';
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      return std::nullopt;
    } else {
      data += c;
    }
  }
  const bool setC = v.size() % 2 == 0 && AllDigits(v);
  return ZintCall{Z(setC ? "20" : "60", data)};
}
// GS1-128 through zint's GS1 syntax: digit values read as a two-digit application identifier.
std::optional<ZintCall> Gs1_128(const std::string& v, const EncodeOptions& options) {
  if (!options.autoCheckDigit || v.size() < 3 || !AllDigits(v)) return std::nullopt;
  return ZintCall{Z("16", "[" + v.substr(0, 2) + "]" + v.substr(2))};
}
// zint always adds both check characters; "&", '"', "(" and ")" are our shift characters.
std::optional<ZintCall> Code93(const std::string& v, const EncodeOptions& options) {
  if (!options.autoCheckDigit || v.find_first_of("&\"()") != std::string::npos) return std::nullopt;
  return ZintCall{Z("25", v)};
}
std::optional<ZintCall> Code93Full(const std::string& v, const EncodeOptions& options) {
  if (!options.autoCheckDigit) return std::nullopt;
  return ZintCall{Z("25", v)};
}
// Both programs draw wide elements two modules wide here; zint takes no "*" as data.
std::optional<ZintCall> Code39(const std::string& v, const EncodeOptions&) {
  if (v.find('*') != std::string::npos) return std::nullopt;
  return ZintCall{Z("8", v), Compare::kClasses};
}
std::optional<ZintCall> Code39Full(const std::string& v, const EncodeOptions&) {
  std::string data = v;
  std::replace(data.begin(), data.end(), '\x80', '\x7F');
  return ZintCall{Z("9", data), Compare::kClasses};
}
std::optional<ZintCall> Pzn(const std::string& v, const EncodeOptions&) {
  return ZintCall{Z("8", "-" + v), Compare::kClasses};
}
// zint takes the start and stop characters from the data and adds no check character; ours
// frames the value with start and stop A.
std::optional<ZintCall> Codabar(const std::string& v, const EncodeOptions& options) {
  if (options.autoCheckDigit || v.find_first_of("ABCD") != std::string::npos) return std::nullopt;
  return ZintCall{Z("18", "A" + v + "A"), Compare::kClasses};
}
// ABC Codabar values carry their start and stop; zint draws one symbol without letters inside.
std::optional<ZintCall> AbcCodabar(const std::string& v, const EncodeOptions&) {
  if (v.find_first_of(" abcd") != std::string::npos ||
      v.substr(1, v.size() - 2).find_first_of("ABCD") != std::string::npos)
    return std::nullopt;
  return ZintCall{Z("18", v), Compare::kClasses};
}
std::optional<ZintCall> Interleaved(const std::string& v, const EncodeOptions&) {
  return ZintCall{Z("3", v), Compare::kClasses};
}
// zint's ITF-14 takes thirteen digits; ITF-6 and ITF-16 it does not draw.
std::optional<ZintCall> Itf(const std::string& v, const EncodeOptions&) {
  if (v.size() != 14) return std::nullopt;
  return ZintCall{Z("89", v.substr(0, 13)), Compare::kClasses};
}
// Without add-on: one Interleaved 2 of 5 symbol.
std::optional<ZintCall> UpcShipping(const std::string& v, const EncodeOptions&) {
  if (v.size() != 14) return std::nullopt;
  return ZintCall{Z("3", v), Compare::kClasses};
}
std::optional<ZintCall> Matrix25(const std::string& v, const EncodeOptions&) {
  return ZintCall{Z("2", v), Compare::kClasses};
}
std::optional<ZintCall> Iata25(const std::string& v, const EncodeOptions&) {
  return ZintCall{Z("4", v), Compare::kClasses};
}
std::optional<ZintCall> Datalogic25(const std::string& v, const EncodeOptions&) {
  return ZintCall{Z("6", v), Compare::kClasses};
}
std::optional<ZintCall> Industrial25(const std::string& v, const EncodeOptions&) {
  return ZintCall{Z("7", v), Compare::kClasses};
}
// Up to eight characters the check weights never reach the point where zint wraps them; longer
// values: our own C and K (unwrapped weights), bars compared without zint's checks.
std::optional<ZintCall> Code11(const std::string& v, const EncodeOptions&) {
  if (v.size() <= 8) return ZintCall{Z("1", v), Compare::kClasses};
  std::string data = v;
  data += Code11Check(data);
  data += Code11Check(data);
  return ZintCall{Z("1", data, {"--vers=2"}), Compare::kClasses};
}
// Our bars are 1 or 3 modules, spaces 2 or 4; zint draws 1 or 2 of each. Even lengths: our
// check digit is the published mod 10, which zint adds; odd lengths: ours as data.
std::optional<ZintCall> Msi(const std::string& v, const EncodeOptions&) {
  if (!AllDigits(v)) return std::nullopt;
  const Classes msi{1, 2, 1, 1};
  if (v.size() % 2 == 0) return ZintCall{Z("47", v, {"--vers=1"}), Compare::kClasses, msi};
  std::string data = v;
  if (data.size() >= 2) data += MsiCheckDigit(data);
  if (data.size() == 14) data += MsiCheckDigit(data);
  return ZintCall{Z("47", data), Compare::kClasses, msi};
}
// zint dumps two rows: the full bars, then every bar.
std::optional<ZintCall> PostNet(const std::string& v, const EncodeOptions&) {
  return ZintCall{Z("40", v), Compare::kHeights};
}

struct ZintSymbology {
  TTypBarCode type;
  ZintMapping mapping;  // nullptr: zint cannot check the type ...
  const char* why;      // ... for this reason
};

const ZintSymbology kZint[] = {
    {bcEan8, Ean8, ""},
    {bcEan13, Ean13, ""},
    {bcCodabar, Codabar, ""},
    {bcCode39Standard, Code39, ""},
    {bcCode39Full, Code39Full, ""},
    {bcCode93Standard, Code93, ""},
    {bcCode93Full, Code93Full, ""},
    {bcCode128, Code128, ""},
    {bcABCCodabar, AbcCodabar, ""},
    {bc25Datalogic, Datalogic25, ""},
    {bc25Interleaved, Interleaved, ""},
    {bc25Matrix, Matrix25, ""},
    {bc25Industrial, Industrial25, ""},
    {bc25IATA, Iata25, ""},
    {bc25Invert, nullptr, "zint has no inverted 2 of 5"},
    {bcITF, Itf, ""},
    {bcISBN, Isbn, ""},
    {bcISSN, Issn, ""},
    {bcISMN, Ismn, ""},
    {bcUPCA, UpcA, ""},
    {bcUPCE0, UpcE, ""},
    {bcUPCE1, nullptr, "our UPC-E1 spells number system 1 with a leading 0"},
    {bcUPCShipping, UpcShipping, ""},
    {bcJAN8, Ean8, ""},
    {bcJAN13, Ean13, ""},
    {bcMSIPlessey, Msi, ""},
    {bcPostNet, PostNet, ""},
    {bcOPC, Interleaved, ""},
    {bcEan128, Gs1_128, ""},
    {bc25Coop, nullptr, "zint has no Coop 2 of 5"},
    {bcCode11, Code11, ""},
    {bcPZN, Pzn, ""},
    {bcPDF417, nullptr, "our PDF417 symbols are read back by ZXing instead"},
};

const ZintSymbology& ZintFor(TTypBarCode type) {
  for (const ZintSymbology& z : kZint)
    if (z.type == type) return z;
  throw std::logic_error("no zint decision for a catalogue type");
}

void ExpectSameAsZint(TTypBarCode type, const std::string& value, const EncodeOptions& options,
                      const ZintCall& call) {
  const Encoding e = EncodePattern(type, value, options);
  ASSERT_FALSE(e.pattern.modules.empty());
  std::vector<std::string> rows;
  try {
    rows = ZintRows(call.args);
  } catch (const std::exception& failure) {
    FAIL() << failure.what();
  }
  const std::string ours = BarBits(e.pattern.modules);
  switch (call.compare) {
    case Compare::kExact:
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(Trimmed(ours), Trimmed(rows[0]));
      break;
    case Compare::kClasses: {
      ASSERT_EQ(rows.size(), 1u);
      const Classes& k = call.classes;
      EXPECT_EQ(ElementClasses(ours, k.ourBar, k.ourSpace),
                ElementClasses(rows[0], k.zintBar, k.zintSpace));
      break;
    }
    case Compare::kHeights: {
      ASSERT_EQ(rows.size(), 2u);
      std::string full;  // full bars only: zint's upper row
      for (char m : e.pattern.modules)
        full += m == '1' ? '1' : '0';
      EXPECT_EQ(Trimmed(full), Trimmed(rows[0]));
      EXPECT_EQ(Trimmed(ours), Trimmed(rows[1]));
      break;
    }
  }
}

TEST(ZintCrossCheck, EveryCatalogueEntryHasADecision) {
  for (const CatalogueEntry& entry : Catalogue()) {
    const ZintSymbology& z = ZintFor(entry.type);
    EXPECT_TRUE(z.mapping != nullptr || std::string_view(z.why).size() > 0) << entry.info.Name;
  }
  EXPECT_EQ(std::size(kZint), Catalogue().size());
}

class ZintCheck : public ::testing::TestWithParam<TTypBarCode> {};

// The rows of the type and its catalogue example, completed as the component completes them.
TEST_P(ZintCheck, EveryAcceptedValueOfTheTables) {
  const TTypBarCode type = GetParam();
  const ZintMapping mapping = ZintFor(type).mapping;
  std::vector<testing::SymbolCase> rows = testing::AllCases();
  rows.push_back({.type = type, .input = std::string(CatalogueEntryOf(type).info.Example)});
  std::set<std::tuple<std::string, bool, bool>> seen;
  int compared = 0;
  for (const testing::SymbolCase& c : rows) {
    if (c.type != type || c.completionThrows != testing::Throws::kNothing ||
        c.encodingThrows != testing::Throws::kNothing)
      continue;
    const std::string value = CompleteCheckDigit(type, c.input);
    if (!ValidateBarCode(type, value).accepted) continue;
    if (!seen.insert({value, c.options.showLabels, c.options.autoCheckDigit}).second) continue;
    const std::optional<ZintCall> call = mapping(value, c.options);
    if (!call) continue;
    SCOPED_TRACE(testing::Describe(c) + " as \"" + value + "\"");
    ExpectSameAsZint(type, value, c.options, *call);
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no value of the tables reaches zint";
}

std::vector<TTypBarCode> ZintTypes() {
  std::vector<TTypBarCode> types;
  for (const CatalogueEntry& entry : Catalogue())
    if (ZintFor(entry.type).mapping != nullptr) types.push_back(entry.type);
  return types;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ZintCheck, ::testing::ValuesIn(ZintTypes()),
                         [](const ::testing::TestParamInfo<TTypBarCode>& param) {
                           std::string name;
                           for (char c : CatalogueEntryOf(param.param).info.Name)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace
}  // namespace corvantile
