// DrawBarcode's settings on the label: types, flags, trimming, rotation and overlapping.
#include <gtest/gtest.h>

#include <QImage>

#include "PaintTesting.h"
#include "core/Codec.h"
#include "core/Failure.h"
#include "core/barcode/Validation.h"
#include "core/graphics/Render.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/LabelPicture.h"
#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::CountRecords;
using testing::DecodeWithZXing;
using testing::PrinterRaster;
using testing::WithMargin;

// The box is 50 x 30 mm, its corners in millimetres. The type is the label's number, one above the
// component's TTypBarCode value, so 2 stands for EAN 13. Settings not assigned here keep the
// defaults of BarcodeArgs.
BarcodeArgs Args(int32_t type, std::u16string value) {
  BarcodeArgs a;
  a.left = 5, a.top = 5, a.right = 55, a.bottom = 35;
  a.barCodeType = type;
  a.value = std::move(value);
  a.startStopLines = 1;
  a.showText = 1;
  a.fontName = u"Arial";
  a.fontSize = 10;
  return a;
}

// 60 x 40 mm at 8 dots per millimetre give 480 x 320 dots, the size the dot loops further down
// count on.
Picture Label() {
  Picture label;
  BeginLabelPicture(label, 60, 40);
  return label;
}

// Each call starts from an empty label, so record counts belong to this barcode alone. The
// returned reason is dropped: a refusal shows here only in what was recorded.
Picture Drawn(const BarcodeArgs& args) {
  Picture label = Label();
  DrawBarcodeOnLabel(label, args);
  return label;
}

// Compares the rendered dots, not the records, so pictures recorded differently still count as the
// same if they look the same.
bool SameImage(const Picture& a, const Picture& b) {
  return RenderPicture(a) == RenderPicture(b);
}

TEST(DrawBarcode, UnknownTypesDrawEan13) {
  const Picture ean13 = Drawn(Args(2, u"590123412345"));
  // Two bars for each of the three guards and two for each of the 12 digits after the first: 6 +
  // 24 = 30. The first digit has no bars of its own, as it is carried by the parity of the left
  // half.
  EXPECT_EQ(CountRecords<record::RectPolygon>(ean13), 30) << "the bars of EAN 13, no background";
  // 0 and 30 lie directly outside the numbers 1 to 29, so an off-by-one in the range check would
  // show here.
  for (int32_t type : {0, 30, -1, 1000})
    EXPECT_TRUE(SameImage(Drawn(Args(type, u"590123412345")), ean13)) << type;
  // A picture that must differ, so that the equalities above prove something.
  EXPECT_FALSE(SameImage(Drawn(Args(1, u"5901234")), ean13));
}

TEST(DrawBarcode, Type29IsGs1_128) {
  // The margin of 40 dots gives the reader a quiet zone.
  const auto found =
      DecodeWithZXing(WithMargin(PrinterRaster(Drawn(Args(29, u"0109501101530003"))), 40));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].format, "Code128");
  // The format is Code128 for both types. What tells them apart is the identifier: ]C1 means a
  // leading FNC1, the mark of GS1-128, and ]C0 means none.
  EXPECT_EQ(found[0].identifier, "]C1");
  // Type 8 is plain Code 128 with the same characters.
  const auto plain =
      DecodeWithZXing(WithMargin(PrinterRaster(Drawn(Args(8, u"0109501101530003"))), 40));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].identifier, "]C0");
}

TEST(DrawBarcode, OnlyOneTurnsTheFlagsOn) {
  BarcodeArgs args = Args(2, u"590123412345");
  EXPECT_EQ(CountRecords<record::Text>(Drawn(args)), 3);
  // The flag is compared with 1 and not merely tested for being nonzero, so -1, a common value for
  // true, is off as well.
  for (int32_t flag : {0, 2, -1}) {
    args.showText = flag;
    EXPECT_EQ(CountRecords<record::Text>(Drawn(args)), 0) << flag;
  }
  // StartStopLines 2 is off: the guard bars stop with the others.
  args.showText = 1;
  args.startStopLines = 2;
  const Picture off = Drawn(args);
  args.startStopLines = 0;
  EXPECT_TRUE(SameImage(Drawn(args), off));
  args.startStopLines = 1;
  // Without this check the test would also pass if the setting were ignored altogether.
  EXPECT_FALSE(SameImage(Drawn(args), off));
}

TEST(DrawBarcode, BlanksAndControlCharactersAroundTheValueAreDropped) {
  const Picture clean = Drawn(Args(2, u"590123412345"));
  // Control characters such as 1 and 1F hexadecimal are trimmed like blanks, at both ends. One
  // left in the value would change the picture.
  EXPECT_TRUE(SameImage(Drawn(Args(2, u" \t\r\n590123412345\x01 \x1F")), clean));
  const auto found = DecodeWithZXing(WithMargin(PrinterRaster(Drawn(Args(8, u"\t AB 12 \n"))), 40));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, "AB 12") << "blanks inside stay";
}

