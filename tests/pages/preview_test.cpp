// The page preview window and its dialogs, driven on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "pages/PagePrinterTest.h"
#include "support/LabelTesting.h"
#include "support/ModalScript.h"
#include "support/Process.h"
#include "windows/PageDialogs.h"
#include "windows/PagePreview.h"
#include "windows/Ui.h"
#include "windows/WinPrinter.h"

namespace corvantile {
namespace {

using namespace std::chrono_literals;

using Script = testing::ModalScript;

class PreviewTest : public testing::PagePrinterTest {
 protected:
  TfmWinPreview& window() { return label->PagePrinter()->Preview(); }
  QString Panel(int n) { return window().findChild<QLabel*>(QString("Panel%1").arg(n))->text(); }
  bool Enabled(const char* action) { return window().findChild<QAction*>(action)->isEnabled(); }
  void Trigger(const char* action) { window().findChild<QAction*>(action)->trigger(); }
  void Pages(int n) {
    for (int i = 1; i < n; ++i)
      ASSERT_EQ(label->WinNewPage(), S_OK);
  }
};

TEST_F(PreviewTest, PreviewShowsPageOneAndReturnsAtOnce) {
  Pages(3);
  ASSERT_EQ(doc().currentPage(), 3);
  ASSERT_EQ(label->WinPreview(), S_OK);
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(doc().currentPage(), 1);
  ASSERT_EQ(label->WinAddCurrentLabel(10, 10), S_OK);
  EXPECT_EQ(doc().page(1).objects.size(), 1u);  // placed on page 1
  Trigger("dxExit");
  EXPECT_FALSE(window().isVisible());  // closing hides
  ASSERT_EQ(label->WinPreview(), S_OK);
  EXPECT_TRUE(window().isVisible());
  window().hide();
}

TEST_F(PreviewTest, StatusPanelsAndButtons) {
  window().RefreshStatus();
  EXPECT_EQ(Panel(1), "Страница : 1 из 1");
  EXPECT_EQ(Panel(2), "Размер бумаги : 210 x 297");
  EXPECT_EQ(Panel(3), "Ориентация : Портрет");
  EXPECT_EQ(Panel(4), "Масштаб : 50 %");
  EXPECT_EQ(window().findChild<QComboBox*>("dxPageScale")->currentText(), "75 %");
  for (const char* a : {"dxFirstPage", "dxPreviousPage", "dxNextPage", "dxLastPage", "dxGotoPage"})
    EXPECT_FALSE(Enabled(a)) << a;
  Pages(3);
  ASSERT_EQ(label->WinSetPageSize(1, 2), S_OK);
  EXPECT_EQ(Panel(1), "Страница : 3 из 3");
  EXPECT_EQ(Panel(2), "Размер бумаги : 420 x 297");
  EXPECT_EQ(Panel(3), "Ориентация : Ландшафт");
  EXPECT_TRUE(Enabled("dxFirstPage") && Enabled("dxPreviousPage") && Enabled("dxGotoPage"));
  EXPECT_FALSE(Enabled("dxNextPage") || Enabled("dxLastPage"));
  Trigger("dxFirstPage");
  EXPECT_EQ(doc().currentPage(), 1);
  Trigger("dxPreviousPage");  // page 0 is ignored
  EXPECT_EQ(doc().currentPage(), 1);
  Trigger("dxNextPage");
  EXPECT_EQ(Panel(1), "Страница : 2 из 3");
  Trigger("dxLastPage");
  EXPECT_EQ(doc().currentPage(), 3);
}

TEST_F(PreviewTest, ZoomByMouseBoxAndFit) {
  QWidget* view = window().findChild<QWidget*>("Document");
  window().setZoom(500);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(window().zoom(), 600);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(window().zoom(), 600);
  window().setZoom(10);
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(window().zoom(), 10);
  QTest::mouseClick(view, Qt::MiddleButton, {}, QPoint(5, 5));
  EXPECT_EQ(window().zoom(), 10);
  auto* box = window().findChild<QComboBox*>("dxPageScale");
  box->setCurrentIndex(7);
  emit box->activated(7);
  EXPECT_EQ(window().zoom(), 600);
  EXPECT_EQ(Panel(4), "Масштаб : 600 %");
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(window().zoom(), 500);
  Trigger("dxPageWidthHeight");
  EXPECT_NE(window().zoom(), 500);
  EXPECT_EQ(Panel(4), QString("Масштаб : %1 %").arg(window().zoom()));
}

TEST_F(PreviewTest, PrintingThreePagesMovesTheProgress) {
  ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  Pages(3);
  std::vector<int> progress;
  bool progressShown = false;
  int maxPage = 0;
  Script script({[&](QWidget& w) {
    auto* dialog = qobject_cast<QPrintDialog*>(&w);
    ASSERT_NE(dialog, nullptr);
    maxPage = dialog->maxPage();
    dialog->printer()->setPrinterName("office");
    dialog->accept();
  }});
  // The progress window is not modal: watch for it and follow its bar.
  QObject watcher;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &watcher, [&] {
    if (progressShown) return;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "fmProgressWindow" && top->isVisible()) {
        progressShown = true;
        auto* bar = top->findChild<QProgressBar*>("ProgressBar");
        QObject::connect(bar, &QProgressBar::valueChanged, &watcher,
                         [&](int v) { progress.push_back(v); });
      }
  });
  poll.start(0);
  ASSERT_EQ(label->WinPrint(), S_OK);
  poll.stop();
  EXPECT_EQ(maxPage, 3);
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(progress, (std::vector<int>{33, 67, 100}));
  auto job = printer().nextJob(60s);
  ASSERT_TRUE(job.has_value());
  testing::TempDir dir;
  auto info = testing::RunCapture({"/usr/bin/pdfinfo", dir.write("job.pdf", *job)});
  EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_NE(top->objectName(), "fmProgressWindow") << "the progress window is gone";
}

