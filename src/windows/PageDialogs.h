// The small modal dialogs of the page preview window: page parameters (printer, paper,
// orientation, each taking effect at once), go-to-page, and the print progress window.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QSpinBox;
class QToolButton;

namespace corvantile {

class PageComposer;

class TfmWinPageParameters : public QDialog {
  Q_OBJECT

 public:
  explicit TfmWinPageParameters(PageComposer& composer, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateCustomControls();

  PageComposer& composer_;
  QComboBox* printers_;
  QComboBox* papers_;
  QLabel* widthLabel_;
  QSpinBox* width_;
  QLabel* heightLabel_;
  QSpinBox* height_;
  QToolButton* setCustom_;
};

class TfmWinGotoPage : public QDialog {
  Q_OBJECT

 public:
  TfmWinGotoPage(int minimum, int maximum, int value, QWidget* parent = nullptr);
  int value() const;

 private:
  QSpinBox* page_;
};

class TfmProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TfmProgressWindow(QWidget* parent = nullptr);
  void setText(const QString& text);
  void setProgress(int percent);
  int progress() const;

 private:
  QLabel* status_;
  QProgressBar* bar_;
};

}  // namespace corvantile