TEST(DrawBarcode, ALetterInEan13DrawsTheRefusalMarkWithoutFailing) {
  Picture label = Label();
  EXPECT_NO_THROW(DrawBarcodeOnLabel(label, Args(2, u"59012341234A")));
  // A refusal is a picture of its own, one hatched rectangle and no bars, and not an exception.
  // The letter stands at position 12, so the digits before it do not get drawn either.
  EXPECT_EQ(CountRecords<record::HatchRect>(label), 1);
  EXPECT_EQ(testing::CountFills(label), 0);
}

TEST(DrawBarcode, Rotation45IsUprightAnd90IsAQuarterTurn) {
  BarcodeArgs args = Args(2, u"590123412345");
  // With a square box a quarter turn leaves the symbol the same room, so both pictures have the
  // same scale and can be compared dot by dot. In dots the box is 80 to 400 across and 0 to 320
  // down.
  args.left = 10, args.top = 0, args.right = 50, args.bottom = 40;  // a square box
  const Picture upright = Drawn(args);
  args.rotation = 45;
  EXPECT_TRUE(SameImage(Drawn(args), upright));
  args.rotation = 90;
  const QImage a = RenderPicture(upright);
  const QImage b = RenderPicture(Drawn(args));
  // About the box centre (240, 160): (x, y) goes to (240 + y - 160, 160 - x + 240).
  int differ = 0, ink = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 80; x < 400; ++x) {
      const bool pa = qGray(a.pixel(x, y)) < 128;
      // A dot covers the span from x to x + 1, which the turn reverses, hence the extra -1. The
      // box's top left dot (80, 0) goes to (80, 319), its bottom left one; without the -1 it would
      // be row 320, outside the image.
      const int tx = 240 + (y - 160), ty = 160 - (x - 240) - 1;
      const bool pb = b.valid(tx, ty) && qGray(b.pixel(tx, ty)) < 128;
      ink += pa;
      differ += pa != pb;
    }
  // The minimum of ink keeps a nearly blank picture from passing. With 5001 black dots the next
  // line allows fewer than 100 to differ, about 2 percent.
  EXPECT_GT(ink, 5000);
  EXPECT_LT(differ, ink / 50);
}

TEST(DrawBarcode, TwoBarcodesOverlapOnlyWhereTheirBarsFall) {
  Picture label = Label();
  DrawBarcodeOnLabel(label, Args(2, u"590123412345"));
  const QImage first = RenderPicture(label);
  BarcodeArgs second = Args(2, u"400638133393");
  // In millimetres the two boxes share 30 to 55 across and 20 to 35 down, so bars of both fall
  // into the same area.
  second.left = 30, second.right = 59, second.top = 20, second.bottom = 39;
  DrawBarcodeOnLabel(label, second);
  const QImage both = RenderPicture(label);
  const QImage alone = RenderPicture(Drawn(second));
  int kept = 0, lost = 0;
  for (int y = 0; y < both.height(); ++y)
    for (int x = 0; x < both.width(); ++x) {
      const bool wasBlack = qGray(first.pixel(x, y)) < 128;
      const bool isBlack = qGray(both.pixel(x, y)) < 128;
      const bool secondBlack = qGray(alone.pixel(x, y)) < 128;
      // The result must be the union of both barcodes: a white gap of the second one leaves the
      // first one's black dots standing.
      EXPECT_EQ(isBlack, wasBlack || secondBlack) << x << "," << y;
      if (wasBlack) (isBlack ? kept : lost) += 1;
      // Stops at the first wrong dot, as the label has 153,600 of them and each could report a
      // failure.
      if (HasFailure()) return;
    }
  EXPECT_GT(kept, 1000);
  EXPECT_EQ(lost, 0);
}

TEST(DrawBarcode, CornersOutOfRangeFailAndLeaveThePicture) {
  Picture label = Label();
  const size_t before = label.recordCount();
  BarcodeArgs args = Args(2, u"590123412345");
  // The limit is 2147483647, the largest 32-bit coordinate. The failure has to come before
  // anything is recorded, which the count below checks.
  args.right = 300000000;  // 2.4e9 dots
  EXPECT_THROW(DrawBarcodeOnLabel(label, args), RangeFailure);
  EXPECT_EQ(label.recordCount(), before);
}

TEST(DrawBarcode, ExtremeFontSizesAreScaledOrRefusedWithoutHanging) {
  // The smallest 32-bit integer is written as a subtraction because 2147483648 itself does not fit
  // an int.
  for (int32_t size : {0, -12, 100000, 2000000000, -2147483647 - 1}) {
    Picture label = Label();
    BarcodeArgs args = Args(2, u"590123412345");
    args.fontSize = size;
    try {
      DrawBarcodeOnLabel(label, args);
      EXPECT_EQ(CountRecords<record::RectPolygon>(label), 30) << size;
    } catch (const RangeFailure&) {
      // Converted to double before std::abs, since the smallest integer has no positive
      // counterpart in an int. Sizes up to a million either way must be drawn, so 0, -12 and
      // 100000 may not end up here.
      EXPECT_GT(std::abs(static_cast<double>(size)), 1.0e6) << "only absurd sizes are refused";
    }
  }
}

