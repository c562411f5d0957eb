// The PDF417 encoder with its option bytes: mode, columns, rows, error-correction level and the
// truncated form, then the value. Invariants: only the encoder's own failures escape; every
// codeword lies in 0..928 and fills the grid exactly; the first is the length descriptor; every
// row has the width SymbolWidth gives and begins with the start pattern.
#include <string>

#include "FuzzInput.h"
#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Pdf417.h"

using namespace corvantile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  auto mode = static_cast<psPDF417Mode>(in.byte() % 5);
  int cols = in.range(-2, 40);
  int rows = in.range(-2, 95);
  auto level = static_cast<psPDF417ErrorCorrection>(in.byte() % 10);
  bool truncated = in.flag();
  std::string value = in.bytes(2500);
  try {
    Pdf417Codewords built = BuildPdf417Codewords(value, cols, rows, level, mode);
    FUZZ_CHECK(built.cols >= 1 && built.rows >= 1);
    FUZZ_CHECK(static_cast<int>(built.codewords.size()) == built.cols * built.rows);
    FUZZ_CHECK(built.codewords.front() == built.dataCount);
    for (int c : built.codewords)
      FUZZ_CHECK(c >= 0 && c <= 928);
    int usedCols = cols, usedRows = rows;
    std::vector<std::string> symbol = EncodeRows(value, usedCols, usedRows, level, mode, truncated);
    FUZZ_CHECK(usedCols == built.cols && usedRows == built.rows);
    FUZZ_CHECK(static_cast<int>(symbol.size()) == usedRows);
    const size_t width =
        static_cast<size_t>(SymbolWidth(value, cols, rows, level, mode, truncated));
    FUZZ_CHECK(width == static_cast<size_t>(17 * usedCols + (truncated ? 35 : 69)));
    for (const std::string& row : symbol) {
      FUZZ_CHECK(row.size() == width);
      FUZZ_CHECK(row.starts_with("11111111010101000"));
      FUZZ_CHECK(row.find_first_not_of("01") == std::string::npos);
    }
  } catch (const BarcodeFailure&) {
  }
  return 0;
}
