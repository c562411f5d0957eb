// Grabs the library's windows on Qt's offscreen platform into PNG files, the way a person
// would see them: the label preview, the thermal printer setup dialog, the about box, the page
// preview with its dialogs and the print progress window.
//   screenshots OUTDIR
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "automation/LabelImage.h"
#include "windows/AboutBox.h"
#include "windows/PageDialogs.h"
#include "windows/PagePreview.h"
#include "windows/Ui.h"
#include "windows/WinPrinter.h"

int main(int argc, char** argv) {
  setenv("QUENDRIK_UI", "headless", 1);
  QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("out/screenshots");
  QDir().mkpath(outDir);
  corvantile::TLabelImage label;
  label.BeginLabel(58, 40);
  label.DrawRectangle(1, 1, 57, 39, 6);
  label.DrawText(2, 2, 56, 20, u"Этикетка №1", u"Liberation Sans", 16, u"bold", 204, 0, 3, 3, 0, 0);
  label.DrawEllipse(10, 22, 48, 37, 3);

  QString name;
  int failures = 0;
  corvantile::ui::SetModalHook([&](QWidget& window) {
    QTimer::singleShot(50, &window, [&window, &name, &failures, outDir] {
      QString file = QDir(outDir).filePath(name + ".png");
      if (!window.grab().save(file)) ++failures;
      std::printf("%s\n", file.toUtf8().constData());
      qobject_cast<QDialog*>(&window)->done(QDialog::Rejected);
    });
  });
  name = "label-preview";
  label.PreviewLabel();
  name = "thermal-setup";
  label.EZSetupDialog();
  name = "about";
  label.About();

  // The page preview window with a document of labels and texts, its dialogs and the print
  // progress window.
  corvantile::TErrorInfo pageErrors;
  corvantile::PageComposer composer(pageErrors, corvantile::DefaultPrinter());
  corvantile::TWinPrinter pages(composer, [] { corvantile::ShowAbout(); });
  composer.DrawText(20, 10, u"Этикетки для склада", u"DejaVu Sans", 16, u"bold", 204);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column)
      composer.AddLabel(20 + column * 70, 30 + row * 50, label.LabelPicture());
  composer.NewPage();
  composer.Document().setCurrentPage(1);
  pages.ShowPreview();
  corvantile::TfmWinPreview& preview = pages.Preview();
  QApplication::processEvents();
  auto grab = [&](QWidget& w, const QString& file) {
    QString path = QDir(outDir).filePath(file + ".png");
    if (!w.grab().save(path)) ++failures;
    std::printf("%s\n", path.toUtf8().constData());
  };
  grab(preview, "page-preview");
  name = "page-parameters";
  preview.findChild<QAction*>("dxPageParameters")->trigger();
  name = "go-to-page";
  preview.findChild<QAction*>("dxGotoPage")->trigger();
  corvantile::TfmProgressWindow progress;
  progress.setText("Печать документа ...");
  progress.setProgress(67);
  progress.show();
  QApplication::processEvents();
  grab(progress, "print-progress");
  preview.hide();
  corvantile::ui::SetModalHook(nullptr);
  return failures == 0 ? 0 : 1;
}
