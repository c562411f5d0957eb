// The label preview window, the setup dialog and the about box, driven through the modal hook
// on Qt's offscreen platform as a person would use them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "support/LabelTesting.h"
#include "support/ModalScript.h"
#include "support/Process.h"
#include "windows/AboutBox.h"
#include "windows/LabelPreview.h"
#include "windows/SetupDialog.h"
#include "windows/Ui.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::Read;
using L = TLabelImage;

using Script = testing::ModalScript;
using testing::Click;
using testing::Find;

// Ends a modal window from outside by finishing its dialog. The window must be a QDialog, since
// the cast yields null for anything else and its result is used at once.
void Close(QWidget& window) {
  qobject_cast<QDialog*>(&window)->done(QDialog::Accepted);
}

TEST(PreviewWindow, StatusTextAndZoomSteps) {
  TLabelImage label;
  QString status;
  std::vector<int> zooms;
  // The script must exist before PreviewLabel is called, because that call returns after the
  // window has closed. Results are captured by reference and compared afterwards.
  Script script({[&](QWidget& w) {
    EXPECT_EQ(w.windowTitle(), "Quendrik - Предварительный просмотр");
    status = Find<QStatusBar>(w, "StatusBar")->currentMessage();
    auto* view = Find<QLabel>(w, "ImageView");
    auto zoom = [&] { return view->property("zoom").toInt(); };
    zooms.push_back(zoom());
    // 30 x 20 mm at 100 percent gives 240 x 160 pixels, 8 to the millimetre; at 200 percent the
    // size doubles to 480 x 320.
    EXPECT_EQ(view->pixmap().size(), QSize(240, 160));
    Click(w, "dxZoomOut");
    zooms.push_back(zoom());
    // The second step out stays at 50, the lowest zoom.
    Click(w, "dxZoomOut");
    zooms.push_back(zoom());
    // Two clicks before the next reading: 50 goes to 100 and then 150, so 100 is not recorded a
    // second time.
    Click(w, "dxZoomIn");
    Click(w, "dxZoomIn");
    zooms.push_back(zoom());
    Click(w, "dxZoomIn");
    zooms.push_back(zoom());
    EXPECT_EQ(view->pixmap().size(), QSize(480, 320));
    Click(w, "dxExit");
  }});
  ASSERT_EQ(label.PreviewLabel(), S_OK);
  EXPECT_EQ(status, "Размер этикетки 30 X 20 миллиметров");
  EXPECT_EQ(zooms, (std::vector<int>{100, 50, 50, 150, 200}));
}

TEST(PreviewWindow, ToolBarLayoutIsKeptForTheNextWindow) {
  TLabelImage label;
  // Starts with a value no docked bar has, so the test also fails if the second window's step
  // never runs.
  Qt::ToolBarArea second = Qt::NoToolBarArea;
  {
    // The inner scope ends this script before the one for the second window is created.
    Script script({[&](QWidget& w) {
      auto* frame = Find<QMainWindow>(w, "PreviewFrame");
      // Adding a bar the window already has moves it to the new area.
      frame->addToolBar(Qt::LeftToolBarArea, Find<QToolBar>(w, "Основные функции"));
      Click(w, "dxExit");
    }});
    ASSERT_EQ(label.PreviewLabel(), S_OK);
  }
  Script script({[&](QWidget& w) {
    second =
        Find<QMainWindow>(w, "PreviewFrame")->toolBarArea(Find<QToolBar>(w, "Основные функции"));
    auto* frame = Find<QMainWindow>(w, "PreviewFrame");
    // Moves the bar back before closing, since the layout outlives the window and the left
    // position would otherwise carry over to the next one.
    frame->addToolBar(Qt::TopToolBarArea, Find<QToolBar>(w, "Основные функции"));
    Click(w, "dxExit");
  }});
  ASSERT_EQ(label.PreviewLabel(), S_OK);
  EXPECT_EQ(second, Qt::LeftToolBarArea);
}

