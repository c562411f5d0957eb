#include "Symbols.h"

#include <zint.h>

#include <stdexcept>

#include "core/Codec.h"
#include "core/barcode/BarcodeComponent.h"
#include "core/barcode/Encoder.h"
#include "core/graphics/Render.h"
#include "core/label/BarcodePainter.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/LabelPicture.h"

namespace corvantile::bench {
namespace {

// Upper-case words and short digit groups: text compaction on both sides.
std::string Pdf417Text(size_t length) {
  constexpr std::string_view kPhrase = "PARTIYA 42 SKLAD 7 LABEL 2026 ";
  std::string text;
  while (text.size() < length)
    text += kPhrase;
  text.resize(length);
  return text;
}

Pdf417Settings Pdf417Grid(int cols, psPDF417ErrorCorrection level) {
  Pdf417Settings settings;
  settings.Mode = psPDF417Alphanumeric;
  settings.Cols = cols;
  settings.SecurityLevel = level;
  return settings;
}

int32_t DotsToWholeMm(int64_t dots) {
  return static_cast<int32_t>((dots + 7) / 8);
}

}  // namespace

const std::vector<SymbolCase>& Symbols() {
  // Explicit PDF417 grids: both sides build the same number of rows at the same level, so the
  // automatic choices of either cannot make one symbol smaller than the other.
  static const std::vector<SymbolCase> symbols{
      {"EAN-13", bcEan13, "4006381333931", BARCODE_EANX},
      {"Code128", bcCode128, "LABEL-2026-000042", BARCODE_CODE128B},
      {"Code39", bcCode39Standard, "LABEL-2026-42", BARCODE_CODE39},
      {"ITF", bc25Interleaved, "12345678901234", BARCODE_C25INTER},
      {"PDF417-27", bcPDF417, Pdf417Text(27), BARCODE_PDF417, 2, 10,
       Pdf417Grid(10, psPDF417Error2)},
      {"PDF417-1000", bcPDF417, Pdf417Text(1000), BARCODE_PDF417, 5, 10,
       Pdf417Grid(10, psPDF417Error5)},
  };
  return symbols;
}

const SymbolCase& Symbol(std::string_view name) {
  for (const SymbolCase& symbol : Symbols())
    if (symbol.name == name) return symbol;
  throw std::out_of_range("no benchmark symbol " + std::string(name));
}

int32_t DrawBarcodeType(const SymbolCase& symbol) {
  return symbol.type < kDrawBarcodeTypes ? static_cast<int32_t>(symbol.type) + 1 : 0;
}

SymbolSize OurSymbolSize(const SymbolCase& symbol) {
  if (symbol.type == bcPDF417) {
    const std::vector<std::string> rows = EncodeRows(symbol.value, symbol.pdf417);
    return {rows.empty() ? 0 : static_cast<int>(rows.front().size()),
            static_cast<int>(rows.size())};
  }
  const Encoding encoding =
      EncodePattern(symbol.type, CompleteCheckDigit(symbol.type, symbol.value), EncodeOptions{});
  return {static_cast<int>(encoding.pattern.modules.size()), 1};
}

LabelSize LabelFor(const SymbolCase& symbol) {
  const SymbolSize size = OurSymbolSize(symbol);
  // Whole millimetres of eight dots: the box is at least kDotsPerModule dots a module and less
  // than one more, so the painter's whole-module scaling settles on kDotsPerModule.
  const int32_t width = DotsToWholeMm(int64_t{kDotsPerModule} * size.modules);
  const int64_t height = symbol.type == bcPDF417
                             ? int64_t{kDotsPerModule} * kPdf417RowModules * size.rows
                             : int64_t{kDotsPerModule} * kZintBarModules + kZintTextPixels;
  return {width, DotsToWholeMm(height)};
}

void PaintSymbolLabel(Picture& picture, const SymbolCase& symbol, const LabelSize& label) {
  BeginLabelPicture(picture, label.widthMm, label.heightMm);
  if (symbol.type != bcPDF417) {
    DrawBarcodeOnLabel(
        picture, BarcodeArgs{0, 0, label.widthMm, label.heightMm, 0, DrawBarcodeType(symbol),
                             FromCp1251(symbol.value), 1, 1, u"Liberation Sans", 10, u"", 204});
    return;
  }
  // DrawBarcode offers only the linear types: PDF417 goes through the component, as a host of
  // the C++ interface draws it, with the settings DrawBarcodeOnLabel gives every barcode.
  TEan ean;
  ean.SetTransparent(true);
  ean.SetFontAutoSize(true);
  ean.SetAutoSize(true);
  ean.SetSecurity(true);
  ean.SetAngle(0);
  ean.SetTypBarCode(bcPDF417);
  ean.PDF417().Assign(symbol.pdf417);
  ean.SetBarCode(symbol.value);
  const Rect box{0, 0, picture.width(), picture.height()};
  AppendStep(picture, [&](Canvas& canvas) { PaintToCanvas(ean, canvas, box); });
  if (ean.LastPaintError() != erOK)
    throw std::runtime_error(std::string(symbol.name) + ": " + ean.LastPaintErrorText());
}

MonoBitmap LabelRaster(const Picture& picture) {
  return RenderMonoExactWhite(picture);
}

}  // namespace corvantile::bench