TEST_F(PreviewTest, CancelledPrintDialogPrintsNothing) {
  Script script({[](QWidget& w) { qobject_cast<QDialog*>(&w)->reject(); }});
  ASSERT_EQ(label->WinPrint(), S_OK);
  EXPECT_FALSE(printer().nextJob(1500ms).has_value());
}

TEST_F(PreviewTest, DeleteAsksFirst) {
  Pages(2);
  QString question;
  {
    Script script({[&](QWidget& w) {
      auto* box = qobject_cast<QMessageBox*>(&w);
      question = box->text();
      box->button(QMessageBox::No)->click();
    }});
    Trigger("dxDeletePage");
  }
  EXPECT_EQ(question, "Удалить текущую страницу ?");
  EXPECT_EQ(doc().pageCount(), 2);
  {
    Script script(
        {[](QWidget& w) { qobject_cast<QMessageBox*>(&w)->button(QMessageBox::Yes)->click(); }});
    Trigger("dxDeletePage");
  }
  EXPECT_EQ(doc().pageCount(), 1);
  EXPECT_EQ(Panel(1), "Страница : 1 из 1");
}

TEST_F(PreviewTest, GoToPageKeepsTheNumberInRange) {
  Pages(5);
  int minimum = 0, maximum = 0, shown = 0;
  {
    Script script({[&](QWidget& w) {
      auto* spin = w.findChild<QSpinBox*>("sePageNum");
      minimum = spin->minimum(), maximum = spin->maximum(), shown = spin->value();
      spin->setValue(2);
      QTest::keyClick(&w, Qt::Key_Escape);
    }});
    Trigger("dxGotoPage");
  }
  EXPECT_EQ(std::make_tuple(minimum, maximum, shown), std::make_tuple(1, 5, 5));
  EXPECT_EQ(doc().currentPage(), 5);
  {
    Script script({[&](QWidget& w) {
      auto* spin = w.findChild<QSpinBox*>("sePageNum");
      spin->setValue(9);  // beyond the range: held at 5
      spin->setValue(0);  // below: held at 1
      EXPECT_EQ(spin->value(), 1);
      spin->setValue(3);
      QTest::keyClick(w.findChild<QPushButton*>("btOk"), Qt::Key_Return);
    }});
    Trigger("dxGotoPage");
  }
  EXPECT_EQ(doc().currentPage(), 3);
}

