// DrawBarcode's half in the label library: the automation arguments become the settings of a
// barcode component, which paints into the label picture through the append step.
#pragma once

#include <cstdint>
#include <string>

#include "core/graphics/Picture.h"

namespace corvantile {

// The arguments of DrawBarcode in the interface's order and units.
struct BarcodeArgs {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // mm
  int32_t rotation = 0;                              // degrees, counter-clockwise
  int32_t barCodeType = 2;                           // 1..29; anything else is EAN 13
  std::u16string value;
  int32_t startStopLines = 0;  // on only when 1
  int32_t showText = 0;        // on only when 1
  std::u16string fontName;
  int32_t fontSize = 0;  // points
  std::u16string fontStyle;
  int32_t fontCharSet = 204;
};

// Draws one barcode on the label. A value the symbology refuses, or a box too small for it, is
// not a failure: the refusal mark is drawn and the component's reason (its LastPaintErrorText)
// returned, in UTF-8; the text is empty when the barcode was drawn, or when an empty value drew
// nothing. Range failures of the corners, encoder failures and resource limits throw; the
// picture then keeps what the append step had recorded.
std::string DrawBarcodeOnLabel(Picture& picture, const BarcodeArgs& args);

}  // namespace corvantile
