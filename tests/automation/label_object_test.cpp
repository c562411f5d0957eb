/*
 * Drives label objects directly through their automation methods and checks return codes, the
 * error state, the stored picture and the last barcode reason. With no printer installed a new
 * object starts at ErrorType 2, and many cases use that as a marker: 0 afterwards proves a call
 * cleared the state, 2 proves it did not. Failures take one of two paths: the call returns
 * E_UNEXPECTED and publishes error information, or it returns S_OK and the failure is recorded as
 * ErrorType 1. The reason a barcode was not drawn is kept apart from both and changes only with
 * the next barcode call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/barcode/Validation.h"
#include "support/CupsServer.h"
#include "support/LabelTesting.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::PublishedDescription;
using testing::Read;
using L = TLabelImage;

const std::u16string kNoPrinters = Utf8ToUtf16(kNoPrintersText);

// The type 2 entry is present straight after construction, before any drawing or printing, so this
// test needs surroundings in which no printer is visible.
TEST(LabelObject, WithoutInstalledPrintersReportsErrorType2) {
  TLabelImage label;
  EXPECT_EQ(Read(label, &L::get_Width), 30);
  EXPECT_EQ(Read(label, &L::get_Height), 20);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 2);
  EXPECT_EQ(Description(label), kNoPrinters);
  EXPECT_FALSE(label.HasPagePrinter());
  // The text is held as Windows-1251 like every description.
  EXPECT_EQ(label.ErrorInfo().Description, Utf8ToCp1251(kNoPrintersText));
  // Reading the error state any number of times does not change it.
  EXPECT_EQ(Read(label, &L::get_ErrorType), 2);
  EXPECT_EQ(Description(label), kNoPrinters);
}

TEST(LabelObject, WithAnInstalledPrinterStartsWithoutError) {
  // Declared outside the try block so that the server still runs while the label is created and
  // read below.
  std::unique_ptr<testing::CupsServer> cups;
  try {
    cups = std::make_unique<testing::CupsServer>();
    // The queue only has to exist before the label is created; this test sends no job to it.
    cups->addRawQueue("LABELS", "socket://127.0.0.1:9");
  } catch (const std::exception& e) {
    FAIL() << "private cupsd: " << e.what();
  }
  TLabelImage label;
  EXPECT_TRUE(label.HasPagePrinter());
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);
  EXPECT_EQ(Description(label), u"");
  EXPECT_EQ(Read(label, &L::get_Width), 30);
}

TEST(LabelObject, ClearingOperationsRemoveTheType2Entry) {
  TLabelImage label;
  ASSERT_EQ(label.DrawRectangle(1, 1, 5, 5, 1), S_OK);  // does not clear
  EXPECT_EQ(Read(label, &L::get_ErrorType), 2);
  ASSERT_EQ(label.BeginLabel(40, 30), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);
  EXPECT_EQ(Description(label), u"");
}

TEST(LabelObject, ErrorClearLeavesAnEmptyStringNotAnEmptyVariant) {
  TLabelImage label;
  ASSERT_EQ(label.ErrorClear(), S_OK);
  // The variant starts with a number in it, so a getter that wrote nothing could not pass the type
  // check below.
  Variant v(int32_t{5});
  ASSERT_EQ(label.get_ErrorDescription(v.out()), S_OK);
  EXPECT_EQ(v.type(), VT_BSTR);
  EXPECT_EQ(Bstr::View(v.get().bstrVal), u"");
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);
}

TEST(LabelObject, WhichShapeOperationsClearTheErrorState) {
  struct Case {
    const char* name;
    HRESULT (L::*draw)(int32_t, int32_t, int32_t, int32_t, int32_t);
    bool clears;
  } cases[] = {{"DrawRectangle", &L::DrawRectangle, false},
               {"DrawLine", &L::DrawLine, true},
               {"DrawEllipse", &L::DrawEllipse, true}};
  for (const auto& c : cases) {
    // Each case needs its own object: once one operation has cleared the entry, the next could not
    // show whether it clears too.
    TLabelImage label;
    ASSERT_EQ((label.*c.draw)(1, 1, 9, 9, 2), S_OK);
    EXPECT_EQ(Read(label, &L::get_ErrorType), c.clears ? 0 : 2) << c.name;
  }
}

TEST(LabelObject, OutOfRangeCoordinateFailsTheCallAndKeepsThePicture) {
  TLabelImage label;
  ASSERT_EQ(label.DrawLine(0, 0, 30, 20, 3), S_OK);
  label.put_Darkness(3);  // a successful call in between must not matter
  // Taken after the setter call, so the comparison below covers just what the failing rectangle
  // did.
  Picture before = label.LabelPicture();
  QImage imageBefore = RenderPicture(before);

  // 268435456 is 2 to the 28th. At 8 dots per millimetre it becomes 2 to the 31st, one more than a
  // 32-bit signed integer holds.
  EXPECT_EQ(label.DrawRectangle(0, 0, 268435456, 10, 1), E_UNEXPECTED);
  // Read directly after the failing call, because the next successful one drops the information,
  // as the end of this test shows.
  auto error = LastPublishedError();
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->description.find(u"Range check error"), std::u16string::npos);
  EXPECT_EQ(error->source, u"Corvantile.LabelImage");
  EXPECT_EQ(RenderPicture(label.LabelPicture()), imageBefore);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);  // DrawLine cleared it; the failure adds nothing

  // A clearing operation that fails has still cleared.
  TLabelImage other;
  ASSERT_EQ(Read(other, &L::get_ErrorType), 2);
  // The limit on the negative side: -268435456 times 8 is exactly the smallest 32-bit integer, so
  // one millimetre further is the first value out of range.
  EXPECT_EQ(other.DrawEllipse(-268435457, 0, 1, 1, 1), E_UNEXPECTED);
  EXPECT_EQ(Read(other, &L::get_ErrorType), 0);
  EXPECT_EQ(Description(other), u"");

  // The next successful call starts without the old error information.
  EXPECT_EQ(label.DrawLine(0, 0, 1, 1, 1), S_OK);
  EXPECT_FALSE(LastPublishedError().has_value());
}

// Each side falls back on its own when it is zero or negative: -5 by 50 becomes 30 by 50, and 100
// by 0 becomes 100 by 20.
TEST(LabelObject, BeginLabelSizesAndFallbacks) {
  struct Case {
    int32_t w, h, mmW, mmH;
  } cases[] = {{0, 0, 30, 20}, {-5, 50, 30, 50}, {100, 0, 100, 20}, {1, 1, 1, 1}, {58, 40, 58, 40}};
  for (auto c : cases) {
    TLabelImage label;
    ASSERT_EQ(label.BeginLabel(c.w, c.h), S_OK);
    EXPECT_EQ(Read(label, &L::get_Width), c.mmW);
    EXPECT_EQ(Read(label, &L::get_Height), c.mmH);
    // The picture is measured in dots, 8 to the millimetre: 58 by 40 gives 464 by 320. The printer
    // options below keep millimetres.
    EXPECT_EQ(label.LabelPicture().width(), c.mmW * 8);
    EXPECT_EQ(label.LabelPicture().height(), c.mmH * 8);
    EXPECT_EQ(label.ThermalPrinter().Options().LabelWidth, c.mmW);
    EXPECT_EQ(label.ThermalPrinter().Options().LabelHeight, c.mmH);
  }
}

TEST(LabelObject, BeginLabelOutOfRangeFailsAfterStoringTheSize) {
  TLabelImage label;
  ASSERT_EQ(label.DrawLine(0, 0, 30, 20, 3), S_OK);
  // The order of effects matters here: the size reaches the printer options and the old picture is
  // replaced before the range check fails the call.
  EXPECT_EQ(label.BeginLabel(268435456, 25), E_UNEXPECTED);
  EXPECT_EQ(label.ThermalPrinter().Options().LabelWidth, 268435456);
  EXPECT_EQ(label.ThermalPrinter().Options().LabelHeight, 25);
  EXPECT_EQ(label.LabelPicture().recordCount(), 0u);  // a new, empty picture
  // Width reads 0 while the options hold 268435456, so the property does not report the requested
  // size.
  EXPECT_EQ(Read(label, &L::get_Width), 0);
  // The object stays usable.
  ASSERT_EQ(label.BeginLabel(30, 20), S_OK);
  EXPECT_EQ(testing::BlackCount(testing::Render(label)), 0);
}

TEST(LabelObject, HugeLabelFailsCleanlyWhenRendered) {
  TLabelImage label;
  // The largest side that still fits: 268435455 times 8 is 2147483640, just under the 32-bit
  // maximum of 2147483647. The size is therefore accepted, and the failure comes only when an
  // image of it is needed.
  ASSERT_EQ(label.BeginLabel(268435455, 268435455), S_OK);
  EXPECT_EQ(Read(label, &L::get_Width), 268435455);
  ASSERT_EQ(label.DrawLine(0, 0, 100, 100, 5), S_OK);
  EXPECT_THROW(testing::Render(label), ResourceFailure);
  ASSERT_EQ(label.BeginLabel(30, 20), S_OK);
  EXPECT_EQ(testing::Render(label).size(), QSize(240, 160));
}

TEST(LabelObject, NullOutPointersAreRefused) {
  TLabelImage label;
  EXPECT_EQ(label.get_Width(nullptr), E_POINTER);
  EXPECT_EQ(label.get_ErrorType(nullptr), E_POINTER);
  EXPECT_EQ(label.get_ErrorDescription(nullptr), E_POINTER);
  EXPECT_EQ(label.get_LogFile(nullptr), E_POINTER);
  EXPECT_EQ(label.get_Port(nullptr), E_POINTER);
}

TEST(LabelObject, ObjectsShareNoState) {
  TLabelImage a, b;
  a.put_Darkness(1);
  a.BeginLabel(50, 50);
  // The defaults, 5 and 30, must survive in the second object although the first one changed both.
  EXPECT_EQ(Read(b, &L::get_Darkness), 5);
  EXPECT_EQ(Read(b, &L::get_Width), 30);
  EXPECT_EQ(Read(a, &L::get_ErrorType), 0);
  EXPECT_EQ(Read(b, &L::get_ErrorType), 2);
}

// --- the barcode members of ILabelImage2, and LastBarcodeError ------------------------------

std::u16string LastBarcodeError(TLabelImage& label) {
  // Starts as a non-null dummy so that a getter that leaves the pointer alone cannot pass for one
  // returning empty text, which a null BSTR would. Adopting the result frees it here, so the text
  // is copied out before returning.
  BSTR text = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(label.get_LastBarcodeError(&text), S_OK);
  const Bstr owned = Bstr::Adopt(text);
  return std::u16string(owned.view());
}

// What the description puts before the reason; the reason itself is the text LastBarcodeError
// returns.
const std::u16string kBarcodeFailure = u"ошибка печати штрих-кода : ";

// A two-dimensional member drawing a value into a box, its other arguments at their defaults.
struct SymbolMember {
  const char* what;
  std::function<HRESULT(L&, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        std::u16string_view value, std::u16string_view options)>
      draw;
};
// Binds the symbology into the function, so that the tests can call each kind of symbol with the
// same arguments.
SymbolMember TwoD(const char* what, int32_t symbology) {
  return {what, [symbology](L& l, int32_t a, int32_t b, int32_t c, int32_t d,
                            std::u16string_view value, std::u16string_view options) {
            return l.Draw2DBarcode(a, b, c, d, 0, symbology, value, options);
          }};
}
// DrawPDF417 takes no options string, so its entry accepts the parameter and ignores it.
const SymbolMember kSymbolMembers[] = {
    {"DrawPDF417",
     [](L& l, int32_t a, int32_t b, int32_t c, int32_t d, std::u16string_view value,
        std::u16string_view) { return l.DrawPDF417(a, b, c, d, 0, value, 0, 0, 0, 0, 0); }},
    TwoD("QR Code", 1),
    TwoD("Data Matrix", 2),
    TwoD("Aztec", 5),
};

TEST(LabelObject, TwoDimensionalSymbolsLeaveTheErrorStateAlone) {
  for (const SymbolMember& m : kSymbolMembers) {
    SCOPED_TRACE(m.what);
    TLabelImage label;
    ASSERT_EQ(m.draw(label, 2, 2, 32, 28, u"HELLO 2D", u""), S_OK);
    EXPECT_EQ(Read(label, &L::get_ErrorType), 2);  // the creation's entry stays
    EXPECT_EQ(Description(label), kNoPrinters);
    EXPECT_EQ(LastBarcodeError(label), u"");
    // So does a failure another operation recorded.
    ASSERT_EQ(label.DrawImage(u"/nonexistent/picture.bmp", 0, 0, 5, 5, 0), S_OK);
    // DrawImage succeeds as a call and still records its failure, which replaces the type 2 entry
    // by type 1.
    ASSERT_EQ(Read(label, &L::get_ErrorType), 1);
    const std::u16string recorded = Description(label);
    ASSERT_EQ(m.draw(label, 2, 2, 32, 28, u"HELLO 2D", u""), S_OK);
    EXPECT_EQ(Read(label, &L::get_ErrorType), 1);
    EXPECT_EQ(Description(label), recorded);
  }
}

// A corner out of range is recorded, as DrawBarcode records it, and the call succeeds.
TEST(LabelObject, TwoDimensionalFailuresAreRecordedAsDrawBarcodeRecordsThem) {
  // The linear barcode sets the pattern first: S_OK, type 1, and a description made of the prefix
  // and the reason. The loop then holds each two-dimensional member to it.
  TLabelImage linear;
  ASSERT_EQ(
      linear.DrawBarcode(268435456, 0, 5, 5, 0, 2, u"590123412345", 1, 1, u"Arial", 8, u"", 204),
      S_OK);
  EXPECT_EQ(Read(linear, &L::get_ErrorType), 1);
  EXPECT_EQ(Description(linear), kBarcodeFailure + LastBarcodeError(linear));
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(Utf16ToUtf8(LastBarcodeError(linear)).rfind("Range check error", 0), 0u);
  for (const SymbolMember& m : kSymbolMembers) {
    SCOPED_TRACE(m.what);
    TLabelImage label;
    ASSERT_EQ(m.draw(label, 268435456, 0, 5, 5, u"HELLO 2D", u""), S_OK);
    EXPECT_FALSE(LastPublishedError().has_value());
    EXPECT_EQ(Read(label, &L::get_ErrorType), 1);
    const std::u16string message = LastBarcodeError(label);
    EXPECT_EQ(Utf16ToUtf8(message).rfind("Range check error", 0), 0u) << Utf16ToUtf8(message);
    EXPECT_EQ(Description(label), kBarcodeFailure + message);
  }
}

TEST(LabelObject, LastBarcodeErrorTellsWhyNoBarcodeWasDrawn) {
  // Only the value and the right edge vary; with the default edge the box is 38 millimetres wide,
  // enough for the bars.
  auto linear = [](L& l, std::u16string_view value, int32_t right = 40) {
    return l.DrawBarcode(2, 2, right, 20, 0, 2, value, 1, 1, u"Arial", 8, u"", 204);
  };
  // The component's reason for a letter in EAN 13, as the validation gives it.
  const Validation refused = ValidateBarCode(bcEan13, CompleteCheckDigit(bcEan13, "ABC"));
  ASSERT_FALSE(refused.accepted);
  // The expected text is built from the validation's own result, so a change of its wording does
  // not break this test.
  const std::u16string letters =
      Utf8ToUtf16(LastPaintErrorText(refused.error, refused.errorPosition, refused.errorChar));
  ASSERT_FALSE(letters.empty());

  TLabelImage label;
  EXPECT_EQ(LastBarcodeError(label), u"");
  ASSERT_EQ(linear(label, u"ABC"), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);  // DrawBarcode cleared, the refusal adds nothing
  EXPECT_EQ(Description(label), u"");
  EXPECT_EQ(LastBarcodeError(label), letters);
  // No other member changes it.
  ASSERT_EQ(label.BeginLabel(60, 40), S_OK);
  ASSERT_EQ(label.ErrorClear(), S_OK);
  ASSERT_EQ(label.DrawLine(0, 0, 10, 10, 1), S_OK);
  EXPECT_EQ(LastBarcodeError(label), letters);
  ASSERT_EQ(linear(label, u"590123412345"), S_OK);
  EXPECT_EQ(LastBarcodeError(label), u"");
  // The painter's refusal of a box too narrow for the bars.
  ASSERT_EQ(linear(label, u"590123412345", 3), S_OK);
  EXPECT_EQ(LastBarcodeError(label), Utf8ToUtf16(LastPaintErrorMessage(erSmallPaintBox)));
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);
  // An empty value draws nothing and refuses nothing.
  ASSERT_EQ(linear(label, u""), S_OK);
  EXPECT_EQ(LastBarcodeError(label), u"");
  // Any barcode member's outcome replaces the last one.
  ASSERT_EQ(label.Draw2DBarcode(2, 2, 3, 3, 0, 1, u"HELLO", u""), S_OK);
  const std::u16string twoD = LastBarcodeError(label);
  EXPECT_FALSE(twoD.empty());
  ASSERT_EQ(linear(label, u"590123412345"), S_OK);
  EXPECT_EQ(LastBarcodeError(label), u"");
  // Sets a reason first, so that the empty text after DrawPDF417 proves that its success replaced
  // it.
  ASSERT_EQ(linear(label, u"ABC"), S_OK);
  ASSERT_EQ(label.DrawPDF417(2, 2, 52, 22, 0, u"HELLO", 0, 0, 0, 0, 0), S_OK);
  EXPECT_EQ(LastBarcodeError(label), u"");
  EXPECT_EQ(label.get_LastBarcodeError(nullptr), E_POINTER);
}

}  // namespace
}  // namespace corvantile