TEST_F(PreviewTest, PageParametersTakeEffectAtOnce) {
  bool customShownForLegal = true;
  {
    Script script({[&](QWidget& w) {
      auto* papers = w.findChild<QComboBox*>("GmPaperSelect");
      papers->setCurrentIndex(6);
      emit papers->activated(6);  // Legal
      customShownForLegal = w.findChild<QSpinBox*>("sePaperWidth")->isVisible();
      w.findChild<QPushButton*>("btCancel")->click();
    }});
    Trigger("dxPageParameters");
  }
  EXPECT_FALSE(customShownForLegal);
  EXPECT_EQ(doc().paper(), Paper::Legal);
  EXPECT_EQ(Panel(2), "Размер бумаги : 216 x 356");

  int shownWidth = 0, shownHeight = 0;
  bool visible = false;
  {
    Script script({[&](QWidget& w) {
      auto* papers = w.findChild<QComboBox*>("GmPaperSelect");
      papers->setCurrentIndex(8);
      emit papers->activated(8);  // Custom
      auto* width = w.findChild<QSpinBox*>("sePaperWidth");
      auto* height = w.findChild<QSpinBox*>("sePaperHeight");
      visible = width->isVisible() && w.findChild<QToolButton*>("sbSetCustomPageSize")->isVisible();
      shownWidth = width->value(), shownHeight = height->value();
      width->setValue(100);
      height->setValue(50);
      w.findChild<QToolButton*>("sbSetCustomPageSize")->click();
      QTest::keyClick(&w, Qt::Key_Return);
    }});
    Trigger("dxPageParameters");
  }
  EXPECT_TRUE(visible);
  EXPECT_EQ(std::make_pair(shownWidth, shownHeight), std::make_pair(216, 356));
  EXPECT_EQ(doc().orientation(), Orientation::Portrait);
  EXPECT_EQ(Panel(2), "Размер бумаги : 100 x 50");
}

