// Labels whose raster would pass the library's bitmap limit, through the label object: BeginLabel
// takes them, printing and the preview refuse them cleanly before they allocate anything of that
// size, and the page document plays them as vectors. (The saves' refusals and the metafiles'
// ranges are label rules, tested on a label session in label_tests.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <chrono>
#include <string>
#include <vector>

#include "pages/PagePrinterTest.h"
#include "support/LabelTesting.h"
#include "support/ModalScript.h"
#include "support/Process.h"
#include "support/RasterLimits.h"
#include "windows/LabelPreview.h"
#include "windows/PagePreview.h"
#include "windows/WinPrinter.h"

namespace corvantile {
namespace {

using namespace std::chrono_literals;
using testing::AddressSpaceBudget;
using testing::Description;
using testing::kBudget;
using testing::kOversized;
using testing::Oversized;
using testing::PublishedDescription;
using testing::Read;
using testing::ReadFile;
using testing::TempDir;
using L = TLabelImage;

std::u16string U(const std::string& utf8) {
  return Utf8ToUtf16(utf8);
}

class LimitsTest : public testing::PagePrinterTest {
 protected:
  void Begin(const Oversized& c) {
    ASSERT_EQ(label->put_PrinterType(c.printerType), S_OK);
    ASSERT_EQ(label->BeginLabel(c.widthMm, c.heightMm), S_OK) << c.what;
    ASSERT_EQ(Read(*label, &L::get_Width), c.widthMm);
    ASSERT_EQ(label->DrawEllipse(1, 1, 20, 15, 3), S_OK);
  }
  int32_t ErrorType() { return Read(*label, &L::get_ErrorType); }
  TempDir dir;
};

// Anything up to 32 bits of dots is a label; only beyond that BeginLabel fails.
TEST_F(LimitsTest, BeginLabelTakesEveryLabelOfThirtyTwoBitDots) {
  EXPECT_EQ(label->BeginLabel(268435455, 268435455), S_OK);
  EXPECT_EQ(Read(*label, &L::get_Height), 268435455);
  EXPECT_EQ(label->BeginLabel(268435456, 20), E_UNEXPECTED);
}

// Nothing is built, so nothing is written or logged; the call fails as exhausted resources do.
TEST_F(LimitsTest, PrintingRefusesTheRaster) {
  label->put_EnableLog(1);
  std::string log = dir.file("jobs.log");
  label->put_LogFile(Variant(U(log)).get());
  for (const auto& c : kOversized) {
    Begin(c);
    for (const char16_t* type : {u"FILE_REWRITE", u"FILE_APPEND"}) {
      std::string path = dir.write("job.prn", "earlier");
      HRESULT result;
      {
        AddressSpaceBudget budget(kBudget);
        result = label->EZPrintLabel(1, Variant(type).get(), Variant(U(path)).get());
      }
      EXPECT_EQ(result, E_UNEXPECTED) << c.what;
      EXPECT_EQ(Utf16ToUtf8(PublishedDescription()), c.printRefusal) << c.what;
      EXPECT_EQ(ErrorType(), 0) << c.what;
      EXPECT_EQ(ReadFile(path), "earlier") << c.what;
    }
  }
  EXPECT_NE(access(log.c_str(), F_OK), 0) << "a job that was never built is not logged";
}

// The window is never built: its image would be the raster.
TEST_F(LimitsTest, PreviewRefusesTheRaster) {
  for (const auto& c : kOversized) {
    Begin(c);
    testing::ModalScript noWindow({});
    HRESULT result;
    {
      AddressSpaceBudget budget(kBudget);
      result = label->PreviewLabel();
    }
    EXPECT_EQ(result, E_UNEXPECTED) << c.what;
    EXPECT_EQ(Utf16ToUtf8(PublishedDescription()), c.pictureRefusal) << c.what;
  }
}

// The preview holds the label at its zoom as an image of its own; a zoom that would make that
// image pass the limit is not taken, and the view keeps what it showed.
TEST_F(LimitsTest, PreviewZoomStopsShortOfTheLimit) {
  std::vector<std::string> seen;  // zoom and the size of the view's image after each step
  testing::ModalScript script({[&](QWidget& w) {
    auto& window = dynamic_cast<TfmPreviewLabel&>(w);
    auto* view = testing::Find<QLabel>(w, "ImageView");
    AddressSpaceBudget budget(kBudget);
    for (int zoom : {400, 10000, 150}) {
      window.setZoom(zoom);
      QSize size = view->pixmap().size();
      seen.push_back(std::to_string(window.zoom()) + " %: " + std::to_string(size.width()) + " x " +
                     std::to_string(size.height()));
    }
    window.accept();
  }});
  ASSERT_EQ(label->PreviewLabel(), S_OK) << Utf16ToUtf8(PublishedDescription());
  // 240 x 160 dots at 10000 % would be 384 million pixels.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"400 %: 960 x 640", "400 %: 960 x 640", "150 %: 360 x 240"}));
}

// The page document plays the label as vectors at the page's resolution, with no raster of the
// label: on the screen and on paper, where the part of it on the page shows in its place.
TEST_F(LimitsTest, PageDocumentPlaysTheLabelWithoutItsRaster) {
  for (const auto& c : kOversized) {
    Begin(c);
    ASSERT_EQ(label->DrawLine(-5, 10, 40, 10, 200), S_OK);  // black from the top to 22 mm down
    ASSERT_EQ(label->WinBeginNewDocument(), S_OK);
    AddressSpaceBudget budget(kBudget);
    ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
    EXPECT_EQ(ErrorType(), 0) << c.what << ": " << Utf16ToUtf8(Description(*label));
    ASSERT_EQ(label->WinPreview(), S_OK) << Utf16ToUtf8(PublishedDescription());
    label->PagePrinter()->Preview().grab();  // paints the page on the screen
    testing::ModalScript script({[](QWidget& w) {
      auto* dialog = qobject_cast<QPrintDialog*>(&w);
      ASSERT_NE(dialog, nullptr);
      dialog->printer()->setPrinterName("office");
      dialog->accept();
    }});
    ASSERT_EQ(label->WinPrint(), S_OK) << Utf16ToUtf8(PublishedDescription());
    EXPECT_EQ(ErrorType(), 0) << c.what << ": " << Utf16ToUtf8(Description(*label));
    label->PagePrinter()->Preview().close();
    auto job = printer().nextJob(60s);
    ASSERT_TRUE(job.has_value()) << c.what;
    std::string pdf = dir.write("job.pdf", *job);
    auto page = testing::RunCapture(
        {"/usr/bin/pdftoppm", "-r", "50.8", "-f", "1", "-l", "1", "-gray", pdf, dir.file("p")});
    ASSERT_EQ(page.status, 0) << c.what << ": " << page.err;
    QImage image(QString::fromStdString(dir.file("p-1.pgm")));
    ASSERT_FALSE(image.isNull()) << c.what;
    auto black = [&](double xMm, double yMm) {
      return qGray(image.pixel(int(xMm * 2), int(yMm * 2))) < 128;
    };
    EXPECT_TRUE(black(20, 25)) << c.what;
    EXPECT_TRUE(black(45, 35)) << c.what;
    EXPECT_FALSE(black(8, 25)) << c.what << ": left of the label";
    EXPECT_FALSE(black(25, 13)) << c.what << ": above the label";
    EXPECT_FALSE(black(70, 25)) << c.what << ": the label's white";
    EXPECT_FALSE(black(25, 45)) << c.what << ": below the line";
  }
}

}  // namespace
}  // namespace corvantile
