// Grabs the library's windows on Qt's offscreen platform into PNG files, the way a person
// would see them: the label preview, the thermal printer setup dialog and the about box.
//   screenshots OUTDIR
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "automation/LabelImage.h"
#include "platform/Ui.h"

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
  corvantile::ui::SetModalHook(nullptr);
  return failures == 0 ? 0 : 1;
}
