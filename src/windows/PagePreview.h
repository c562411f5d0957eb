// The page preview window: the page document one page at a time, with printing, page
// parameters, document files, navigation, zoom, go-to-page and page deletion. It is created
// hidden over a page composer, shown without waiting and hidden again when closed.
#pragma once

#include <QMainWindow>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolBar;

namespace corvantile {

class PageComposer;
class PageView;

class TfmWinPreview : public QMainWindow {
  Q_OBJECT

 public:
  TfmWinPreview(PageComposer& composer, std::function<void()> about);
  ~TfmWinPreview() override;

  void ShowNonModal();
  // Print dialog, then printing with the progress window; cancelling prints nothing.
  void DocPrint();

  int zoom() const { return zoom_; }
  void setZoom(int percent);  // held between 10 and 600
  void ZoomStep(bool in);     // the mouse's steps
  void FitToView(bool width, bool height);
  void RefreshStatus();

  static constexpr int kMinZoom = 10;
  static constexpr int kMaxZoom = 600;
  static constexpr const char* kToolBarKey = "ToolBarSettings2";

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void GoToPage(int number);
  void LoadDocument();
  void SaveDocument();
  void DeletePage();
  void GotoPageDialog();
  void PageParameters();

  PageComposer& composer_;
  std::function<void()> about_;
  int zoom_ = 50;
  bool shown_ = false;
  QToolBar* toolBar_;
  QComboBox* scale_;
  QScrollArea* scroll_;
  PageView* view_;
  QLabel* panels_[4];
};

}  // namespace corvantile
