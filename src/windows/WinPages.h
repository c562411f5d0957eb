// The page composer of a label session on the windows room's page printer: the page document
// with its preview window and its printing.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "core/ErrorState.h"
#include "core/graphics/Picture.h"
#include "core/session/LabelSession.h"
#include "windows/WinPrinter.h"

namespace corvantile {

class WinPages final : public LabelPages {
 public:
  WinPages(TErrorInfo& errorInfo, std::function<void()> about)
      : printer_(errorInfo, std::move(about)) {}

  TWinPrinter& Printer() { return printer_; }

  void NewDocument() override { printer_.NewDocument(); }
  void NewPage() override { printer_.NewPage(); }
  void AddLabel(int32_t leftMm, int32_t topMm, const Picture& label) override {
    printer_.AddLabel(leftMm, topMm, label);
  }
  void DrawText(const PageTextArgs& t) override {
    printer_.DrawText(t.left, t.top, t.text, t.fontName, t.fontSize, t.fontStyle, t.fontCharSet);
  }
  void SetPageSize(int32_t paperSize, int32_t orientation) override {
    printer_.SetPageSize(paperSize, orientation);
  }
  void SetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation) override {
    printer_.SetCustomPageSize(widthMm, heightMm, orientation);
  }
  void DeleteCurrentPage() override { printer_.DeleteCurrentPage(); }
  void BeginUpdate() override { printer_.BeginUpdate(); }
  void EndUpdate() override { printer_.EndUpdate(); }
  void LoadFromFile(std::u16string_view fileName) override { printer_.LoadFromFile(fileName); }
  void SaveToFile(std::u16string_view fileName) override { printer_.SaveToFile(fileName); }
  int32_t PageWidthMm() const override { return printer_.PageWidthMm(); }
  int32_t PageHeightMm() const override { return printer_.PageHeightMm(); }
  void ShowPreview() override { printer_.ShowPreview(); }
  void Print() override { printer_.Print(); }
  bool HasWindows() const override { return printer_.HasWindows(); }

 private:
  TWinPrinter printer_;
};

}  // namespace corvantile
