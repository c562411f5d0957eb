/*
 * Sizes and paints each benchmark symbol with our own code and encodes the same value with zint,
 * so that the two can be compared at one scale. On our side a case from the table is encoded to
 * count its modules, the count becomes a label in whole millimetres, and the symbol is painted
 * over that label and rendered to dots. On zint's side MakeZint sets a structure up once and
 * ZintPaint then reuses it for each run. Wherever a case is sorted by kind, its matrix member is
 * tested before its type, because a matrix case leaves type at the default bcEan13.
 */
#include "Symbols.h"

#include <zint.h>

#include <new>
#include <stdexcept>

#include "core/Codec.h"
#include "core/Rounding.h"
#include "core/barcode/BarcodeComponent.h"
#include "core/barcode/Encoder.h"
#include "core/graphics/Render.h"
#include "core/label/BarcodePainter.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/LabelPicture.h"
#include "core/label/Symbols2D.h"

namespace corvantile::bench {
namespace {

// The phrase over and over, cut to the length.
std::string Repeated(std::string_view phrase, size_t length) {
  // Whole phrases are appended until the length is reached, then the excess is cut: 27 characters
  // of the 30-character PDF417 phrase take one pass and end in "LABEL 20". The phrase must not be
  // empty, or the loop would never end for a non-zero length.
  std::string text;
  while (text.size() < length)
    text += phrase;
  text.resize(length);
  return text;
}

// Upper-case words and short digit groups: text compaction on both sides.
std::string Pdf417Text(size_t length) {
  return Repeated("PARTIYA 42 SKLAD 7 LABEL 2026 ", length);
}

// Mixed case, digits and punctuation, as a shipping label's link or record is: byte mode in
// QR Code, ASCII and digit pairs in Data Matrix.
std::string MatrixText(size_t length) {
  return Repeated("Partiya 2026-000042, sklad 7, vorota 12; ", length);
}

const Matrix2DKind& KindOf(const SymbolCase& symbol) {
  // Only matrix cases may come here: value() throws std::bad_optional_access when the case has no
  // matrix type.
  const Matrix2DKind* kind = FindMatrix2DKind(static_cast<int>(symbol.matrix.value()));
  if (kind == nullptr)
    throw std::out_of_range("no matrix symbology for " + std::string(symbol.name));
  return *kind;
}

// The columns and level given here must agree with zintOption2 and zintOption1 of the same table
// entry, or the two sides would build different symbols.
Pdf417Settings Pdf417Grid(int cols, psPDF417ErrorCorrection level) {
  Pdf417Settings settings;
  settings.Mode = psPDF417Alphanumeric;
  settings.Cols = cols;
  settings.SecurityLevel = level;
  return settings;
}

// DrawBarcode offers only the linear types: PDF417 goes through the component, as a host of
// the C++ interface draws it, with the settings DrawBarcodeOnLabel gives every barcode.
std::string PaintPdf417(Picture& picture, const SymbolCase& symbol, int32_t left, int32_t top,
                        int32_t right, int32_t bottom) {
  TEan ean;
  ean.SetTransparent(true);
  ean.SetFontAutoSize(true);
  ean.SetAutoSize(true);
  ean.SetSecurity(true);
  ean.SetAngle(0);
  ean.SetTypBarCode(bcPDF417);
  ean.PDF417().Assign(symbol.pdf417);
  ean.SetBarCode(symbol.value);
  const Rect box{MillimetresToDots(left), MillimetresToDots(top), MillimetresToDots(right),
                 MillimetresToDots(bottom)};
  AppendStep(picture, [&](Canvas& canvas) { PaintToCanvas(ean, canvas, box); });
  return ean.LastPaintError() == erOK ? std::string() : ean.LastPaintErrorText();
}

// Rounds up at eight dots a millimetre, so the box never falls short of the dots asked for: 300
// dots give 307 / 8 = 38 mm, which is 304 dots.
int32_t DotsToWholeMm(int64_t dots) {
  return static_cast<int32_t>((dots + 7) / 8);
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold references to the
// cases or use their addresses as keys.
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
      {.name = "QR-100",
       .value = MatrixText(100),
       .zintSymbology = BARCODE_QRCODE,
       .matrix = Matrix2DType::QrCode},
      {.name = "DataMatrix-100",
       .value = MatrixText(100),
       .zintSymbology = BARCODE_DATAMATRIX,
       .matrix = Matrix2DType::DataMatrix},
  };
  return symbols;
}

const SymbolCase& Symbol(std::string_view name) {
  for (const SymbolCase& symbol : Symbols())
    if (symbol.name == name) return symbol;
  throw std::out_of_range("no benchmark symbol " + std::string(name));
}

int32_t DrawBarcodeType(const SymbolCase& symbol) {
  // Without this test a matrix case would be numbered by its default type, as an EAN-13.
  if (symbol.matrix) return 0;
  return symbol.type < kDrawBarcodeTypes ? static_cast<int32_t>(symbol.type) + 1 : 0;
}

std::vector<std::string> MatrixRows(const SymbolCase& symbol) {
  Matrix2D encoded = EncodeMatrix2D(KindOf(symbol), Matrix2DOptions{}, symbol.value, 0);
  if (!encoded.refusal.empty())
    throw std::runtime_error(std::string(symbol.name) + ": " + encoded.refusal);
  // The move is spelled out because a member of a local object is not moved by a plain return.
  return std::move(encoded.rows);
}

int MatrixQuietZone(const SymbolCase& symbol) {
  return KindOf(symbol).quietZone;
}

SymbolSize OurSymbolSize(const SymbolCase& symbol) {
  if (symbol.matrix) {
    const std::vector<std::string> rows = MatrixRows(symbol);
    // The encoded rows carry no quiet zone, so it is added on both sides, across and down: 21
    // modules with a zone of 4 make 29.
    const int quiet = 2 * MatrixQuietZone(symbol);
    return {(rows.empty() ? 0 : static_cast<int>(rows.front().size())) + quiet,
            static_cast<int>(rows.size()) + quiet};
  }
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
  // A linear symbol is 3 * 50 + 24 = 174 dots high, which rounds up to 22 mm; a PDF417 symbol
  // takes 3 * 3 = 9 dots for each row.
  const int64_t height = symbol.matrix ? int64_t{kDotsPerModule} * size.rows
                         : symbol.type == bcPDF417
                             ? int64_t{kDotsPerModule} * kPdf417RowModules * size.rows
                             : int64_t{kDotsPerModule} * kZintBarModules + kZintTextPixels;
  return {width, DotsToWholeMm(height)};
}

void PaintSymbol(Picture& picture, const SymbolCase& symbol, int32_t left, int32_t top,
                 int32_t right, int32_t bottom) {
  // Each of the three paths reports a refusal as text and success as an empty string, so one check
  // at the end serves them all.
  std::string reason;
  if (symbol.matrix) {
    reason = Draw2DBarcodeOnLabel(
        picture, Symbol2DArgs{left, top, right, bottom, 0, static_cast<int32_t>(*symbol.matrix),
                              FromCp1251(symbol.value), u""});
  } else if (symbol.type != bcPDF417) {
    reason = DrawBarcodeOnLabel(
        picture, BarcodeArgs{left, top, right, bottom, 0, DrawBarcodeType(symbol),
                             FromCp1251(symbol.value), 1, 1, u"Liberation Sans", 10, u"", 204});
  } else {
    reason = PaintPdf417(picture, symbol, left, top, right, bottom);
  }
  if (!reason.empty()) throw std::runtime_error(std::string(symbol.name) + ": " + reason);
}

void PaintSymbolLabel(Picture& picture, const SymbolCase& symbol, const LabelSize& label) {
  BeginLabelPicture(picture, label.widthMm, label.heightMm);
  PaintSymbol(picture, symbol, 0, 0, label.widthMm, label.heightMm);
}

MonoBitmap LabelRaster(const Picture& picture) {
  return RenderMonoExactWhite(picture);
}

void ZintDelete::operator()(zint_symbol* symbol) const {
  ZBarcode_Delete(symbol);
}

ZintSymbol MakeZint(const SymbolCase& symbol, ZintBuffer buffer) {
  ZintSymbol z(ZBarcode_Create());
  if (z == nullptr) throw std::bad_alloc();
  z->symbology = symbol.zintSymbology;
  z->option_1 = symbol.zintOption1;
  z->option_2 = symbol.zintOption2;
  // The division is done in float: 3 / 2 is 1.5, which at two pixels a module gives 3 pixels,
  // where integer division would give 1 and so 2 pixels.
  if (buffer != ZintBuffer::None) z->scale = static_cast<float>(kDotsPerModule) / 2.0f;
  if (buffer == ZintBuffer::OneByte) z->output_options |= OUT_BUFFER_INTERMEDIATE;
  return z;
}

bool ZintPaint(zint_symbol& z, const SymbolCase& symbol) {
  // Clearing drops the previous run's symbol and bitmap but keeps the options MakeZint set, so a
  // bitmap pointer from an earlier call must not be used after this.
  ZBarcode_Clear(&z);
  // Codes below ZINT_ERROR are warnings, with which zint still produces a symbol, so they count as
  // success.
  return ZBarcode_Encode_and_Buffer(&z, reinterpret_cast<const unsigned char*>(symbol.value.data()),
                                    static_cast<int>(symbol.value.size()), 0) < ZINT_ERROR;
}

}  // namespace corvantile::bench
