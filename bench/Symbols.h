// The symbols the comparison with zint encodes: one table, read by our side and by zint's, with
// the label each is painted on and the one-bit raster both sides make of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/barcode/Catalogue.h"
#include "core/barcode/Matrix2D.h"
#include "core/barcode/Pdf417.h"
#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"

struct zint_symbol;

namespace corvantile::bench {

// Dots (zint: pixels) a module in the painted symbols; zint's raster has two pixels a module at
// scale 1, so its scale is this over two.
inline constexpr int kDotsPerModule = 3;
// zint's default bar height of linear symbols and its text line at that scale, in pixels: our
// box is as tall as zint's whole raster.
inline constexpr int kZintBarModules = 50;
inline constexpr int kZintTextPixels = 24;
// PDF417 rows are three modules high at zint's default.
inline constexpr int kPdf417RowModules = 3;

struct SymbolCase {
  std::string_view name;
  TTypBarCode type = bcEan13;  // the barcode component's type; unused for a matrix symbol
  std::string value;           // what both sides are given, check digit included where there is one
  int zintSymbology = 0;
  int zintOption1 = -1;  // PDF417: the error-correction level
  int zintOption2 = 0;   // PDF417: the data columns
  Pdf417Settings pdf417{};
  // A symbol Draw2DBarcode draws (QR Code, Data Matrix): its symbology, with its default
  // options; libzint encodes it on both sides.
  std::optional<Matrix2DType> matrix{};
};

const std::vector<SymbolCase>& Symbols();
// The case of that name; std::out_of_range when there is none.
const SymbolCase& Symbol(std::string_view name);

// DrawBarcode's BarCodeType of a linear case, 0 for PDF417 (which DrawBarcode cannot draw).
int32_t DrawBarcodeType(const SymbolCase& symbol);

// Our symbol's size in modules: the linear pattern with its quiet zones and text room, the
// PDF417 rows, or the matrix symbol with the quiet zone Draw2DBarcode puts round it.
struct SymbolSize {
  int modules = 0;
  int rows = 1;
};
SymbolSize OurSymbolSize(const SymbolCase& symbol);

// The module rows of a matrix symbol ('1' dark, no quiet zone) as Draw2DBarcode encodes them,
// and the quiet zone it paints round them, in modules.
std::vector<std::string> MatrixRows(const SymbolCase& symbol);
int MatrixQuietZone(const SymbolCase& symbol);

// The label the symbol is painted on, in millimetres: kDotsPerModule dots a module across and
// as tall as zint's raster of the same symbol; the barcode box is the whole label.
struct LabelSize {
  int32_t widthMm = 0;
  int32_t heightMm = 0;
};
LabelSize LabelFor(const SymbolCase& symbol);

// Paints the symbol with its text over the box (millimetres): through DrawBarcodeOnLabel for the
// linear types, through the barcode component for PDF417 and through Draw2DBarcodeOnLabel for
// the matrix symbols. A symbol refused throws std::runtime_error.
void PaintSymbol(Picture& picture, const SymbolCase& symbol, int32_t left, int32_t top,
                 int32_t right, int32_t bottom);

// Begins a label of that size (LabelFor's) and paints the symbol over all of it.
void PaintSymbolLabel(Picture& picture, const SymbolCase& symbol, const LabelSize& label);

// The label's one-bit raster as the printer scripts make it; the one place the comparison
// turns a picture into dots.
MonoBitmap LabelRaster(const Picture& picture);

// zint's side: a symbol structure set up for the case, reused by every run as a batch of zint
// would, encoding only or painting kDotsPerModule pixels a module into its 24-bit RGB buffer or
// its buffer of one byte a pixel (OUT_BUFFER_INTERMEDIATE).
struct ZintDelete {
  void operator()(zint_symbol* symbol) const;
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDelete>;
enum class ZintBuffer { None, Rgb, OneByte };
ZintSymbol MakeZint(const SymbolCase& symbol, ZintBuffer buffer);
// Clears the structure, encodes the case's value and paints it (ZBarcode_Encode_and_Buffer);
// false when zint refuses it, its reason in the structure's errtxt.
bool ZintPaint(zint_symbol& z, const SymbolCase& symbol);

}  // namespace corvantile::bench
