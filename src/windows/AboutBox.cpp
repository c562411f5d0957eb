#include "windows/AboutBox.h"

#include <QPixmap>

#include "core/Messages.h"
#include "windows/Ui.h"

namespace corvantile {

QString AboutText() {
  return QString(" Quendrik версия 1.6").leftJustified(49, ' ') + "\n\r" + QString(49, '_') +
         "\n\r";
}

void ShowAbout() {
  ui::ShowMessage({.caption = QString::fromUtf8(messages::kAboutCaption),
                   .text = AboutText(),
                   .iconPixmap = QPixmap(":/corvantile/MAINICON"),
                   .buttons = QMessageBox::Ok,
                   .defaultButton = QMessageBox::Ok});
}

}  // namespace corvantile
