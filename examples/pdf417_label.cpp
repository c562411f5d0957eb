// A label with a PDF417 symbol, drawn through the barcode component's C++ interface (the
// automation interface's DrawBarcode offers only the linear symbologies), saved as a bitmap
// and an enhanced metafile.
//   pdf417_label OUTDIR
#include <QDir>
#include <cstdio>

#include "core/Application.h"
#include "core/Codec.h"
#include "core/Rounding.h"
#include "core/barcode/BarcodeComponent.h"
#include "core/label/BarcodePainter.h"
#include "core/label/Export.h"
#include "core/label/LabelPicture.h"

int main(int argc, char** argv) {
  using namespace corvantile;
  EnsureGuiApplication();
  QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("out");
  QDir().mkpath(outDir);

  Picture label;
  BeginLabelPicture(label, 58, 40);
  DrawRectangleShape(label, {1, 1, 57, 39, 4});

  TEan pdf417;
  pdf417.SetTypBarCode(bcPDF417);
  pdf417.SetSecurity(true);
  pdf417.PDF417().SetCols(4);
  pdf417.PDF417().SetSecurityLevel(psPDF417Error2);
  pdf417.SetBarCode(Utf8ToCp1251("Партия 42, склад 7: LABEL-2026"));
  pdf417.PDF417().SetMode(psPDF417Binary);  // Cyrillic bytes need byte compaction
  const Rect box{MillimetresToDots(4), MillimetresToDots(4), MillimetresToDots(54),
                 MillimetresToDots(36)};
  AppendStep(label, [&](Canvas& canvas) { PaintToCanvas(pdf417, canvas, box); });
  if (pdf417.LastPaintError() != erOK) {
    std::fprintf(stderr, "PDF417: %s\n", pdf417.LastPaintErrorText().c_str());
    return 1;
  }
  for (const char* name : {"pdf417.bmp", "pdf417.emf"}) {
    std::string path = QDir(outDir).filePath(name).toStdString();
    SaveLabelPicture(label, path);
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
