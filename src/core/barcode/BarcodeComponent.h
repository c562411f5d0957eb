// The barcode component's data model: the settings a painter reads, the setter rules (check
// digits on assignment, the example on a type change, the angle in quarter turns) and the
// result of the last validation. Painting is added by a painter outside this layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/barcode/Catalogue.h"
#include "core/barcode/Encoder.h"
#include "core/barcode/Layout.h"
#include "core/barcode/Modules.h"
#include "core/barcode/Pdf417.h"
#include "core/barcode/Validation.h"

namespace corvantile {

// 0x00BBGGRR, as the platform writes colours.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr int kDefaultCharset = 1;

struct TBarcodeFont {
  std::string Name = "Arial";
  int Size = 16;
  TColor Color = clBlack;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int Charset = kDefaultCharset;

  friend bool operator==(const TBarcodeFont&, const TBarcodeFont&) = default;
};

enum TAlignment : int { taLeftJustify, taRightJustify, taCenter };

// One optional text line above or below the symbol; drawn only when visible and not empty.
struct TBarcodeCaption {
  bool Visible = true;
  std::string Text;
  TBarcodeFont Font{.Name = "Arial", .Size = 10};
  bool AutoSize = true;  // fit the font to the symbol width
  TAlignment Alignment = taLeftJustify;
  bool AutoCaption = false;  // take the book number prefix and value as text

  friend bool operator==(const TBarcodeCaption&, const TBarcodeCaption&) = default;
};

enum TPenStyle : int { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

enum TPenMode : int {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor,
};

// Pen and count of the horizontal lines drawn across the symbol.
struct TBarCodeHorzLines {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  int LinesCount = 0;

  friend bool operator==(const TBarCodeHorzLines&, const TBarCodeHorzLines&) = default;
};

class TCustomEAN {
 public:
  using Notification = std::function<void(TCustomEAN&)>;

  TCustomEAN();
  virtual ~TCustomEAN() = default;
  // Captions and events refer to the component itself: copy settings with Assign instead.
  TCustomEAN(const TCustomEAN&) = delete;
  TCustomEAN& operator=(const TCustomEAN&) = delete;

  // Copies every setting of `source`, captions and horizontal lines included.
  virtual void Assign(const TCustomEAN& source);

  const std::string& BarCode() const { return barCode_; }
  // A different value is stored with its check digits completed.
  void SetBarCode(std::string_view value);

  TTypBarCode TypBarCode() const { return type_; }
  // A different type loads its example value and switches the top caption's AutoCaption off.
  virtual void SetTypBarCode(TTypBarCode type);

  bool ShowLabels() const { return showLabels_; }
  void SetShowLabels(bool on) { Change(showLabels_, on); }
  bool StartStopLines() const { return startStopLines_; }
  void SetStartStopLines(bool on) { Change(startStopLines_, on); }
  TColor LinesColor() const { return linesColor_; }
  void SetLinesColor(TColor c) { Change(linesColor_, c); }
  TColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(TColor c) { Change(backgroundColor_, c); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on) { Change(transparent_, on); }
  bool Ean13AddUp() const { return ean13AddUp_; }
  void SetEan13AddUp(bool on) { Change(ean13AddUp_, on); }
  bool FontAutoSize() const { return fontAutoSize_; }
  void SetFontAutoSize(bool on) { Change(fontAutoSize_, on); }
  bool Security() const { return security_; }
  void SetSecurity(bool on) { Change(security_, on); }
  const TBarcodeFont& Font() const { return font_; }
  void SetFont(const TBarcodeFont& font) { Change(font_, font); }
  const std::string& LabelMask() const { return labelMask_; }
  void SetLabelMask(std::string_view mask) { Change(labelMask_, std::string(mask)); }
  bool DisableEditor() const { return disableEditor_; }
  void SetDisableEditor(bool on) { Change(disableEditor_, on); }
  bool AutoCheckDigit() const { return autoCheckDigit_; }
  void SetAutoCheckDigit(bool on) { Change(autoCheckDigit_, on); }

  int Angle() const { return angle_; }
  // Stores whole quarter turns, v div 90 * 90 mod 360, keeping the sign (-450 gives -90).
  void SetAngle(int degrees);

  const TBarcodeCaption& Caption() const { return caption_; }
  void SetCaption(const TBarcodeCaption& caption);
  const TBarcodeCaption& CaptionBottom() const { return captionBottom_; }
  void SetCaptionBottom(const TBarcodeCaption& caption);

  // The PDF417 settings; a change repaints the component.
  TpsPDF417& PDF417() { return pdf417_; }
  const TpsPDF417& PDF417() const { return pdf417_; }

  const TBarCodeHorzLines& HorzLines() const { return horzLines_; }
  void SetHorzLines(const TBarCodeHorzLines& lines) { Change(horzLines_, lines); }

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);

  // The character set of the current type; writing it is accepted and ignored.
  std::string_view SetOfChars() const;
  void SetSetOfChars(std::string_view) {}

  // The control's own size; painting into a rectangle does not read it.
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int width, int height);

  TLastPaintError LastPaintError() const { return lastPaintError_; }
  std::string LastPaintErrorText() const;
  int ErrorPosition() const { return errorPosition_; }
  char ErrorChar() const { return errorChar_; }

  // Validates `value` against the current type and records the result.
  bool ValidateBarCode(std::string_view value);
  // The module pattern of `value` with its marks, its human-readable text (the label mask laid
  // over it) and its bar rules; the pattern is empty (result recorded) when refused.
  Encoding Encode(std::string_view value);
  // Encode's pattern alone.
  ModulePattern EncodePattern(std::string_view value);

  // The painter's results: the pixel-scaled pattern of the last paint and the paint's code.
  const std::string& PaintedPattern() const { return paintedPattern_; }
  void SetPaintedPattern(std::string pattern) { paintedPattern_ = std::move(pattern); }
  void SetPaintResult(TLastPaintError error) { lastPaintError_ = error; }

  Notification OnChangeBarCode;
  Notification OnChangeTypCode;
  // After every paint of a non-empty value: the rectangle the caller passed and the value.
  std::function<void(TCustomEAN& sender, const TBarcodeBox& box, const std::string& barCode)>
      OnPaint;

 protected:
  // A control with a window repaints here; the off-screen component has nothing to do.
  virtual void RequestRepaint() {}

 private:
  template <typename T>
  void Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    RequestRepaint();
  }
  void ApplyAutoCaption(TBarcodeCaption& caption) const;
  void ApplyWidthRule();
  void Record(const Validation& validation);

  std::string barCode_ = "9771210107001";
  TTypBarCode type_ = bcEan13;
  bool showLabels_ = true;
  bool startStopLines_ = true;
  TColor linesColor_ = clBlack;
  TColor backgroundColor_ = clWhite;
  bool transparent_ = false;
  bool ean13AddUp_ = true;
  bool fontAutoSize_ = true;
  bool security_ = false;
  TBarcodeFont font_;
  std::string labelMask_;
  int angle_ = 0;
  TBarcodeCaption caption_;
  TBarcodeCaption captionBottom_;
  bool autoSize_ = true;
  bool disableEditor_ = false;
  TBarCodeHorzLines horzLines_;
  bool autoCheckDigit_ = true;
  TpsPDF417 pdf417_;
  int width_ = 0;
  int height_ = 80;

  TLastPaintError lastPaintError_ = erOK;
  int errorPosition_ = 0;
  char errorChar_ = '\0';
  std::string paintedPattern_;
};

// The class the label library creates for every barcode it draws.
class TEan : public TCustomEAN {};

}  // namespace corvantile
