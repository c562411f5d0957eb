#include "windows/SetupDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "core/Messages.h"
#include "windows/Ui.h"

namespace corvantile {
namespace {

// Labels end just before the controls they name; where the font is wider than the one the
// layout was made for, they grow to the left instead of running under the control.
constexpr int kLabelsEnd = 137;

QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  int width = std::max(kLabelsEnd - x, label->sizeHint().width());
  label->setGeometry(std::max(2, kLabelsEnd - width), y, width, label->sizeHint().height());
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int x, int y, int width) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(min, max);
  // Values change through the arrows and keys only.
  if (auto* edit = spin->findChild<QLineEdit*>()) edit->setReadOnly(true);
  spin->setGeometry(x, y, width, 21);
  return spin;
}

}  // namespace

TfmThermalPrinterSetupDialog::TfmThermalPrinterSetupDialog(TThermalPrinterOptions* options,
                                                           QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      options_(options) {
  setObjectName("fmThermalPrinterSetupDialog");
  setWindowTitle("Quendrik - Установки термопринтера ");
  setFixedSize(413, 246);
  QFont font;
  font.setFamilies({"MS Sans Serif", "Liberation Sans", "Arial"});
  font.setPixelSize(11);  // 8 points at 96 per inch
  setFont(font);

  auto* settings = new QGroupBox("Параметры печати", this);
  settings->setObjectName("gbPrintSettings");
  settings->setGeometry(5, 12, 223, 193);
  Label(settings, "lbPort", "Порт :", 105, 18);
  cbPort_ = new QComboBox(settings);
  cbPort_->setObjectName("cbPort");
  QIcon portIcon(":/corvantile/images/port.png");
  for (int n = 1; n <= 5; ++n)
    cbPort_->addItem(portIcon, QString("LPT %1").arg(n), QString("LPT%1").arg(n));
  cbPort_->setGeometry(140, 12, 76, 21);
  Label(settings, "lbDarkness", "Интенсивность печати :", 15, 43);
  darkness_ = Spin(settings, "Darkness", 0, 7, 140, 39, 76);
  Label(settings, "lbLabelgap", "Промежуток  (мм.) :", 35, 70);
  labelGap_ = Spin(settings, "Labelgap", 1, 10, 140, 67, 76);
  Label(settings, "lbPrintSpeed", "Скорость печати (дюйм) :", 8, 98);
  printSpeed_ = Spin(settings, "PrintSpeed", 1, 2, 141, 93, 75);
  Label(settings, "lbForwardPaper", "Прогон ленты (мм.) :", 31, 124);
  forwardPaper_ = Spin(settings, "ForwardPaper", -29, 29, 141, 116, 75);
  Label(settings, "lbBackupPaper", "Возврат ленты (мм.) :", 26, 148);
  backupPaper_ = Spin(settings, "BackupPaper", -29, 29, 142, 141, 73);

  auto* type = new QGroupBox("Тип принтера", this);
  type->setObjectName("gbPrinterType");
  type->setGeometry(233, 11, 169, 230);
  // One button a printer family, in the order of the families.
  for (const PrinterFamily& family : PrinterFamilies()) {
    const SetupButton& b = family.button;
    auto* rb = new QRadioButton(QString::fromUtf8(b.text.data(), qsizetype(b.text.size())), type);
    rb->setObjectName(QString::fromUtf8(b.objectName.data(), qsizetype(b.objectName.size())));
    rb->move(b.x, b.y);
    familyButtons_.push_back(rb);
  }
  for (QRadioButton* rb : familyButtons_) {
    rb->adjustSize();
    connect(rb, &QRadioButton::clicked, this, [this] { PrinterChoice(); });
  }
  printerImage_ = new QLabel(type);
  printerImage_->setObjectName("PrinterImage");
  printerImage_->setGeometry(20, 88, 133, 132);
  printerImage_->setAlignment(Qt::AlignCenter);
  printerImage_->setScaledContents(true);

  btOk_ = new QPushButton(QIcon(":/corvantile/images/ok.png"),
                          QString::fromUtf8(messages::kSaveButton), this);
  btOk_->setObjectName("btOk");
  btOk_->setGeometry(5, 210, 110, 30);
  btCancel_ = new QPushButton(QIcon(":/corvantile/images/cancel.png"),
                              QString::fromUtf8(messages::kCancelButton), this);
  btCancel_->setObjectName("btCancel");
  btCancel_->setGeometry(117, 210, 110, 30);
  connect(btOk_, &QPushButton::clicked, this, [this] {  // btSaveSettingsClick
    UpdateOptionsFromDialog();
    done(kSaved);
  });
  connect(btCancel_, &QPushButton::clicked, this, [this] { done(kCancelled); });
}

void TfmThermalPrinterSetupDialog::showEvent(QShowEvent* event) {
  UpdateDialogFromOptions();
  QDialog::showEvent(event);
}

void TfmThermalPrinterSetupDialog::reject() {
  done(kCancelled);
}

void TfmThermalPrinterSetupDialog::UpdateDialogFromOptions() {
  if (options_ == nullptr) return;
  const auto& o = *options_;
  // The family a job would print in, also for a name no family holds.
  const PrinterFamily* shown = &PrinterFamilyNamed(o.PrinterType);
  for (size_t i = 0; i < familyButtons_.size(); ++i)
    familyButtons_[i]->setChecked(&PrinterFamilies()[i] == shown);
  PrinterChoice();
  darkness_->setValue(o.Darkness);
  labelGap_->setValue(o.LabelGap);
  printSpeed_->setValue(o.PrintSpeed);
  forwardPaper_->setValue(o.ForwardPaper);
  backupPaper_->setValue(o.BackupPaper);
  // The last character of the port name picks the item; names the list does not hold (LPT6,
  // LPT10, a letter) show no selection.
  char last = o.Port.empty() ? '\0' : o.Port.back();
  int item = last >= '1' && last <= '5' ? last - '1' : -1;
  cbPort_->setCurrentIndex(item);
}

void TfmThermalPrinterSetupDialog::UpdateOptionsFromDialog() {
  if (options_ == nullptr) return;
  auto& o = *options_;
  if (const PrinterFamily* family = CheckedFamily()) o.PrinterType = family->name;
  o.Darkness = darkness_->value();
  o.LabelGap = labelGap_->value();
  o.PrintSpeed = printSpeed_->value();
  o.ForwardPaper = forwardPaper_->value();
  o.BackupPaper = backupPaper_->value();
  // Without a selection the stored port stays as it was.
  if (cbPort_->currentIndex() >= 0) o.Port = "LPT" + std::to_string(cbPort_->currentIndex() + 1);
}

const PrinterFamily* TfmThermalPrinterSetupDialog::CheckedFamily() const {
  for (size_t i = 0; i < familyButtons_.size(); ++i)
    if (familyButtons_[i]->isChecked()) return &PrinterFamilies()[i];
  return nullptr;
}

void TfmThermalPrinterSetupDialog::PrinterChoice() {
  const PrinterFamily* family = CheckedFamily();
  if (family == nullptr) return;
  const std::string_view name = family->button.picture;
  const QString picture = QString::fromUtf8(name.data(), qsizetype(name.size()));
  printerImage_->setPixmap(QPixmap(picture));
  printerImage_->setProperty("picture", picture.section('/', -1));
}

int ShowSetupDialog(TThermalPrinterOptions& options, const QString& saveCaption) {
  ui::EnsureApplication();
  TfmThermalPrinterSetupDialog dialog(&options);
  if (!saveCaption.isEmpty()) dialog.saveButton()->setText(saveCaption);
  int result = ui::RunModal(dialog);
  return result == TfmThermalPrinterSetupDialog::kSaved ? result
                                                        : TfmThermalPrinterSetupDialog::kCancelled;
}

}  // namespace corvantile
