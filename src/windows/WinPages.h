// The page composer of a label session with the windows room over it: the page document, from
// the default printer's paper, with its preview window and its printing.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "core/ErrorState.h"
#include "core/graphics/Picture.h"
#include "core/pages/PageComposer.h"
#include "core/session/LabelSession.h"
#include "windows/WinPrinter.h"

namespace corvantile {

class WinPages final : public LabelPages {
 public:
  WinPages(TErrorInfo& errorInfo, std::function<void()> about)
      : composer_(errorInfo, DefaultPrinter()), printer_(composer_, std::move(about)) {}

  PageComposer& Composer() { return composer_; }
  TWinPrinter& Printer() { return printer_; }

  void NewDocument() override { composer_.NewDocument(); }
  void NewPage() override { composer_.NewPage(); }
  void AddLabel(int32_t leftMm, int32_t topMm, const Picture& label) override {
    composer_.AddLabel(leftMm, topMm, label);
  }
  void DrawText(const PageTextArgs& t) override {
    composer_.DrawText(t.left, t.top, t.text, t.fontName, t.fontSize, t.fontStyle, t.fontCharSet);
  }
  void SetPageSize(int32_t paperSize, int32_t orientation) override {
    composer_.SetPageSize(paperSize, orientation);
  }
  void SetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation) override {
    composer_.SetCustomPageSize(widthMm, heightMm, orientation);
  }
  void DeleteCurrentPage() override { composer_.DeleteCurrentPage(); }
  void BeginUpdate() override { composer_.BeginUpdate(); }
  void EndUpdate() override { composer_.EndUpdate(); }
  void LoadFromFile(std::u16string_view fileName) override { composer_.LoadFromFile(fileName); }
  void SaveToFile(std::u16string_view fileName) override { composer_.SaveToFile(fileName); }
  int32_t PageWidthMm() const override { return composer_.PageWidthMm(); }
  int32_t PageHeightMm() const override { return composer_.PageHeightMm(); }
  void ShowPreview() override { printer_.ShowPreview(); }
  void Print() override { printer_.Print(); }
  bool HasWindows() const override { return printer_.HasWindows(); }

 private:
  PageComposer composer_;  // before its windows, which hold a reference to it
  TWinPrinter printer_;
};

}  // namespace corvantile
