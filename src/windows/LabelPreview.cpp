#include "windows/LabelPreview.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/graphics/Render.h"
#include "core/label/Export.h"
#include "windows/Ui.h"

namespace corvantile {
namespace {

QSettings ToolBarSettings() {
  return QSettings("Morvexant", "Quendrik");
}

}  // namespace

TfmPreviewLabel::TfmPreviewLabel(const Picture& picture, PreviewActions actions, QWidget* parent)
    : QDialog(parent), picture_(picture), actions_(std::move(actions)) {
  setObjectName("fmPreviewLabel");
  setWindowTitle("Quendrik - Предварительный просмотр");
  resize(560, 337);
  QFont font("Tahoma");
  font.setPixelSize(11);
  setFont(font);

  // A main window inside the dialog keeps the toolbar movable and its layout storable.
  frame_ = new QMainWindow(this);
  frame_->setWindowFlags(Qt::Widget);  // a main window is a top-level window unless told
  frame_->setObjectName("PreviewFrame");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);

  toolBar_ = new QToolBar("Панель инструментов", frame_);
  toolBar_->setObjectName("Основные функции");
  toolBar_->setIconSize(QSize(32, 32));
  toolBar_->toggleViewAction()->setEnabled(false);  // it cannot be closed
  frame_->addToolBar(Qt::TopToolBarArea, toolBar_);
  auto add = [&](const char* name, const char* caption, const char* icon, auto slot) {
    QAction* action = toolBar_->addAction(QIcon(QString(":/corvantile/images/") + icon), caption);
    action->setObjectName(name);
    action->setToolTip(caption);
    connect(action, &QAction::triggered, this, slot);
    toolBar_->widgetForAction(action)->setObjectName(name);
  };
  add("dxPrintLabel", "Печать этикетки", "print.png", [this] {
    if (actions_.print) actions_.print();
  });
  add("dxSetupDialog", "Параметры печати", "setup.png", [this] {
    if (actions_.setup) actions_.setup();
  });
  add("dxSaveImage", "Сохранить этикетку", "save.png", [this] { SaveImage(); });
  add("dxZoomIn", "Увеличить", "zoomin.png", [this] { setZoom(zoom_ + 50); });
  add("dxZoomOut", "Уменьшить", "zoomout.png", [this] { setZoom(zoom_ - 50); });
  add("dxExit", "Выход", "exit.png", [this] { accept(); });

  view_ = new QLabel;
  view_->setObjectName("ImageView");
  view_->setAlignment(Qt::AlignCenter);
  scroll_ = new QScrollArea(frame_);
  scroll_->setWidget(view_);
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  frame_->setCentralWidget(scroll_);

  status_ = new QStatusBar(frame_);
  status_->setObjectName("StatusBar");
  status_->setSizeGripEnabled(false);
  frame_->setStatusBar(status_);
  status_->showMessage(QString("Размер этикетки %1 X %2 миллиметров")
                           .arg(DotsToMillimetres(picture_.width()))
                           .arg(DotsToMillimetres(picture_.height())));

  image_ = RenderPicture(picture_);
  setZoom(100);
  QByteArray state = ToolBarSettings().value(kToolBarKey).toByteArray();
  if (!state.isEmpty()) frame_->restoreState(state);
}

TfmPreviewLabel::~TfmPreviewLabel() {
  ToolBarSettings().setValue(kToolBarKey, frame_->saveState());
}

void TfmPreviewLabel::setZoom(int percent) {
  if (percent <= 0) return;
  if (!image_.isNull()) {
    // The view holds the label at that zoom as an image of its own: a zoom that would make it
    // larger than any bitmap may be is not taken.
    try {
      CheckBitmapSize(int64_t{image_.width()} * percent / 100,
                      int64_t{image_.height()} * percent / 100);
    } catch (const ResourceFailure&) {
      return;
    }
  }
  zoom_ = percent;
  if (image_.isNull()) return;
  QSize size(image_.width() * zoom_ / 100, image_.height() * zoom_ / 100);
  view_->setPixmap(QPixmap::fromImage(
      zoom_ == 100 ? image_
                   : image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  view_->setProperty("zoom", zoom_);
}

void TfmPreviewLabel::SaveImage() {
  QFileDialog dialog(this, "Сохранить этикетку");
  dialog.setObjectName("SaveImageDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({"Windows Metafile (WMF) (*.wmf)", "Enhanced Metafile (EMF) (*.emf)"});
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ui::RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  try {
    SaveLabelMetafile(picture_, dialog.selectedFiles().first().toStdString());
  } catch (const std::exception& e) {
    ui::ShowMessage({.caption = "Quendrik",
                     .text = QString("Ошибка сохранения образа этикетки в файл : ") +
                             QString::fromUtf8(e.what()),
                     .icon = QMessageBox::Critical});
  }
}

}  // namespace corvantile
