#include "windows/PageDialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "core/Messages.h"
#include "core/pages/PageComposer.h"

namespace corvantile {
namespace {

constexpr Qt::WindowFlags kToolWindow =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;

// The dialogs were laid out for an 8-point sans-serif face at 96 per inch.
void SmallFont(QWidget* dialog) {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Liberation Sans", "Arial"});
  font.setPixelSize(11);
  dialog->setFont(font);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

}  // namespace

TfmWinPageParameters::TfmWinPageParameters(PageComposer& composer, QWidget* parent)
    : QDialog(parent, kToolWindow), composer_(composer) {
  setObjectName("fmWinPageParameters");
  setWindowTitle("Quendrik - Параметры печати документа");
  setFixedSize(446, 178);
  SmallFont(this);

  auto* printerGroup = new QGroupBox("Принтер", this);
  printerGroup->setGeometry(6, 4, 434, 48);
  printers_ = new QComboBox(printerGroup);
  printers_->setObjectName("GmPrinterSelect");
  printers_->setGeometry(8, 18, 418, 22);
  printers_->addItems(QPrinterInfo::availablePrinterNames());
  printers_->setCurrentText(QString::fromStdString(composer_.Printer().printerName));
  connect(printers_, &QComboBox::currentTextChanged, this,
          [this](const QString& name) { composer_.Printer().printerName = name.toStdString(); });

  auto* paperGroup = new QGroupBox("Размер листа", this);
  paperGroup->setGeometry(6, 56, 300, 82);
  papers_ = new QComboBox(paperGroup);
  papers_->setObjectName("GmPaperSelect");
  papers_->setMaxVisibleItems(12);
  papers_->setGeometry(8, 18, 284, 22);
  for (const PaperInfo& p : kPapers)
    papers_->addItem(p.name);
  papers_->setCurrentIndex(static_cast<int>(composer_.Document().paper()));
  connect(papers_, &QComboBox::activated, this, [this](int index) {
    Paper paper = kPapers[static_cast<size_t>(index)].paper;
    composer_.Document().setPaper(paper);  // Custom keeps the present page size
    composer_.Printer().paperCode = InfoOf(paper).windowsCode;
    UpdateCustomControls();
  });
  widthLabel_ = new QLabel("Ширина : ", paperGroup);
  widthLabel_->setObjectName("PageWidthLabel");
  widthLabel_->setGeometry(8, 50, 56, 20);
  width_ = new QSpinBox(paperGroup);
  width_->setObjectName("sePaperWidth");
  // The spin edits take every side the document takes, so they show the page as it is.
  width_->setRange(kLeastPageSideMm, kGreatestPageSideMm);
  width_->setGeometry(64, 48, 70, 22);
  heightLabel_ = new QLabel("Высота : ", paperGroup);
  heightLabel_->setObjectName("PageHeightLabel");
  heightLabel_->setGeometry(140, 50, 56, 20);
  height_ = new QSpinBox(paperGroup);
  height_->setObjectName("sePaperHeight");
  height_->setRange(kLeastPageSideMm, kGreatestPageSideMm);
  height_->setGeometry(196, 48, 70, 22);
  setCustom_ = new QToolButton(paperGroup);
  setCustom_->setObjectName("sbSetCustomPageSize");
  setCustom_->setToolTip("Установить");
  setCustom_->setIcon(QIcon(":/corvantile/images/ok.png"));
  setCustom_->setGeometry(270, 48, 22, 22);
  connect(setCustom_, &QToolButton::clicked, this,
          [this] { composer_.Document().setPageSizeExactly(width_->value(), height_->value()); });

  auto* orientationGroup = new QGroupBox("Ориентация", this);
  orientationGroup->setGeometry(312, 56, 128, 82);
  orientationGroup->setToolTip("Ориентация страницы");
  auto* shape = new QLabel(orientationGroup);
  shape->setObjectName("GmOrientation");
  shape->setGeometry(8, 20, 40, 54);
  auto showShape = [this, shape] {
    bool portrait = composer_.Document().orientation() == Orientation::Portrait;
    shape->setPixmap(QPixmap(portrait ? ":/corvantile/images/portrait.png"
                                      : ":/corvantile/images/landscape.png"));
  };
  showShape();
  struct Choice {
    const char* name;
    const char* icon;
    Orientation orientation;
    int y;
  };
  for (Choice c : {Choice{"GmOrientationPortrait", "portrait.png", Orientation::Portrait, 20},
                   Choice{"GmOrientationLandscape", "landscape.png", Orientation::Landscape, 48}}) {
    auto* button = new QToolButton(orientationGroup);
    button->setObjectName(c.name);
    button->setIcon(QIcon(QString(":/corvantile/images/") + c.icon));
    button->setGeometry(60, c.y, 56, 26);
    connect(button, &QToolButton::clicked, this, [this, c, showShape] {
      composer_.Document().setOrientation(c.orientation);
      composer_.Printer().orientation = c.orientation;
      showShape();
      UpdateCustomControls();
    });
  }

  QPushButton* ok = Button(this, "btOK", "Ok", QRect(268, 146, 84, 26));
  QPushButton* cancel =
      Button(this, "btCancel", QString::fromUtf8(messages::kCancelButton), QRect(356, 146, 84, 26));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmWinPageParameters::showEvent(QShowEvent* event) {
  UpdateCustomControls();
  QDialog::showEvent(event);
}

void TfmWinPageParameters::UpdateCustomControls() {
  const PageDocument& doc = composer_.Document();
  bool custom = doc.paper() == Paper::Custom;
  for (QWidget* w :
       std::initializer_list<QWidget*>{widthLabel_, width_, heightLabel_, height_, setCustom_})
    w->setVisible(custom);
  if (custom) {
    width_->setValue(RoundMm(doc.pageWidthMm(doc.currentPage())));
    height_->setValue(RoundMm(doc.pageHeightMm(doc.currentPage())));
  }
}

TfmWinGotoPage::TfmWinGotoPage(int minimum, int maximum, int value, QWidget* parent)
    : QDialog(parent, kToolWindow) {
  setObjectName("fmWinGotoPage");
  setWindowTitle("Quendrik");
  setFixedSize(258, 77);
  SmallFont(this);
  auto* label = new QLabel("Перейти на страницу с номером : ", this);
  label->setObjectName("NumLabel");
  label->setGeometry(6, 12, 186, 20);
  page_ = new QSpinBox(this);
  page_->setObjectName("sePageNum");
  page_->setRange(minimum, maximum);
  page_->setValue(value);
  page_->setAlignment(Qt::AlignRight);
  if (auto* edit = page_->findChild<QLineEdit*>()) edit->setReadOnly(true);
  page_->setGeometry(194, 10, 58, 22);
  QPushButton* ok = Button(this, "btOk", "Перейти", QRect(84, 44, 80, 26));
  QPushButton* cancel =
      Button(this, "btCancel", QString::fromUtf8(messages::kCancelButton), QRect(170, 44, 80, 26));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfmWinGotoPage::value() const {
  return page_->value();
}

TfmProgressWindow::TfmProgressWindow(QWidget* parent) : QDialog(parent, kToolWindow) {
  setObjectName("fmProgressWindow");
  setWindowTitle("Quendrik - Печать документа");
  setFixedSize(410, 69);
  SmallFont(this);
  status_ = new QLabel(this);
  status_->setObjectName("StatusLabel");
  status_->setGeometry(4, 6, 403, 18);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("ProgressBar");
  bar_->setRange(0, 100);
  bar_->setGeometry(4, 32, 402, 27);
}

void TfmProgressWindow::setText(const QString& text) {
  status_->setText(text);
}
void TfmProgressWindow::setProgress(int percent) {
  bar_->setValue(percent);
}
int TfmProgressWindow::progress() const {
  return bar_->value();
}

}  // namespace corvantile
