// Two-dimensional symbols on the label, painted as rectangles of whole dots: PDF417 by our
// encoder, QR Code, Data Matrix and Aztec encoded by libzint.
#pragma once

#include <cstdint>
#include <string>

#include "core/graphics/Picture.h"

namespace corvantile {

// The arguments of DrawPDF417 in the interface's order and units.
struct Pdf417Args {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // mm
  int32_t rotation = 0;                              // degrees, counter-clockwise
  std::u16string value;
  int32_t mode = 0;           // psPDF417Mode ordinal 0-4
  int32_t cols = 0;           // data columns, 0 = automatic
  int32_t rows = 0;           // rows, 0 = automatic
  int32_t securityLevel = 0;  // 0 automatic, 1-9 = levels 0-8
  int32_t truncated = 0;      // on only when 1
};

// The arguments of Draw2DBarcode in the interface's order and units.
struct Symbol2DArgs {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // mm
  int32_t rotation = 0;                              // degrees, counter-clockwise
  int32_t symbology = 0;  // 1 QR Code, 2 Data Matrix, 3 GS1 Data Matrix, 4 GS1 QR Code, 5 Aztec
  std::u16string value;
  std::u16string options;  // "key=value;key=value", empty for the defaults
};

// Each draws one symbol on the label and returns an empty text; a value or an option the
// symbology cannot take, or a box too small for one dot per module, draws the refusal mark and
// returns the reason in words. Range failures of the corners and resource limits throw, as
// DrawBarcodeOnLabel's do; the picture then keeps what the append step had recorded.
//
// Both take the box as DrawBarcode does (corners in either order, turned by quarter turns
// counter-clockwise: rotation div 90 * 90 mod 360) and paint with whole dots a module, transparent
// as DrawBarcode is: the dark modules are black rectangles, one for every run of dark modules in
// a row of the symbol, so that the metafiles carry them as polygons. The refusal mark is
// DrawBarcode's (a red diagonal cross hatch over the box). Reasons are UTF-8: zint's error text
// as zint writes it ("Error 261: ..."), our own in English. A settings or option refusal comes
// before the value is looked at; otherwise an empty value draws nothing and returns an empty
// text, as DrawBarcode draws nothing for one.

// PDF417 within ISO/IEC 15438's limits, its value taken as Draw2DBarcode takes it (below) and
// kept as given. The modes by their numbers: 0 text compaction (tab, line feed, carriage return
// and 0x20 to 0x7E), 1 byte compaction, 2 hex digits read as bytes, 3 numeric compaction (digits),
// 4 the compaction chosen by segments (Pdf417SegmentedCodewords); a character the mode does not
// take is refused by its position. securityLevel 0 chooses the level by the codeword count as
// the barcode component does, n from 1 to 9 is level n - 1. Cols 1 to 30 and Rows 3 to 90: both
// given are that grid, padded; one given settles the other, at least 3 rows; neither gives the
// grid whose modules come out widest in the box with rows at least 3 modules tall (widest of
// all when no grid has such rows). A setting outside these ranges, a value the grid or a symbol
// cannot hold, or a box too small for one dot a module is refused. Modules are whole dots as
// FitRowModules lays them out, with a quiet zone of 2 modules, centred.
std::string DrawPdf417OnLabel(Picture& picture, const Pdf417Args& args);

// QR Code, Data Matrix ECC 200 and Aztec Code encoded by libzint, with square modules of the
// largest whole number of dots that fits the box with the quiet zone, centred. The value is
// encoded in ISO 8859-1 when every character has a byte there, otherwise in UTF-8 under ECI 26
// (an unpaired surrogate is refused); for the GS1 symbologies it is element strings with the
// application identifiers in brackets, "(01)09506000134352(17)261231" or "[01]...", checked as
// zint checks them, its warnings about check digits and dates included.
// Options, "key=value" pairs separated by ";" (keys and the ecc letter in any case, spaces around
// keys and values and empty pairs ignored; an unknown key, a malformed pair, a key of another
// symbology, a key given twice or a bad value is refused):
//   ecc=L|M|Q|H      QR Code and GS1 QR Code: the error correction level (default: zint's
//                    choice)
//   version=N        QR Code and GS1 QR Code: version 1 to 40 (default: the smallest that fits);
//                    Aztec Code has no versions and takes layers instead
//   size=ROWSxCOLS   Data Matrix and GS1 Data Matrix: one of ISO/IEC 16022's ECC 200 sizes,
//                    10x10 to 144x144 and 8x18, 8x32, 12x26, 12x36, 16x36, 16x48 (default: the
//                    smallest that fits, square or rectangular)
//   layers=N         Aztec Code: a full-range symbol of 1 to 32 layers (default: the smallest
//                    symbol, compact when the value fits one)
//   quietzone=N      every symbology: the quiet zone, 0 to 100 modules (default: 4 for QR Code,
//                    2 for Data Matrix and Aztec Code)
// A symbology number outside 1-5 is refused.
std::string Draw2DBarcodeOnLabel(Picture& picture, const Symbol2DArgs& args);

}  // namespace corvantile
