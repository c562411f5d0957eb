// The two-dimensional symbol painted through the component, read back by an independent
// decoder, and its painting outcomes in boxes too small for it.
#include <gtest/gtest.h>

#include "barcode_paint/PaintTesting.h"
#include "core/barcode/BarcodeComponent.h"

namespace corvantile {
namespace {

using testing::DecodeWithZXing;
using testing::PaintOnWhite;
using testing::PrinterRaster;
using testing::WithMargin;

struct Symbol {
  const char* what;
  std::string value;
  psPDF417Mode mode;
  int cols;
  psPDF417ErrorCorrection level;
  bool truncated;
};

std::string Decode(const Symbol& s, int angle) {
  TEan ean;
  ean.SetTypBarCode(bcPDF417);
  ean.SetSecurity(true);
  ean.SetAngle(angle);
  ean.PDF417().SetMode(s.mode);
  ean.PDF417().SetCols(s.cols);
  ean.PDF417().SetSecurityLevel(s.level);
  ean.PDF417().SetTruncated(s.truncated);
  ean.SetBarCode(s.value);
  // 8 dots per millimetre, a label of 100 x 100 mm.
  Picture picture = PaintOnWhite(ean, 800, 800, Rect{40, 40, 760, 760});
  EXPECT_EQ(ean.LastPaintError(), erOK) << s.what;
  auto found = DecodeWithZXing(WithMargin(PrinterRaster(picture), 40), "PDF417");
  return found.size() == 1 ? found.front().text : "<" + std::to_string(found.size()) + " found>";
}

TEST(Pdf417Painting, SymbolsDecodeAtEveryQuarterTurn) {
  const Symbol symbols[] = {
      {"text", "Hello, PDF417 label! 42", psPDF417Alphanumeric, 4, psPDF417AutoEC, false},
      {"digits", "12345678901234567890123456789012345678901234567890", psPDF417Numeric, 3,
       psPDF417Error2, false},
      {"bytes", "Label 2026", psPDF417Binary, 5, psPDF417Error3, false},
      {"truncated", "TRUNCATED FORM", psPDF417Alphanumeric, 3, psPDF417Error1, true},
  };
  for (const Symbol& s : symbols)
    for (int angle : {0, 90, 180, 270})
      EXPECT_EQ(Decode(s, angle), s.value) << s.what << " " << angle;
}

TEST(Pdf417Painting, NarrowBoxes) {
  TEan ean;
  ean.SetTypBarCode(bcPDF417);
  ean.SetBarCode("NARROW");
  ean.PDF417().SetCols(4);
  ean.SetTransparent(true);  // every polygon is then a bar
  // Squeezed: painted anyway and reported.
  Picture squeezed = PaintOnWhite(ean, 400, 200, Rect{0, 0, 60, 100});
  EXPECT_EQ(ean.LastPaintError(), erSmallPaintBox);
  EXPECT_GT(testing::CountRecords<record::RectPolygon>(squeezed), 10);
  // With whole modules required nothing fits.
  ean.SetSecurity(true);
  Picture secure = PaintOnWhite(ean, 400, 200, Rect{0, 0, 60, 100});
  EXPECT_EQ(ean.LastPaintError(), erOutOfSecurityBox);
  EXPECT_EQ(testing::CountFills(secure), 0);
  // Without PaintIfSmall the reason is written in the box instead.
  ean.PDF417().SetPaintIfSmall(false);
  Picture text = PaintOnWhite(ean, 400, 200, Rect{0, 0, 60, 100});
  EXPECT_EQ(ean.LastPaintError(), erSmallPaintBox);
  EXPECT_GE(testing::CountRecords<record::Text>(text), 1);
}

TEST(Pdf417Painting, WidthRuleUsesTheSymbolWidth) {
  TEan ean;  // the initial EAN 13 value as a PDF417 symbol of 10 columns: 17 x 10 + 69 modules
  EXPECT_GE(ean.Width(), 239);
  ean.SetAutoSize(false);
  ean.PDF417().SetCols(20);
  ean.SetAutoSize(true);
  EXPECT_GE(ean.Width(), 17 * 20 + 69);
}

}  // namespace
}  // namespace corvantile