// A custom size set in the dialog is the size of every page, those added later included,
// whatever the orientation says.
TEST_F(PreviewTest, CustomSizeFromTheDialogIsTheSizeOfNewPages) {
  struct Case {
    int32_t orientation, width, height;
  } cases[] = {{1, 100, 50}, {2, 50, 100}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " / " << c.orientation);
    ASSERT_EQ(label->WinBeginNewDocument(), S_OK);
    ASSERT_EQ(label->WinSetPageSize(2, c.orientation), S_OK);
    const Orientation orientation = doc().orientation();
    ASSERT_EQ(orientation, c.orientation == 1 ? Orientation::Portrait : Orientation::Landscape);
    Pages(2);
    {
      Script script({[&](QWidget& w) {
        auto* papers = w.findChild<QComboBox*>("GmPaperSelect");
        papers->setCurrentIndex(8);
        emit papers->activated(8);  // Custom
        w.findChild<QSpinBox*>("sePaperWidth")->setValue(c.width);
        w.findChild<QSpinBox*>("sePaperHeight")->setValue(c.height);
        w.findChild<QToolButton*>("sbSetCustomPageSize")->click();
        w.findChild<QPushButton*>("btOK")->click();
      }});
      Trigger("dxPageParameters");
    }
    ASSERT_EQ(label->WinNewPage(), S_OK);
    ASSERT_EQ(label->WinAddCurrentLabel(5, 5), S_OK);
    ASSERT_EQ(doc().pageCount(), 3);
    auto sizeOf = [&](const PageDocument& d, int n) {
      return std::make_pair(RoundMm(d.pageWidthMm(n)), RoundMm(d.pageHeightMm(n)));
    };
    const auto expected = std::make_pair(c.width, c.height);
    for (int n = 1; n <= 3; ++n)
      EXPECT_EQ(sizeOf(doc(), n), expected) << "page " << n;
    EXPECT_EQ(doc().orientation(), orientation);
    EXPECT_EQ(Panel(2).toStdString(),
              QString("Размер бумаги : %1 x %2").arg(c.width).arg(c.height).toStdString());

    // A loaded document adds pages of its own size too.
    testing::TempDir dir;
    std::string path = dir.file("custom.mxd");
    ASSERT_EQ(label->WinSaveToFile(Utf8ToUtf16(path)), S_OK);
    TLabelImage other;
    ASSERT_EQ(other.WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
    ASSERT_EQ(testing::Read(other, &TLabelImage::get_ErrorType), 0);
    ASSERT_EQ(other.WinNewPage(), S_OK);
    const PageDocument& loaded = other.Composer()->Document();
    ASSERT_EQ(loaded.pageCount(), 4);
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(sizeOf(loaded, n), expected) << "loaded page " << n;

    // So does the blank page that stands in for the last one deleted or a new document.
    ASSERT_EQ(label->WinBeginNewDocument(), S_OK);
    EXPECT_EQ(sizeOf(doc(), 1), expected);
    ASSERT_EQ(label->WinDeleteCurrentPage(), S_OK);
    EXPECT_EQ(sizeOf(doc(), 1), expected);
  }
}

