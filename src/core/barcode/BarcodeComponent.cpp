#include "core/barcode/BarcodeComponent.h"

#include <algorithm>
#include <limits>

#include "core/barcode/BarcodeFailure.h"

namespace corvantile {

TCustomEAN::TCustomEAN() {
  pdf417_.SetRepaintRequest([this] { RequestRepaint(); });
  const ModulePattern initial = EncodePattern(barCode_);
  constexpr int kMargin = 20;
  const int length = Length(initial.modules);
  if (length > std::numeric_limits<int>::max() - kMargin)
    throw BarcodeRangeFailure("barcode width out of range");
  width_ = length + kMargin;
  ApplyWidthRule();
}

void TCustomEAN::Assign(const TCustomEAN& source) {
  if (&source == this) return;
  barCode_ = source.barCode_;
  type_ = source.type_;
  showLabels_ = source.showLabels_;
  startStopLines_ = source.startStopLines_;
  linesColor_ = source.linesColor_;
  backgroundColor_ = source.backgroundColor_;
  transparent_ = source.transparent_;
  ean13AddUp_ = source.ean13AddUp_;
  fontAutoSize_ = source.fontAutoSize_;
  security_ = source.security_;
  font_ = source.font_;
  labelMask_ = source.labelMask_;
  angle_ = source.angle_;
  caption_ = source.caption_;
  captionBottom_ = source.captionBottom_;
  autoSize_ = source.autoSize_;
  disableEditor_ = source.disableEditor_;
  horzLines_ = source.horzLines_;
  autoCheckDigit_ = source.autoCheckDigit_;
  pdf417_.Assign(source.pdf417_.Settings());
  RequestRepaint();
}

void TCustomEAN::SetBarCode(std::string_view value) {
  if (value == barCode_) return;
  // Completed before it is stored, so a failing completion leaves the old value in place.
  barCode_ = CompleteCheckDigit(type_, value);
  if (caption_.AutoCaption) ApplyAutoCaption(caption_);
  RequestRepaint();
  if (OnChangeBarCode) OnChangeBarCode(*this);
}

void TCustomEAN::SetTypBarCode(TTypBarCode type) {
  if (type == type_) return;
  const CatalogueEntry& entry = CatalogueEntryOf(type);
  type_ = type;
  SetBarCode(entry.info.Example);
  caption_.AutoCaption = false;
  ApplyWidthRule();
  if (OnChangeTypCode) OnChangeTypCode(*this);
  RequestRepaint();
}

void TCustomEAN::SetAngle(int degrees) {
  if (degrees == angle_) return;
  angle_ = QuarterTurnAngle(degrees);
  RequestRepaint();
}

void TCustomEAN::SetCaption(const TBarcodeCaption& caption) {
  if (caption == caption_) return;
  const bool switchedOn = caption.AutoCaption && !caption_.AutoCaption;
  caption_ = caption;
  if (switchedOn) ApplyAutoCaption(caption_);
  RequestRepaint();
}

void TCustomEAN::SetCaptionBottom(const TBarcodeCaption& caption) {
  if (caption == captionBottom_) return;
  const bool switchedOn = caption.AutoCaption && !captionBottom_.AutoCaption;
  captionBottom_ = caption;
  if (switchedOn) ApplyAutoCaption(captionBottom_);
  RequestRepaint();
}

void TCustomEAN::SetAutoSize(bool on) {
  if (on == autoSize_) return;
  autoSize_ = on;
  if (on) ApplyWidthRule();
  RequestRepaint();
}

std::string_view TCustomEAN::SetOfChars() const {
  return corvantile::SetOfChars(type_);
}

void TCustomEAN::SetBounds(int width, int height) {
  width_ = width;
  height_ = height;
}

std::string TCustomEAN::LastPaintErrorText() const {
  return corvantile::LastPaintErrorText(lastPaintError_, errorPosition_, errorChar_);
}

bool TCustomEAN::ValidateBarCode(std::string_view value) {
  const Validation validation = corvantile::ValidateBarCode(type_, value);
  Record(validation);
  return validation.accepted;
}

Encoding TCustomEAN::Encode(std::string_view value) {
  lastPaintError_ = erOK;
  Encoding encoding = corvantile::EncodePattern(
      type_, value,
      {.showLabels = showLabels_, .autoCheckDigit = autoCheckDigit_, .labelMask = labelMask_});
  Record(encoding.validation);
  return encoding;
}

ModulePattern TCustomEAN::EncodePattern(std::string_view value) {
  return std::move(Encode(value).pattern);
}

void TCustomEAN::Record(const Validation& validation) {
  lastPaintError_ = validation.error;
  // The position and character persist until the next refusal that names one.
  if (validation.error == erCharOutOfSet) {
    errorPosition_ = validation.errorPosition;
    errorChar_ = validation.errorChar;
  } else if (validation.error == erCharMustBeSpace) {
    errorPosition_ = validation.errorPosition;
  }
}

void TCustomEAN::ApplyAutoCaption(TBarcodeCaption& caption) const {
  const std::string_view prefix = CatalogueEntryOf(type_).text.captionPrefix;
  if (!prefix.empty()) caption.Text = std::string(prefix) + std::string(Copy(barCode_, 1, 13));
  caption.Visible = !caption.Text.empty();
}

void TCustomEAN::ApplyWidthRule() {
  // For every type the control is at least as wide as the PDF417 symbol of its value would be.
  width_ = std::max(width_, SymbolWidth(barCode_, pdf417_.Settings()));
}

}  // namespace corvantile
