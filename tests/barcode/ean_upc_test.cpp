// The EAN/UPC family table, and the conversion that turns book numbers and JAN values into EAN
// 13 form.
#include <gtest/gtest.h>

#include "SymbolCases.h"
#include "core/barcode/EanUpc.h"

namespace corvantile {
namespace {

TEST(EanUpc, EveryRow) {
  testing::ExpectRows(testing::EanUpcCases());
}

TEST(Ean13Form, PrefixWithoutDashesAndTheEanCheckDigit) {
  const struct {
    std::string_view prefix, value, ean13;
  } cases[] = {
      {"", "491234567890", "4912345678904"},
      {kIsbnPrefix, "80-7226-102-9", "9788072261024"},
      {kIssnPrefix, "80-7226-102-9", "9778072261025"},
      {kIsmnPrefix, "80-7226-102-X 12", "9798072261023 12"},  // the add-on keeps its place
      {kIsbnPrefix, "80-7226-102", "9788072261024"},  // twelve characters: the check is added
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ean13Form(c.prefix, c.value), c.ean13) << c.prefix << " " << c.value;
}

}  // namespace
}  // namespace corvantile
