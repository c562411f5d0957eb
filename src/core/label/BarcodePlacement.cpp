/*
 * Turns the automation arguments into the settings of a barcode component, then paints it into the
 * label picture in one append step. The component is built anew for each call, so no setting
 * carries over to the next barcode.
 */
#include "core/label/BarcodePlacement.h"

#include "core/Codec.h"
#include "core/Rounding.h"
#include "core/barcode/BarcodeComponent.h"
#include "core/label/BarcodePainter.h"
#include "core/label/LabelPicture.h"
#include "core/label/Text.h"

namespace corvantile {
namespace {

TTypBarCode TypeOf(int32_t barCodeType) {
  // The cast takes the number less one, so 1 gives the enumerator of value 0; zero, negatives and
  // numbers past kDrawBarcodeTypes fall through to EAN 13.
  if (barCodeType >= 1 && barCodeType <= kDrawBarcodeTypes)
    return static_cast<TTypBarCode>(barCodeType - 1);
  return bcEan13;
}

}  // namespace

std::string DrawBarcodeOnLabel(Picture& picture, const BarcodeArgs& args) {
  TEan ean;
  ean.SetTransparent(true);
  ean.SetFontAutoSize(true);
  ean.SetAutoSize(true);
  ean.SetSecurity(true);
  ean.SetAngle(args.rotation);
  // The type first: it loads its example, which the caller's value then replaces.
  ean.SetTypBarCode(TypeOf(args.barCodeType));
  ean.SetBarCode(ToCp1251(TrimControls(std::u16string_view(args.value))));
  ean.SetStartStopLines(args.startStopLines == 1);
  ean.SetShowLabels(args.showText == 1);
  TBarcodeFont font = ean.Font();
  const FontArguments given =
      ReadFontArguments(args.fontName, args.fontSize, args.fontStyle, args.fontCharSet);
  font.Name = given.face;
  font.Size = given.points;
  font.Bold = given.style.bold;
  font.Italic = given.style.italic;
  font.Underline = given.style.underline;
  font.StrikeOut = given.style.strikeOut;
  font.Charset = given.charSet;
  ean.SetFont(font);

  // Converted before the append step, so a corner out of range throws with nothing recorded.
  const Rect box{MillimetresToDots(args.left), MillimetresToDots(args.top),
                 MillimetresToDots(args.right), MillimetresToDots(args.bottom)};
  // Painting sets LastPaintError, so it is read only after this step has run.
  AppendStep(picture, [&](Canvas& canvas) { PaintToCanvas(ean, canvas, box); });
  // The reason may quote a character of the value, which the component holds as Windows-1251.
  return ean.LastPaintError() == erOK ? std::string() : Cp1251ToUtf8(ean.LastPaintErrorText());
}

}  // namespace corvantile