// Page sizes at the ends of what the document takes: the preview shows them at every zoom
// with sizes a widget can have, fits them to the view within the zoom limits, and the page
// parameters dialog shows and keeps them.
TEST_F(PreviewTest, ExtremePageSizesShowSaneNumbers) {
  static QStringList warnings;
  warnings.clear();
  QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // The offscreen platform's notices on what it cannot do are no fault of ours.
        if (type != QtDebugMsg && type != QtInfoMsg &&
            !message.startsWith("This plugin does not support"))
          warnings << message;
      });
  struct Restore {
    QtMessageHandler handler;
    ~Restore() { qInstallMessageHandler(handler); }
  } restore{previous};

  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  constexpr int32_t kGreatest = std::numeric_limits<int32_t>::max();
  QWidget* view = window().findChild<QWidget*>("Document");
  ASSERT_EQ(label->WinAddCurrentLabel(10, 10), S_OK);
  ASSERT_EQ(label->WinSetCustomPageSize(0, 0, 1), S_OK);
  ASSERT_EQ(label->WinPreview(), S_OK);
  window().setZoom(100);
  const QSize gutters = view->size();  // the desk around a page of no extent
  ASSERT_TRUE(gutters.width() >= 0 && gutters.height() >= 0);

  struct Case {
    int32_t w, h, orientation;
  } cases[] = {{-10, 20, 1},        {0, 0, 1},
               {30000, 100, 2},     {2000000000, 1, 2},
               {-2000000000, 5, 1}, {kGreatest, kGreatest, 1},
               {kLeast, kLeast, 1}, {kLeast, kGreatest, 2}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " / " << c.orientation);
    ASSERT_EQ(label->WinSetCustomPageSize(c.w, c.h, c.orientation), S_OK);
    const int32_t width = testing::Read(*label, &TLabelImage::get_WinPageWidth);
    const int32_t height = testing::Read(*label, &TLabelImage::get_WinPageHeight);
    EXPECT_EQ(Panel(2).toStdString(),
              QString("Размер бумаги : %1 x %2").arg(width).arg(height).toStdString());
    for (int zoom : {10, 50, 600}) {
      window().setZoom(zoom);
      // The page at the zoom on its desk, never larger than a widget may be fixed at (Qt takes
      // a fixed QWIDGETSIZE_MAX for no fixed size).
      auto side = [&](double mm, int gutter) {
        double pixels = std::max(0.0, std::floor(mm * (96.0 / kMmPerInch * zoom / 100.0)));
        return static_cast<int>(std::min<double>(gutter + pixels, QWIDGETSIZE_MAX - 1));
      };
      const double wMm = doc().pageWidthMm(1), hMm = doc().pageHeightMm(1);
      EXPECT_EQ(view->width(), side(wMm, gutters.width())) << "zoom " << zoom;
      EXPECT_EQ(view->height(), side(hMm, gutters.height())) << "zoom " << zoom;
      EXPECT_EQ(Panel(4).toStdString(), QString("Масштаб : %1 %").arg(zoom).toStdString());
      QImage shot = window().grab().toImage();
      EXPECT_EQ(shot.size(), window().size());
    }
    struct Fit {
      const char* action;
      bool byWidth, byHeight;
    } fits[] = {{"dxPageWidth", true, false},
                {"dxPageHeight", false, true},
                {"dxPageWidthHeight", true, true}};
    for (auto f : fits) {
      window().setZoom(100);
      Trigger(f.action);
      const int zoom = window().zoom();
      EXPECT_TRUE(zoom >= TfmWinPreview::kMinZoom && zoom <= TfmWinPreview::kMaxZoom) << zoom;
      // A side of no extent fits at any zoom: the greatest is taken.
      const bool noExtent = (!f.byWidth || width <= 0) && (!f.byHeight || height <= 0);
      if (noExtent) {
        EXPECT_EQ(zoom, TfmWinPreview::kMaxZoom) << f.action;
      }
      if ((f.byWidth && width > 1'000'000) || (f.byHeight && height > 1'000'000)) {
        EXPECT_EQ(zoom, TfmWinPreview::kMinZoom) << f.action;
      }
      EXPECT_EQ(Panel(4).toStdString(), QString("Масштаб : %1 %").arg(zoom).toStdString());
    }

    // The dialog shows the page's own size, and "Установить" untouched keeps it.
    int shownWidth = 0, shownHeight = 0;
    {
      Script script({[&](QWidget& w) {
        shownWidth = w.findChild<QSpinBox*>("sePaperWidth")->value();
        shownHeight = w.findChild<QSpinBox*>("sePaperHeight")->value();
        w.findChild<QToolButton*>("sbSetCustomPageSize")->click();
        w.findChild<QPushButton*>("btOK")->click();
      }});
      Trigger("dxPageParameters");
    }
    EXPECT_EQ(std::make_pair(shownWidth, shownHeight), std::make_pair(width, height));
    EXPECT_EQ(std::make_pair(testing::Read(*label, &TLabelImage::get_WinPageWidth),
                             testing::Read(*label, &TLabelImage::get_WinPageHeight)),
              std::make_pair(width, height));
  }
  window().hide();
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

TEST_F(PreviewTest, LoadFailureIsShownAndLeavesTheErrorState) {
  testing::TempDir dir;
  std::string bad = dir.write("bad.mxd", "not a document");
  QString message;
  Script script({[&](QWidget& w) {
                   auto* dialog = qobject_cast<QFileDialog*>(&w);
                   EXPECT_EQ(dialog->windowTitle(), "Загрузить документ");
                   dialog->selectFile(QString::fromStdString(bad));
                   static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
                 },
                 [&](QWidget& w) {
                   message = qobject_cast<QMessageBox*>(&w)->text();
                   qobject_cast<QMessageBox*>(&w)->accept();
                 }});
  ASSERT_EQ(label->ErrorClear(), S_OK);
  Trigger("dxLoadDocument");
  EXPECT_EQ(message, "Ошибка загрузки документа : the file is not a Quendrik document");
  EXPECT_EQ(testing::Read(*label, &TLabelImage::get_ErrorType), 0);
}

}  // namespace
}  // namespace corvantile
