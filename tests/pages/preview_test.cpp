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
#include <chrono>
#include <functional>
#include <memory>

#include "pages/PageDialogs.h"
#include "pages/PagePrinterTest.h"
#include "pages/PreviewWindow.h"
#include "pages/WinPrinter.h"
#include "platform/Ui.h"
#include "support/LabelTesting.h"
#include "support/ModalScript.h"
#include "support/Process.h"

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
