#include <gtest/gtest.h>

#include "core/barcode/BarcodeComponent.h"
#include "core/barcode/BarcodeFailure.h"

namespace corvantile {
namespace {

// Counts the repaints the setters request.
class CountingEan : public TEan {
 public:
  int repaints = 0;

 protected:
  void RequestRepaint() override { ++repaints; }
};

TEST(Component, InitialValues) {
  TEan ean;
  EXPECT_EQ(ean.BarCode(), "9771210107001");
  EXPECT_EQ(ean.TypBarCode(), bcEan13);
  EXPECT_TRUE(ean.ShowLabels());
  EXPECT_TRUE(ean.StartStopLines());
  EXPECT_EQ(ean.LinesColor(), clBlack);
  EXPECT_EQ(ean.BackgroundColor(), clWhite);
  EXPECT_FALSE(ean.Transparent());
  EXPECT_TRUE(ean.Ean13AddUp());
  EXPECT_TRUE(ean.FontAutoSize());
  EXPECT_FALSE(ean.Security());
  EXPECT_EQ(ean.Font().Name, "Arial");
  EXPECT_EQ(ean.Font().Size, 16);
  EXPECT_EQ(ean.LastPaintError(), erOK);
  EXPECT_EQ(ean.LabelMask(), "");
  EXPECT_EQ(ean.Angle(), 0);
  EXPECT_TRUE(ean.AutoSize());
  EXPECT_FALSE(ean.DisableEditor());
  EXPECT_TRUE(ean.AutoCheckDigit());
  EXPECT_EQ(ean.HorzLines(), TBarCodeHorzLines{});
  EXPECT_EQ(ean.HorzLines().LinesCount, 0);
  EXPECT_EQ(ean.HorzLines().Width, 1);
  EXPECT_EQ(ean.HorzLines().Style, psSolid);
  for (const TBarcodeCaption* caption : {&ean.Caption(), &ean.CaptionBottom()}) {
    EXPECT_TRUE(caption->Visible);
    EXPECT_EQ(caption->Text, "");
    EXPECT_EQ(caption->Font.Name, "Arial");
    EXPECT_EQ(caption->Font.Size, 10);
    EXPECT_TRUE(caption->AutoSize);
    EXPECT_EQ(caption->Alignment, taLeftJustify);
    EXPECT_FALSE(caption->AutoCaption);
  }
  // Width: the initial pattern (eight modules of text room and 95) plus 20 is 123, raised by
  // the width rule to the PDF417 row of the value at 10 columns: 17 x 10 + 69.
  EXPECT_EQ(ean.Width(), 239);
  EXPECT_EQ(ean.Height(), 80);
}

TEST(Component, BarCodeIsCompleted) {
  TEan ean;
  ean.SetBarCode("977121010700");
  EXPECT_EQ(ean.BarCode(), "9771210107001");
  ean.SetBarCode("9771210107008");
  EXPECT_EQ(ean.BarCode(), "9771210107001");
}

TEST(Component, BarCodeNotifiesOnlyOnChange) {
  CountingEan ean;
  int changes = 0;
  ean.OnChangeBarCode = [&](TCustomEAN&) { ++changes; };
  ean.SetBarCode("9771210107001");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(ean.repaints, 0);
  ean.SetBarCode("400638133393");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ean.repaints, 1);
  EXPECT_EQ(ean.BarCode(), "4006381333931");
}

TEST(Component, IsbnExampleGetsItsCheckDigit) {
  TEan ean;
  ean.SetTypBarCode(bcISBN);
  EXPECT_EQ(ean.BarCode(), "80-7226-102-9");
  EXPECT_TRUE(ean.ValidateBarCode("80-7226-102-X 12"));
}

TEST(Component, AngleInQuarterTurns) {
  const struct {
    int in, stored;
  } cases[] = {{45, 0},    {270, 270}, {-450, -90}, {100, 90}, {450, 90},
               {-90, -90}, {360, 0},   {-45, 0},    {719, 270}};
  for (const auto& c : cases) {
    TEan ean;
    ean.SetAngle(c.in);
    EXPECT_EQ(ean.Angle(), c.stored) << c.in;
  }
}

TEST(Component, TypeChangeLoadsTheExampleAndSwitchesAutoCaptionOff) {
  CountingEan ean;
  TBarcodeCaption caption = ean.Caption();
  caption.AutoCaption = true;
  ean.SetCaption(caption);
  int typeChanges = 0;
  ean.OnChangeTypCode = [&](TCustomEAN&) { ++typeChanges; };

  ean.SetTypBarCode(bcCode39Standard);
  EXPECT_EQ(ean.BarCode(), "VORNA");
  EXPECT_FALSE(ean.Caption().AutoCaption);
  EXPECT_EQ(ean.SetOfChars(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%");
  EXPECT_EQ(typeChanges, 1);

  const int repaints = ean.repaints;
  ean.SetBarCode("ABC");
  ean.SetTypBarCode(bcCode39Standard);  // the type already held: nothing happens
  EXPECT_EQ(ean.BarCode(), "ABC");
  EXPECT_EQ(typeChanges, 1);
  EXPECT_EQ(ean.repaints, repaints + 1);

  ean.SetSetOfChars("anything");  // accepted and ignored
  EXPECT_EQ(ean.SetOfChars(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%");
}

TEST(Component, AutoCaptionFollowsBookNumbers) {
  TEan ean;
  ean.SetTypBarCode(bcISSN);
  TBarcodeCaption caption = ean.Caption();
  caption.Visible = false;
  caption.AutoCaption = true;
  ean.SetCaption(caption);
  EXPECT_EQ(ean.Caption().Text, "ISSN 80-7226-102-9");
  EXPECT_TRUE(ean.Caption().Visible);
  ean.SetBarCode("80-7226-103-9 12");
  EXPECT_EQ(ean.Caption().Text, "ISSN 80-7226-103-7");  // the first 13 characters
  // Other types keep the text; visibility follows it.
  TEan code39;
  code39.SetTypBarCode(bcCode39Standard);
  TBarcodeCaption empty = code39.Caption();
  empty.AutoCaption = true;
  code39.SetCaption(empty);
  EXPECT_EQ(code39.Caption().Text, "");
  EXPECT_FALSE(code39.Caption().Visible);
}

TEST(Component, ValidationRecordsPositionAndCharacter) {
  TEan ean;
  ean.SetTypBarCode(bcCode39Standard);
  EXPECT_FALSE(ean.ValidateBarCode("ab"));
  EXPECT_EQ(ean.LastPaintError(), erCharOutOfSet);
  EXPECT_EQ(ean.ErrorPosition(), 1);
  EXPECT_EQ(ean.ErrorChar(), 'a');
  EXPECT_EQ(ean.LastPaintErrorText(), "Unvailable char for this type of barcode.(1.char - a)");
  EXPECT_FALSE(ean.ValidateBarCode(""));
  EXPECT_EQ(ean.LastPaintError(), erEmptyCode);
  EXPECT_EQ(ean.ErrorPosition(), 1);  // kept until the next refusal that names a position
  EXPECT_TRUE(ean.ValidateBarCode("VORNA"));
  EXPECT_EQ(ean.LastPaintError(), erOK);

  TEan ean13;
  EXPECT_FALSE(ean13.ValidateBarCode("9771210107001A12"));
  EXPECT_EQ(ean13.LastPaintError(), erCharMustBeSpace);
  EXPECT_EQ(ean13.ErrorPosition(), 14);
  EXPECT_EQ(ean13.LastPaintErrorText(), "14. char must be space.");
}

TEST(Component, RefusalsWithoutACode) {
  TEan abc;
  abc.SetTypBarCode(bcABCCodabar);
  EXPECT_FALSE(abc.ValidateBarCode("A1234"));
  EXPECT_EQ(abc.LastPaintError(), erOK);
  EXPECT_TRUE(abc.EncodePattern("A1234").modules.empty());

  TEan pzn;
  pzn.SetTypBarCode(bcPZN);
  EXPECT_EQ(pzn.BarCode(), "1234562");
  pzn.SetBarCode("000003");
  EXPECT_EQ(pzn.BarCode(), "000003:");
  EXPECT_TRUE(pzn.EncodePattern(pzn.BarCode()).modules.empty());
  EXPECT_EQ(pzn.LastPaintError(), erCharOutOfSet);
  EXPECT_EQ(pzn.ErrorPosition(), 7);
  EXPECT_EQ(pzn.ErrorChar(), ':');
}

TEST(Component, EncodePatternReadsShowLabelsAndAutoCheckDigit) {
  TEan ean;
  EXPECT_EQ(ean.EncodePattern(ean.BarCode()).modules.size(), 103u);
  ean.SetShowLabels(false);
  EXPECT_EQ(ean.EncodePattern(ean.BarCode()).modules.size(), 95u);
  ean.SetTypBarCode(bcCode128);
  ean.SetBarCode("1234");
  EXPECT_EQ(ean.EncodePattern(ean.BarCode()).modules.size(), 57u);
  ean.SetAutoCheckDigit(false);
  EXPECT_EQ(ean.EncodePattern(ean.BarCode()).modules.size(), 46u);
}

TEST(Component, MsiLetterAtAnEvenPositionReachesTheCaller) {
  TEan ean;
  ean.SetTypBarCode(bcMSIPlessey);
  EXPECT_EQ(ean.BarCode(), "");  // the catalogue has no MSI example
  ean.SetBarCode("1A");
  EXPECT_THROW(ean.EncodePattern(ean.BarCode()), BarcodeConversionFailure);
}

TEST(Component, EverySetterRequestsARepaintOnlyOnChange) {
  CountingEan ean;
  ean.SetShowLabels(true);
  ean.SetSecurity(false);
  ean.SetAngle(0);
  ean.SetHorzLines(TBarCodeHorzLines{});
  EXPECT_EQ(ean.repaints, 0);
  TBarCodeHorzLines lines;
  lines.LinesCount = 2;
  ean.SetHorzLines(lines);
  ean.SetTransparent(true);
  ean.SetLabelMask("__1");
  ean.SetAngle(90);
  EXPECT_EQ(ean.repaints, 4);
}

TEST(Component, AssignCopiesEverySetting) {
  TEan source;
  source.SetTypBarCode(bcUPCA);
  source.SetBarCode("03600029145");
  source.SetShowLabels(false);
  source.SetAngle(180);
  source.SetLabelMask("_X");
  TBarcodeCaption bottom;
  bottom.Text = "bottom";
  source.SetCaptionBottom(bottom);
  TBarCodeHorzLines lines;
  lines.LinesCount = 3;
  lines.Color = 0x0000FF;
  source.SetHorzLines(lines);
  source.SetAutoCheckDigit(false);

  TEan copy;
  copy.Assign(source);
  EXPECT_EQ(copy.TypBarCode(), bcUPCA);
  EXPECT_EQ(copy.BarCode(), "036000291452");
  EXPECT_FALSE(copy.ShowLabels());
  EXPECT_EQ(copy.Angle(), 180);
  EXPECT_EQ(copy.LabelMask(), "_X");
  EXPECT_EQ(copy.CaptionBottom(), bottom);
  EXPECT_EQ(copy.HorzLines(), lines);
  EXPECT_FALSE(copy.AutoCheckDigit());
}

}  // namespace
}  // namespace corvantile
