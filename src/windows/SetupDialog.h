// The thermal printer setup dialog: printer model, port and print settings of one label object,
// edited in place. "Сохранить" copies the controls into the settings, "Отмена" leaves them.
#pragma once

#include <QDialog>
#include <vector>

#include "core/thermal/ThermalPrinterTypes.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvantile {

class TfmThermalPrinterSetupDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kSaved = 1;
  static constexpr int kCancelled = 2;

  explicit TfmThermalPrinterSetupDialog(TThermalPrinterOptions* options, QWidget* parent = nullptr);

  void UpdateDialogFromOptions();
  void UpdateOptionsFromDialog();
  QPushButton* saveButton() const { return btOk_; }

 protected:
  void showEvent(QShowEvent* event) override;  // FormActivate
  void reject() override;                      // any other way out counts as cancelling

 private:
  void PrinterChoice();
  // The family of the checked button; nullptr before the settings are shown.
  const PrinterFamily* CheckedFamily() const;

  TThermalPrinterOptions* options_;
  QComboBox* cbPort_;
  QSpinBox* darkness_;
  QSpinBox* labelGap_;
  QSpinBox* printSpeed_;
  QSpinBox* forwardPaper_;
  QSpinBox* backupPaper_;
  std::vector<QRadioButton*> familyButtons_;  // one a family, in the order of the families
  QLabel* printerImage_;
  QPushButton* btOk_;
  QPushButton* btCancel_;
};

// Shows the dialog modally on the settings; returns 1 after saving and 2 after cancelling. A
// caption replaces the save button's text.
int ShowSetupDialog(TThermalPrinterOptions& options, const QString& saveCaption = {});

}  // namespace corvantile
