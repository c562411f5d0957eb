// The label preview window: the label at one pixel per dot with zoom, its size in the status
// bar, and buttons to print it on the thermal printer, change the printer settings, save it as
// a metafile and close. The printer side is handed in as actions, so the window needs nothing
// of the thermal layer.
#pragma once

#include <QDialog>
#include <functional>

#include "core/graphics/Picture.h"

class QLabel;
class QMainWindow;
class QScrollArea;
class QStatusBar;
class QToolBar;

namespace corvantile {

struct PreviewActions {
  std::function<void()> setup;  // the printer setup dialog
  std::function<void()> print;  // the print button's whole action
};

class TfmPreviewLabel : public QDialog {
  Q_OBJECT

 public:
  TfmPreviewLabel(const Picture& picture, PreviewActions actions, QWidget* parent = nullptr);
  ~TfmPreviewLabel() override;

  int zoom() const { return zoom_; }
  void setZoom(int percent);

  static constexpr const char* kToolBarKey = "ToolBarSettings1";

 private:
  void SaveImage();

  Picture picture_;  // the window's own copy
  PreviewActions actions_;
  QImage image_;
  int zoom_ = 100;
  QMainWindow* frame_;
  QToolBar* toolBar_;
  QScrollArea* scroll_;
  QLabel* view_;
  QStatusBar* status_;
};

}  // namespace corvantile