TEST(PreviewWindow, CancellingThePrintSetupPrintsNothing) {
  TLabelImage label;
  // A new label starts with error type 2, so the 0 at the end shows that the preview cleared it.
  ASSERT_EQ(Read(label, &L::get_ErrorType), 2);
  QString saveCaption;
  // This click opens the setup dialog from within the preview, so the second step runs while the
  // preview is still open.
  Script script({[&](QWidget& w) { Click(w, "dxPrintLabel"); },
                 [&](QWidget& setup) {
                   // The same button that saves in the setup dialog carries the caption for
                   // printing here.
                   saveCaption = Find<QPushButton>(setup, "btOk")->text();
                   Click(setup, "btCancel");
                 }});
  // PreviewLabel clears the error state; the window must be closed by the test afterwards.
  QTimer::singleShot(200, [] {
    // Runs from the timer inside PreviewLabel's event loop. The window is found by its object
    // name, as the test holds no pointer to it, and hidden ones are skipped.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "fmPreviewLabel" && w->isVisible()) Close(*w);
  });
  ASSERT_EQ(label.PreviewLabel(), S_OK);
  EXPECT_EQ(saveCaption, "Печать");
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);
  EXPECT_EQ(Description(label), u"");
}

TEST(PreviewWindow, PrintFailureIsShownAndStaysInTheErrorState) {
  TLabelImage label;
  // The test relies on LPT9 failing to open, so a value inherited from the environment must not
  // take part.
  unsetenv("QUENDRIK_PORT_LPT9");
  // Stored as "LPT9", the name that the message and the last check expect.
  label.put_Port(9);
  QString message;
  Script script({[&](QWidget& w) { Click(w, "dxPrintLabel"); },
                 [&](QWidget& setup) {
                   // keep LPT9: the list has no item for it and saving keeps it
                   Click(setup, "btOk");
                 },
                 [&](QWidget& box) {
                   message = qobject_cast<QMessageBox*>(&box)->text();
                   qobject_cast<QMessageBox*>(&box)->accept();
                   // The message box is still on the call stack, so closing the preview is queued
                   // with a zero timer until control is back in an event loop. Naming the window
                   // as context drops the call if the window is destroyed first.
                   for (QWidget* w : QApplication::topLevelWidgets())
                     if (w->objectName() == "fmPreviewLabel")
                       QTimer::singleShot(0, w, [w] { Close(*w); });
                 }});
  ASSERT_EQ(label.PreviewLabel(), S_OK);
  EXPECT_EQ(message,
            "Ошибка печати этикетки : не удалось открыть порт LPT9. No such file or directory");
  // The preview clears the initial 2 on opening; the 1 comes from the failed print and survives
  // the closing of the window.
  EXPECT_EQ(Read(label, &L::get_ErrorType), 1);
  EXPECT_EQ(label.ThermalPrinter().Options().Port, "LPT9");
}

TEST(PreviewWindow, SavingUnderAnyOtherExtensionWritesAnEnhancedMetafile) {
  TLabelImage label;
  ASSERT_EQ(label.DrawEllipse(2, 2, 28, 18, 2), S_OK);
  testing::TempDir dir;
  std::string png = dir.file("label.png"), wmf = dir.file("label.wmf");
  // Builds the two steps of one save: the button in the preview, then the file dialog. The name is
  // copied into the second step, so the step does not depend on the argument's lifetime.
  auto save = [&](const std::string& name) {
    return std::vector<Script::Step>{
        [&](QWidget& w) { Click(w, "dxSaveImage"); },
        [name](QWidget& d) {
          auto* dialog = qobject_cast<QFileDialog*>(&d);
          dialog->selectFile(QString::fromStdString(name));
          // The cast to QDialog is needed because QFileDialog declares done() protected. Finishing
          // the dialog directly takes the selected file without a click on its button.
          static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
          // Queued, so that the handler behind the save button can finish before the preview
          // closes.
          QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
              if (w->objectName() == "fmPreviewLabel" && w->isVisible()) Close(*w);
          });
        }};
  };
  {
    Script script(save(png));
    ASSERT_EQ(label.PreviewLabel(), S_OK);
  }
  {
    Script script(save(wmf));
    ASSERT_EQ(label.PreviewLabel(), S_OK);
  }
  std::string emf = testing::ReadFile(png);
  // The signature occupies bytes 40 to 43, so at least 44 bytes are needed; the assertion stops
  // the test before substr could throw on a shorter file.
  ASSERT_GE(emf.size(), 44u);
  EXPECT_EQ(emf.substr(40, 4), " EMF");
  // The .wmf name selects a different format with its own leading bytes, while the .png name above
  // gave an enhanced metafile.
  EXPECT_EQ(testing::ReadFile(wmf).substr(0, 4), "\xD7\xCD\xC6\x9A");
}

// A copy of what the dialog shows, taken while it is open, so that the checks can run after it has
// gone.
struct SetupView {
  bool ez2, ez4, citizen;
  int darkness, gap, speed, forward, backup;
  QString port, picture;
};