// The size limit holds for the font the text is drawn in, which automatic sizing has already
// fitted to the symbol's width: a huge requested size is no failure.
TEST(DrawBarcode, HugeFontSizesAreFittedBeforeTheLimitApplies) {
  for (int32_t size : {300000, 800000, 1000000, -300000}) {
    testing::TestLabel label;
    ASSERT_NO_THROW(label.BeginLabel(50, 30));
    ASSERT_NO_THROW(
        label.DrawBarcode({5, 2, 45, 28, 0, 2, u"590123412345", 1, 1, u"Arial", size, u"", 204}));
    EXPECT_EQ(label.Errors().ErrorType, 0)
        << size << ": " << Utf16ToUtf8(testing::Description(label));
    EXPECT_EQ(CountRecords<record::RectPolygon>(label.LabelPicture()), 30) << size;
    int texts = 0;
    label.LabelPicture().forEachRecord([&](const Record& r) {
      if (const auto* t = std::get_if<record::Text>(&r)) {
        ++texts;
        EXPECT_GT(t->font.height, 0) << size;
        EXPECT_LT(t->font.height, 8 * 28) << size << ": the text was fitted to the symbol";
      }
    });
    EXPECT_EQ(texts, 3) << size;
    const auto found = DecodeWithZXing(WithMargin(PrinterRaster(label.LabelPicture()), 40));
    ASSERT_EQ(found.size(), 1u) << size;
    EXPECT_EQ(found[0].text, "5901234123457") << size;
  }
  // A symbol over a kilometre wide fits its text to a font beyond the limit: that is refused.
  testing::TestLabel label;
  ASSERT_NO_THROW(label.BeginLabel(50, 30));
  ASSERT_NO_THROW(
      label.DrawBarcode({0, 0, 1300000, 28, 0, 2, u"590123412345", 1, 1, u"Arial", 10, u"", 204}));
  EXPECT_EQ(label.Errors().ErrorType, 1);
  EXPECT_EQ(Utf16ToUtf8(testing::Description(label))
                .rfind("ошибка печати штрих-кода : Range check error: a barcode font ", 0),
            0u)
      << Utf16ToUtf8(testing::Description(label));
  EXPECT_EQ(testing::CountFills(label.LabelPicture()), 0);
}

TEST(DrawBarcode, CyrillicAndUnknownCharactersBecomeSingleByteText) {
  // Code 128 carries bytes 0-127 only: a Cyrillic letter is refused, not a failure.
  Picture label = Label();
  EXPECT_NO_THROW(DrawBarcodeOnLabel(label, Args(8, u"Код")));
  // The letters of Windows-1251's Cyrillic alphabet lie above 127, so the value is refused with
  // the hatched mark.
  EXPECT_EQ(CountRecords<record::HatchRect>(label), 1);
}

// The text DrawBarcodeOnLabel returns is the component's reason, which the validation gives for
// a refused value and the painter for a box too narrow; a drawn barcode returns none.
TEST(DrawBarcode, ReturnsTheReasonOfARefusal) {
  // Builds the expected reason by the same steps: number to component type, check digit completed,
  // value validated, text converted to UTF-8.
  auto validation = [](int32_t type, std::u16string_view value) {
    const auto t = static_cast<TTypBarCode>(type - 1);
    const Validation v = ValidateBarCode(t, CompleteCheckDigit(t, ToCp1251(value)));
    EXPECT_FALSE(v.accepted);
    return Cp1251ToUtf8(LastPaintErrorText(v.error, v.errorPosition, v.errorChar));
  };
  BarcodeArgs narrow = Args(2, u"590123412345");
  // One millimetre is 8 dots, far fewer than the 95 modules of an EAN 13.
  narrow.right = narrow.left + 1;
  struct Case {
    const char* what;
    BarcodeArgs args;
    std::string reason;
    // Kept apart from the reason because an empty reason does not prove that a barcode was drawn:
    // the empty value leaves no mark, while the unframed Codabar value leaves one.
    int marks;  // refusal marks drawn
  } cases[] = {
      {"drawn", Args(2, u"590123412345"), "", 0},
      {"empty value, nothing drawn", Args(2, u""), "", 0},
      {"letter in EAN 13", Args(2, u"59012341234A"), validation(2, u"59012341234A"), 1},
      {"Cyrillic in Code 128", Args(8, u"Код"), validation(8, u"Код"), 1},
      {"box too narrow", narrow, std::string(LastPaintErrorMessage(erSmallPaintBox)), 1},
      // The engine refuses a Codabar value without its framing letters without a reason.
      {"ABC Codabar unframed", Args(9, u"123456"), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture label = Label();
    EXPECT_EQ(DrawBarcodeOnLabel(label, c.args), c.reason);
    EXPECT_EQ(CountRecords<record::HatchRect>(label), c.marks);
  }
  // The quoted character arrives as UTF-8.
  EXPECT_NE(validation(8, u"Код").find("К"), std::string::npos);
}

}  // namespace
}  // namespace corvantile
