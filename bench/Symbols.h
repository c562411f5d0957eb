// The symbols the comparison with zint encodes: one table, read by our side and by zint's, with
// the label each is painted on and the one-bit raster both sides make of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/barcode/Catalogue.h"
#include "core/barcode/Pdf417.h"
#include "core/graphics/MonoBitmap.h"
#include "core/graphics/Picture.h"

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
  TTypBarCode type;
  std::string value;  // what both sides are given, check digit included where there is one
  int zintSymbology;
  int zintOption1 = -1;  // PDF417: the error-correction level
  int zintOption2 = 0;   // PDF417: the data columns
  Pdf417Settings pdf417{};
};

const std::vector<SymbolCase>& Symbols();
// The case of that name; std::out_of_range when there is none.
const SymbolCase& Symbol(std::string_view name);

// DrawBarcode's BarCodeType of a linear case, 0 for PDF417 (which DrawBarcode cannot draw).
int32_t DrawBarcodeType(const SymbolCase& symbol);

// Our symbol's size in modules: the linear pattern with its quiet zones and text room, or the
// PDF417 rows.
struct SymbolSize {
  int modules = 0;
  int rows = 1;
};
SymbolSize OurSymbolSize(const SymbolCase& symbol);

// The label the symbol is painted on, in millimetres: kDotsPerModule dots a module across and
// as tall as zint's raster of the same symbol; the barcode box is the whole label.
struct LabelSize {
  int32_t widthMm = 0;
  int32_t heightMm = 0;
};
LabelSize LabelFor(const SymbolCase& symbol);

// Begins a label of that size (LabelFor's) and paints the symbol with its text over all of it:
// through DrawBarcodeOnLabel for the linear types, through the barcode component for PDF417.
void PaintSymbolLabel(Picture& picture, const SymbolCase& symbol, const LabelSize& label);

// The label's one-bit raster as the printer scripts make it; the one place the comparison
// turns a picture into dots.
MonoBitmap LabelRaster(const Picture& picture);

}  // namespace corvantile::bench