// The values are filled in by position and must follow the field order of SetupView. The port is
// the text of the current item, empty when none is selected; the picture is read as a property,
// which avoids comparing pixels.
SetupView Read(QWidget& d) {
  return SetupView{Find<QRadioButton>(d, "rbEZ2")->isChecked(),
                   Find<QRadioButton>(d, "rbEZ4")->isChecked(),
                   Find<QRadioButton>(d, "rbCitizen521")->isChecked(),
                   Find<QSpinBox>(d, "Darkness")->value(),
                   Find<QSpinBox>(d, "Labelgap")->value(),
                   Find<QSpinBox>(d, "PrintSpeed")->value(),
                   Find<QSpinBox>(d, "ForwardPaper")->value(),
                   Find<QSpinBox>(d, "BackupPaper")->value(),
                   Find<QComboBox>(d, "cbPort")->currentText(),
                   Find<QLabel>(d, "PrinterImage")->property("picture").toString()};
}

TEST(SetupDialog, FreshObjectShowsTheDefaults) {
  TLabelImage label;
  SetupView shown{};
  QString title;
  int gapMin = 0, gapMax = 0;
  bool typingBlocked = false;
  Script script({[&](QWidget& d) {
    title = d.windowTitle();
    shown = Read(d);
    // The dialog offers a narrower gap than the setter accepts: 1 to 10 here against 0 to 29
    // there.
    gapMin = Find<QSpinBox>(d, "Labelgap")->minimum();
    gapMax = Find<QSpinBox>(d, "Labelgap")->maximum();
    // The spin box's inner line edit is read-only, so the value changes by steps and not by
    // typing.
    typingBlocked = Find<QSpinBox>(d, "Darkness")->findChild<QLineEdit*>()->isReadOnly();
    Click(d, "btCancel");
  }});
  ASSERT_EQ(label.EZSetupDialog(), S_OK);
  EXPECT_EQ(title, "Quendrik - Установки термопринтера ");
  EXPECT_TRUE(shown.ez2 && !shown.ez4 && !shown.citizen);
  EXPECT_EQ(shown.picture, "EZ2IMAGE");
  EXPECT_EQ(std::make_tuple(shown.darkness, shown.gap, shown.speed, shown.forward, shown.backup),
            std::make_tuple(5, 2, 2, 0, 0));
  // The list writes a blank before the number, although the option itself is stored as "LPT1".
  EXPECT_EQ(shown.port, "LPT 1");
  EXPECT_EQ(std::make_pair(gapMin, gapMax), std::make_pair(1, 10));
  EXPECT_TRUE(typingBlocked);
}

TEST(SetupDialog, SavingStoresTheControls) {
  TLabelImage label;
  QString pictureAfterClick;
  Script script({[&](QWidget& d) {
    Click(d, "rbEZ4");
    pictureAfterClick = Find<QLabel>(d, "PrinterImage")->property("picture").toString();
    // Index 2 is the third item, which is read back as port 3.
    Find<QComboBox>(d, "cbPort")->setCurrentIndex(2);
    auto* darkness = Find<QSpinBox>(d, "Darkness");
    // The arrow keys still work with typing blocked: two steps up take the darkness from 5 to 7.
    darkness->setFocus();
    QTest::keyClick(darkness, Qt::Key_Up);
    QTest::keyClick(darkness, Qt::Key_Up);
    Click(d, "btOk");
  }});
  ASSERT_EQ(label.EZSetupDialog(), S_OK);
  EXPECT_EQ(pictureAfterClick, "EZ4IMAGE");  // at once, before saving
  EXPECT_EQ(testing::Read(label, &L::get_PrinterType), 2);
  EXPECT_EQ(testing::Read(label, &L::get_Port), 3);
  EXPECT_EQ(testing::Read(label, &L::get_Darkness), 7);
}

