// The page windows over a page composer the test owns, as a session will own it: no label object.
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "core/pages/PageComposer.h"
#include "windows/PagePreview.h"
#include "windows/WinPrinter.h"

namespace corvantile {
namespace {

QString Panel(TfmWinPreview& preview, int n) {
  return preview.findChild<QLabel*>(QString("Panel%1").arg(n))->text();
}

// The preview shows the composer's document as it changes, and lets the composer go on without
// it once the windows end.
TEST(PageWindows, ThePreviewFollowsTheComposerAndLeavesItWhenItEnds) {
  TErrorInfo errors;
  PageComposer composer(errors);
  composer.NewPage();
  composer.NewPage();
  {
    TWinPrinter windows(composer);
    EXPECT_FALSE(windows.HasWindows()) << "the preview is made when first wanted";
    windows.ShowPreview();
    ASSERT_TRUE(windows.HasWindows());
    TfmWinPreview& preview = windows.Preview();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(composer.Document().currentPage(), 1);
    EXPECT_EQ(Panel(preview, 1), "Страница : 1 из 3");
    composer.NewPage();
    EXPECT_EQ(Panel(preview, 1), "Страница : 4 из 4");
    composer.SetPageSize(1, 2);
    EXPECT_EQ(Panel(preview, 2), "Размер бумаги : 420 x 297");
    EXPECT_EQ(Panel(preview, 3), "Ориентация : Ландшафт");
    preview.close();
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(composer.Document().onRefresh) << "a closed preview still follows the document";
  }
  EXPECT_FALSE(composer.Document().onRefresh);
  composer.NewPage();
  composer.DrawText(1, 1, u"after", u"Arial", 10, u"", 0);
  EXPECT_EQ(composer.Document().pageCount(), 5);
  EXPECT_EQ(errors.ErrorType, 0);
}

// Without a scheduler there is no default printer: the composer starts from A4 and no name.
TEST(PageWindows, WithoutAPrinterTheComposerStartsFromA4) {
  const PrinterDefaults defaults = DefaultPrinter();
  EXPECT_TRUE(defaults.printerName.empty());
  EXPECT_FALSE(defaults.paper.has_value());
  TErrorInfo errors;
  const PageComposer composer(errors, defaults);
  EXPECT_EQ(composer.Document().paper(), Paper::A4);
  EXPECT_EQ(composer.Printer().paperCode, 9);
  EXPECT_EQ(std::make_pair(composer.PageWidthMm(), composer.PageHeightMm()),
            std::make_pair(210, 297));
}

}  // namespace
}  // namespace corvantile
