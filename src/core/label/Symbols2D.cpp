#include "core/label/Symbols2D.h"

#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/barcode/BarcodeComponent.h"
#include "core/barcode/Layout.h"
#include "core/barcode/Matrix2D.h"
#include "core/label/BarcodePainter.h"
#include "core/label/LabelPicture.h"

namespace corvantile {
namespace {

// The standard's least number of rows; fewer cannot be read.
constexpr int kPdf417MinRows = 3;
// UTF-8 among the Extended Channel Interpretations.
constexpr int kUtf8Eci = 26;

// The corners converted as DrawBarcode converts them: a corner beyond 32 bits of dots throws.
Rect DotsBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Rect{MillimetresToDots(left), MillimetresToDots(top), MillimetresToDots(right),
              MillimetresToDots(bottom)};
}

struct ValueBytes {
  std::string bytes;
  int eci = 0;
  std::string refusal;
};

bool IsHigh(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// ISO 8859-1, every reader's default, when every character has a byte there; otherwise UTF-8
// under its ECI. GS1 element strings go as they are, for zint to check.
ValueBytes BytesOf(std::u16string_view value, bool gs1) {
  ValueBytes out;
  bool latin1 = true;
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (IsHigh(c) && i + 1 < value.size() && IsLow(value[i + 1])) {
      latin1 = false;
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
      out.refusal = "The value has an unpaired surrogate, U+" + std::string(code) +
                    ", at position " + std::to_string(i + 1);
      return out;
    } else if (c > 0xFF) {
      latin1 = false;
    }
  }
  if (latin1 && !gs1) {
    out.bytes.reserve(value.size());
    for (char16_t c : value)
      out.bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    return out;
  }
  out.bytes = Utf16ToUtf8(value);
  if (!gs1) out.eci = kUtf8Eci;
  return out;
}

std::string SymbologyList() {
  std::string list;
  for (int n = 1; const Matrix2DKind* kind = FindMatrix2DKind(n); ++n)
    list += (list.empty() ? "" : ", ") + std::to_string(n) + " " + std::string(kind->name);
  return list;
}

}  // namespace

std::string DrawPdf417OnLabel(Picture& picture, const Pdf417Args& args) {
  const Rect box = DotsBox(args.left, args.top, args.right, args.bottom);
  std::string reason;
  if (args.mode < psPDF417Alphanumeric || args.mode > psPDF417AutoCode)
    reason = "PDF417 mode " + std::to_string(args.mode) + " is not one of 0 to 4";
  else if (args.securityLevel < psPDF417AutoEC || args.securityLevel > psPDF417Error8)
    reason = "PDF417 security level " + std::to_string(args.securityLevel) +
             " is not one of 0 (automatic) to 9 (level 8)";

  TEan ean;
  ean.SetTransparent(true);
  ean.SetSecurity(true);
  ean.SetAngle(args.rotation);
  // The type first: it loads its example, which the caller's value then replaces.
  ean.SetTypBarCode(bcPDF417);
  ean.SetBarCode(ToCp1251(TrimControls(std::u16string_view(args.value))));
  if (reason.empty()) {
    Pdf417Settings settings = ean.PDF417().Settings();
    // The settings object's ordinals: the interface's numbers are the enumerations' values.
    settings.Mode = static_cast<psPDF417Mode>(args.mode);
    settings.SecurityLevel = static_cast<psPDF417ErrorCorrection>(args.securityLevel);
    settings.Cols = args.cols;
    settings.Rows = args.rows;
    settings.Truncated = args.truncated == 1;
    ean.PDF417().Assign(settings);
  }
  AppendStep(picture, [&](Canvas& canvas) {
    if (!reason.empty()) return PaintRefusalMark(canvas, box, ean.Angle());
    reason = PaintPdf417WholeDots(ean, canvas, box, kPdf417MinRows);
  });
  return reason;
}

std::string Draw2DBarcodeOnLabel(Picture& picture, const Symbol2DArgs& args) {
  const Rect box = DotsBox(args.left, args.top, args.right, args.bottom);
  const int angle = QuarterTurnAngle(args.rotation);
  const Matrix2DKind* kind = FindMatrix2DKind(args.symbology);
  std::string reason;
  Matrix2D symbol;
  int quiet = 0;
  if (kind == nullptr) {
    reason = "Symbology " + std::to_string(args.symbology) + " is not one of " + SymbologyList();
  } else {
    Matrix2DOptions options;
    reason = ParseMatrix2DOptions(*kind, Utf16ToUtf8(args.options), options);
    quiet = options.quietZone >= 0 ? options.quietZone : kind->quietZone;
    if (reason.empty()) {
      if (args.value.empty()) return {};
      const ValueBytes value = BytesOf(args.value, kind->gs1);
      reason = value.refusal;
      if (reason.empty()) {
        try {
          symbol = EncodeMatrix2D(*kind, options, value.bytes, value.eci);
        } catch (const std::bad_alloc&) {
          throw ResourceFailure("Out of memory: zint could not encode the " +
                                std::string(kind->name) + " symbol");
        }
        reason = symbol.refusal;
      }
    }
  }
  AppendStep(picture, [&](Canvas& canvas) {
    if (!reason.empty()) return PaintRefusalMark(canvas, box, angle);
    reason = PaintModuleGrid(canvas, box, angle, symbol.rows, quiet, ModuleShape::Square, clBlack);
  });
  return reason;
}

}  // namespace corvantile
