// Every barcode type through validation, check-digit completion, encoding and painting, with
// the component's settings taken from the input. Invariants: only the engine's and the
// painter's own failures escape; a completed value the validation accepts encodes to a pattern
// of the module alphabet with marks that are positions; a painted label renders.
#include <string>

#include "FuzzInput.h"
#include "core/Application.h"
#include "core/Failure.h"
#include "core/barcode/BarcodeComponent.h"
#include "core/barcode/BarcodeFailure.h"
#include "core/graphics/Render.h"
#include "core/label/BarcodePainter.h"
#include "core/label/LabelPicture.h"

using namespace corvantile;

namespace {

void CheckPattern(const ModulePattern& p) {
  FUZZ_CHECK(p.modules.find_first_not_of("12M0 X") == std::string::npos);
  // Marks may lie past the pattern: a 21-character UPC shipping value whose 15th character is
  // no space keeps its add-on mark without add-on modules, and the painter cuts such text off.
  for (int mark : {p.marks.FirstGroupStart, p.marks.FirstGroupEnd, p.marks.SecondGroupStart,
                   p.marks.SecondGroupEnd, p.marks.AddOnStart, p.marks.TrailerPos})
    FUZZ_CHECK(mark >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUENDRIK_UI", "headless", 1);
  EnsureGuiApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  TCustomEAN barcode;
  barcode.SetTypBarCode(static_cast<TTypBarCode>(in.byte() % kBarCodeTypeCount));
  const uint8_t flags = in.byte();
  barcode.SetShowLabels(flags & 1);
  barcode.SetStartStopLines(flags & 2);
  barcode.SetSecurity(flags & 4);
  barcode.SetAutoCheckDigit(flags & 8);
  barcode.SetFontAutoSize(flags & 16);
  barcode.SetEan13AddUp(flags & 32);
  barcode.SetTransparent(flags & 64);
  barcode.SetAngle(in.range(-720, 720));
  TBarcodeFont font = barcode.Font();
  font.Size = in.range(-50, 400);
  barcode.SetFont(font);
  TBarCodeHorzLines lines = barcode.HorzLines();
  lines.LinesCount = in.byte() % 4;
  barcode.SetHorzLines(lines);
  Pdf417Settings pdf;
  pdf.Mode = static_cast<psPDF417Mode>(in.byte() % 5);
  pdf.Cols = in.range(-1, 12);
  pdf.Rows = in.range(-1, 40);
  pdf.SecurityLevel = static_cast<psPDF417ErrorCorrection>(in.byte() % 10);
  pdf.Truncated = in.flag();
  pdf.PaintIfSmall = in.flag();
  barcode.PDF417().Assign(pdf);
  const int boxWidth = in.range(0, 420), boxHeight = in.range(0, 220);
  const std::string value = in.bytes(300);

  try {
    barcode.ValidateBarCode(value);
    barcode.SetBarCode(value);  // completes the check digits
    const std::string& stored = barcode.BarCode();
    const bool accepted = barcode.ValidateBarCode(stored);
    const ModulePattern pattern = barcode.EncodePattern(stored);
    CheckPattern(pattern);
    if (accepted && barcode.TypBarCode() != bcPDF417)
      FUZZ_CHECK(stored.empty() || !pattern.modules.empty());
  } catch (const BarcodeFailure&) {
  }

  Picture picture;
  BeginLabelPicture(picture, 50, 25);  // 400 x 200 dots: small enough to render often
  try {
    AppendStep(picture, [&](Canvas& canvas) {
      PaintToCanvas(barcode, canvas, Rect{4, 4, 4 + boxWidth, 4 + boxHeight});
    });
  } catch (const Failure&) {
    return 0;
  } catch (const BarcodeFailure&) {
    return 0;
  }
  ReduceExactWhite(RenderPicture(picture));
  return 0;
}