TEST(SetupDialog, CancellingChangesNothing) {
  TErrorInfo errors;
  TThermalPrinterOptions options;
  options.PrinterType = "CITIZEN521";
  options.Port = "LPT10";
  TThermalPrinterOptions before = options;
  SetupView shown{};
  Script script({[&](QWidget& d) {
    shown = Read(d);
    // Type and speed are both changed before cancelling, from CITIZEN521 to EZ2 and from 2 to 1,
    // so a premature write to the options would show.
    Click(d, "rbEZ2");
    Find<QSpinBox>(d, "PrintSpeed")->setValue(1);
    Click(d, "btCancel");
  }});
  // ShowSetupDialog returns 2 when cancelled and 1 when saved.
  EXPECT_EQ(ShowSetupDialog(options), 2);
  EXPECT_TRUE(shown.citizen);
  EXPECT_EQ(shown.picture, "CITIZEN521");
  EXPECT_EQ(shown.port, "");  // LPT10 is not in the list
  EXPECT_EQ(options.PrinterType, before.PrinterType);
  EXPECT_EQ(options.PrintSpeed, before.PrintSpeed);
  EXPECT_EQ(options.Port, "LPT10");
}

// The dialog shows the family a job would print in, also for a stored name no family holds,
// and saving stores that family's name.
TEST(SetupDialog, ShowsTheFamilyTheJobsUse) {
  // A name without a family appears as EZ4. This differs from the code property, which reads such
  // a name as 0 and stores EZ2 for an unknown code.
  struct Case {
    const char* stored;
    bool ez2, ez4, citizen;
    const char* picture;
    const char* saved;
  } cases[] = {
      {"EZ2", true, false, false, "EZ2IMAGE", "EZ2"},
      {"EZ4", false, true, false, "EZ4IMAGE", "EZ4"},
      {"CITIZEN521", false, false, true, "CITIZEN521", "CITIZEN521"},
      {"EZ3", false, true, false, "EZ4IMAGE", "EZ4"},
      {"citizen521", false, true, false, "EZ4IMAGE", "EZ4"},
      {"", false, true, false, "EZ4IMAGE", "EZ4"},
  };
  for (const auto& c : cases) {
    TThermalPrinterOptions options;
    options.PrinterType = c.stored;
    SetupView shown{};
    QString texts;
    Script script({[&](QWidget& d) {
      shown = Read(d);
      for (const char* name : {"rbEZ2", "rbEZ4", "rbCitizen521"})
        texts += Find<QRadioButton>(d, name)->text() + "|";
      Click(d, "btOk");
    }});
    // Saving without touching a control still rewrites an unknown name: "EZ3" goes in and "EZ4"
    // comes out.
    EXPECT_EQ(ShowSetupDialog(options), 1);
    EXPECT_EQ(std::make_tuple(shown.ez2, shown.ez4, shown.citizen),
              std::make_tuple(c.ez2, c.ez4, c.citizen))
        << "'" << c.stored << "'";
    EXPECT_EQ(shown.picture, c.picture) << "'" << c.stored << "'";
    EXPECT_EQ(options.PrinterType, c.saved) << "'" << c.stored << "'";
    // The blank after CLP-521 belongs to the button's text and is compared as well.
    EXPECT_EQ(texts, "BZB2/EZ2|EZ4|Citizen CLP-521 |");
  }
}

TEST(SetupDialog, HeadlessWithoutHookClosesAsCancelled) {
  TThermalPrinterOptions options;
  ::testing::internal::CaptureStderr();
  // No script is alive here, so nothing could answer the dialog; it must return as cancelled
  // instead of waiting, and report that on stderr.
  EXPECT_EQ(ShowSetupDialog(options), 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  // The report uses the title without its trailing blank: the colon follows the last word
  // directly.
  EXPECT_NE(err.find("Quendrik - Установки термопринтера: closed at once"), std::string::npos)
      << err;
}

TEST(AboutBox, CaptionIconAndText) {
  EXPECT_EQ(AboutText(),
            " Quendrik версия 1.6                             \n\r"
            "_________________________________________________\n\r");
  // The first line is padded with blanks to 49 characters before its line feed, to match the rule
  // beneath it.
  EXPECT_EQ(AboutText().indexOf('\n'), 49);
  TLabelImage label;
  QString caption, text;
  bool hasIcon = false;
  Script script({[&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    caption = box->windowTitle();
    text = box->text();
    // The icon has to be examined while the box exists, so the step keeps just the answer.
    hasIcon = !box->iconPixmap().isNull();
    box->button(QMessageBox::Ok)->click();
  }});
  ASSERT_EQ(label.About(), S_OK);
  EXPECT_EQ(caption, "Quendrik - О Программе ...");
  EXPECT_EQ(text, AboutText());
  EXPECT_TRUE(hasIcon);
  // The 2 is the new label's initial value; after a preview it would be 0.
  EXPECT_EQ(Read(label, &L::get_ErrorType), 2);  // About does not clear
}

}  // namespace
}  // namespace corvantile
