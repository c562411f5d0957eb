#include "windows/PagePreview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <array>
#include <cmath>

#include "core/pages/PageComposer.h"
#include "windows/PageDialogs.h"
#include "windows/PagePrinting.h"
#include "windows/Ui.h"

namespace corvantile {

// The current page at the window's zoom, on a grey desk with the page's shadow and margins.
class PageView : public QWidget {
 public:
  PageView(PageComposer& composer, TfmWinPreview& window) : composer_(composer), window_(window) {
    setObjectName("Document");
    setFocusPolicy(Qt::StrongFocus);
  }

  static constexpr int kGutter = 16;
  // A page side is shown no larger than fits a widget with the gutters around it; a fixed size
  // of QWIDGETSIZE_MAX itself would mean no fixed size to Qt.
  static constexpr int kMaxSidePixels = QWIDGETSIZE_MAX - 1 - 2 * kGutter;
  static double PixelsPerMm(int zoom) { return 96.0 / kMmPerInch * zoom / 100.0; }

  // Whole pixels of a page side at the zoom: a side of no extent (zero or negative) shows as
  // none, one too long for a widget as the longest a widget can show.
  static int SidePixels(double mm, double pixelsPerMm) {
    const double pixels = mm * pixelsPerMm;
    if (!(pixels > 0)) return 0;
    return pixels >= kMaxSidePixels ? kMaxSidePixels : static_cast<int>(pixels);
  }

  QSize pageSize() const {
    const PageDocument& doc = composer_.Document();
    double s = PixelsPerMm(window_.zoom());
    return QSize(SidePixels(doc.pageWidthMm(doc.currentPage()), s),
                 SidePixels(doc.pageHeightMm(doc.currentPage()), s));
  }
  void updateSize() {
    setFixedSize(pageSize() + QSize(2 * kGutter, 2 * kGutter));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark).lighter(130));
    const PageDocument& doc = composer_.Document();
    const double s = PixelsPerMm(window_.zoom());
    QRect page(QPoint(kGutter, kGutter), pageSize());
    painter.fillRect(page.translated(4, 4), palette().color(QPalette::Shadow));
    painter.fillRect(page, Qt::white);
    painter.save();
    painter.translate(page.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), page.size()));
    PaintPage(painter, doc, doc.currentPage(), s);
    // Margins in the button-shadow colour; the document's margins follow the printer's.
    const Margins& m = doc.margins();
    QPen dotted(palette().color(QPalette::Button).darker(160), 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.drawRect(QRectF(m.left * kMmPerInch * s, m.top * kMmPerInch * s,
                            page.width() - (m.left + m.right) * kMmPerInch * s,
                            page.height() - (m.top + m.bottom) * kMmPerInch * s));
    // What the chosen printer cannot print, in red.
    QMarginsF p = PrinterMargins();
    if (!p.isNull()) {
      painter.setPen(QPen(Qt::red, 1, Qt::DotLine));
      painter.drawRect(QRectF(p.left() * s, p.top() * s, page.width() - (p.left() + p.right()) * s,
                              page.height() - (p.top() + p.bottom()) * s));
    }
    painter.restore();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) window_.ZoomStep(true);
    if (event->button() == Qt::RightButton) window_.ZoomStep(false);
  }

 private:
  // Millimetres; looked up again only when another printer is chosen.
  QMarginsF PrinterMargins() {
    const std::string& name = composer_.Printer().printerName;
    if (name != marginsPrinter_) {
      marginsPrinter_ = name;
      margins_ = QMarginsF();
      if (!name.empty()) {
        QPrinter printer(QPrinterInfo::printerInfo(QString::fromStdString(name)));
        if (printer.isValid()) {
          QPageLayout layout = printer.pageLayout();
          layout.setUnits(QPageLayout::Millimeter);
          margins_ = layout.minimumMargins();
        }
      }
    }
    return margins_;
  }

  PageComposer& composer_;
  TfmWinPreview& window_;
  std::string marginsPrinter_;
  QMarginsF margins_;
};

namespace {

QSettings ToolBarSettings() {
  return QSettings("Morvexant", "Quendrik");
}

constexpr std::array<int, 15> kZoomSteps = {7,   10,  14,  20,  30,  45,  60, 80,
                                            120, 170, 250, 350, 500, 650, 800};
constexpr std::array<int, 8> kScaleEntries = {50, 75, 100, 150, 200, 300, 400, 600};
constexpr const char* kFilter = "EZ 2/4 Quendrik Document (*.mxd)";

void Failure(const QString& text) {
  ui::ShowMessage({.caption = "Quendrik", .text = text, .icon = QMessageBox::Critical});
}

}  // namespace

TfmWinPreview::TfmWinPreview(PageComposer& composer, std::function<void()> about)
    : composer_(composer), about_(std::move(about)) {
  setObjectName("fmWinPreview");
  setWindowTitle("Quendrik - Предварительный просмотр");
  resize(699, 482);

  toolBar_ = new QToolBar("Панель инструментов", this);
  toolBar_->setObjectName("WinPreviewToolBar");
  toolBar_->setIconSize(QSize(24, 24));
  toolBar_->toggleViewAction()->setEnabled(false);
  addToolBar(Qt::TopToolBarArea, toolBar_);
  auto add = [&](const char* name, const char* caption, const char* icon, auto slot,
                 const char* hint = nullptr) {
    QAction* action = toolBar_->addAction(QIcon(QString(":/corvantile/images/") + icon), caption);
    action->setObjectName(name);
    action->setToolTip(hint != nullptr ? hint : caption);
    connect(action, &QAction::triggered, this, slot);
    toolBar_->widgetForAction(action)->setObjectName(name);
    return action;
  };
  // A failure must not leave through the event loop, which would end the host.
  add("dxPrintDocument", "Печать документа", "print.png", [this] {
    try {
      DocPrint();
    } catch (const std::exception& e) {
      Failure("Ошибка печати документа : " + QString::fromUtf8(e.what()));
    }
  });
  add("dxPageParameters", "Параметры печати", "setup.png", [this] { PageParameters(); });
  toolBar_->addSeparator();
  add("dxLoadDocument", "Открыть документ", "open.png", [this] { LoadDocument(); });
  add("dxSaveDocument", "Сохранить документ", "save.png", [this] { SaveDocument(); });
  toolBar_->addSeparator();
  add("dxFirstPage", "Первая страница", "first.png", [this] { GoToPage(1); });
  add("dxPreviousPage", "Предъидущая страница", "previous.png",
      [this] { GoToPage(composer_.Document().currentPage() - 1); });
  add("dxNextPage", "Следующая страница", "next.png",
      [this] { GoToPage(composer_.Document().currentPage() + 1); });
  add("dxLastPage", "Последняя страница", "last.png",
      [this] { GoToPage(composer_.Document().pageCount()); });
  toolBar_->addSeparator();
  add("dxPageWidth", "По ширине страницы", "fitwidth.png", [this] { FitToView(true, false); });
  add("dxPageHeight", "По высоте страницы", "fitheight.png", [this] { FitToView(false, true); });
  add("dxPageWidthHeight", "По странице", "fitpage.png", [this] { FitToView(true, true); });
  scale_ = new QComboBox(toolBar_);
  scale_->setObjectName("dxPageScale");
  scale_->setToolTip("Масштаб");
  scale_->setEditable(true);
  scale_->setFixedWidth(78);
  for (int percent : kScaleEntries)
    scale_->addItem(QString("%1 %").arg(percent));
  scale_->setCurrentIndex(1);  // "75 %", while the view starts at 50
  toolBar_->addWidget(scale_);
  connect(scale_, &QComboBox::activated, this, [this](int index) {
    setZoom(index >= 0 && index < static_cast<int>(kScaleEntries.size())
                ? kScaleEntries[static_cast<size_t>(index)]
                : 100);
  });
  toolBar_->addSeparator();
  add(
      "dxGotoPage", "Перейти к странице ...", "goto.png", [this] { GotoPageDialog(); },
      "Перейти к странице ");
  add("dxDeletePage", "Удалить страницу", "delete.png", [this] { DeletePage(); });
  add("dxAbout", "О программе", "about.png", [this] {
    if (about_) about_();
  });
  toolBar_->addSeparator();
  add("dxExit", "Выход", "exit.png", [this] { close(); });

  view_ = new PageView(composer_, *this);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(view_);
  scroll_->setAlignment(Qt::AlignCenter);
  setCentralWidget(scroll_);

  auto* status = new QStatusBar(this);
  status->setObjectName("WinPreviewStatusBar");
  status->setSizeGripEnabled(false);
  const int widths[4] = {150, 200, 150, 50};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(status);
    panels_[i]->setObjectName(QString("Panel%1").arg(i + 1));
    panels_[i]->setMinimumWidth(widths[i]);
    status->addWidget(panels_[i]);
  }
  setStatusBar(status);

  composer_.Document().onRefresh = [this] {
    view_->updateSize();
    RefreshStatus();
  };
  QByteArray state = ToolBarSettings().value(kToolBarKey).toByteArray();
  if (!state.isEmpty()) restoreState(state);
  view_->updateSize();
  RefreshStatus();
}

TfmWinPreview::~TfmWinPreview() {
  composer_.Document().onRefresh = nullptr;
  // Only a window a person has seen has a layout worth keeping.
  if (shown_) ToolBarSettings().setValue(kToolBarKey, saveState());
}

void TfmWinPreview::ShowNonModal() {
  shown_ = true;
  RefreshStatus();
  show();
  raise();
  activateWindow();
  view_->setFocus();
}

void TfmWinPreview::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) RefreshStatus();
  QMainWindow::changeEvent(event);
}

void TfmWinPreview::closeEvent(QCloseEvent* event) {
  ToolBarSettings().setValue(kToolBarKey, saveState());
  hide();  // the window and its document stay for the next preview
  event->ignore();
}

void TfmWinPreview::RefreshStatus() {
  const PageDocument& doc = composer_.Document();
  const int current = doc.currentPage(), count = doc.pageCount();
  auto enable = [&](const char* name, bool on) {
    if (auto* action = findChild<QAction*>(name)) action->setEnabled(on);
  };
  enable("dxFirstPage", current != 1);
  enable("dxPreviousPage", current != 1);
  enable("dxNextPage", current != count);
  enable("dxLastPage", current != count);
  enable("dxGotoPage", count > 1);
  panels_[0]->setText(QString("Страница : %1 из %2").arg(current).arg(count));
  panels_[1]->setText(QString("Размер бумаги : %1 x %2")
                          .arg(RoundMm(doc.pageWidthMm(current)))
                          .arg(RoundMm(doc.pageHeightMm(current))));
  panels_[2]->setText(doc.orientation() == Orientation::Landscape ? "Ориентация : Ландшафт"
                                                                  : "Ориентация : Портрет");
  panels_[3]->setText(QString("Масштаб : %1 %").arg(zoom_));
}

void TfmWinPreview::setZoom(int percent) {
  zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
  view_->updateSize();
  RefreshStatus();
}

void TfmWinPreview::ZoomStep(bool in) {
  if (in) {
    for (int step : kZoomSteps)
      if (step > zoom_) return setZoom(step);
  } else {
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
      if (*it < zoom_) return setZoom(*it);
  }
}

void TfmWinPreview::FitToView(bool width, bool height) {
  const PageDocument& doc = composer_.Document();
  QSize room = scroll_->viewport()->size() - QSize(2 * PageView::kGutter, 2 * PageView::kGutter);
  // The zoom at which a side fills the room, held to the zoom limits before it becomes an int:
  // a side of no extent fits at any zoom, so it takes the greatest; no room takes the least.
  auto fitting = [](int roomPixels, double mm) {
    if (roomPixels <= 0) return double{kMinZoom};
    if (!(mm > 0)) return double{kMaxZoom};
    double percent = roomPixels / (mm * PageView::PixelsPerMm(100)) * 100;
    return std::clamp(std::floor(percent), double{kMinZoom}, double{kMaxZoom});
  };
  double byWidth = fitting(room.width(), doc.pageWidthMm(doc.currentPage()));
  double byHeight = fitting(room.height(), doc.pageHeightMm(doc.currentPage()));
  double fit = width && height ? std::min(byWidth, byHeight) : width ? byWidth : byHeight;
  setZoom(static_cast<int>(fit));
}

void TfmWinPreview::GoToPage(int number) {
  composer_.Document().setCurrentPage(number);
  view_->updateSize();
  RefreshStatus();
}

void TfmWinPreview::LoadDocument() {
  QFileDialog dialog(this, "Загрузить документ");
  dialog.setObjectName("OpenDocumentDialog");
  dialog.setNameFilter(kFilter);
  dialog.setDefaultSuffix("mxd");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ui::RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  try {
    composer_.LoadDocument(dialog.selectedFiles().first().toStdString());
  } catch (const std::exception& e) {
    Failure("Ошибка загрузки документа : " + QString::fromUtf8(e.what()));
  }
  view_->updateSize();
  RefreshStatus();
}

void TfmWinPreview::SaveDocument() {
  QFileDialog dialog(this, "Сохранение документа");
  dialog.setObjectName("SaveDocumentDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(kFilter);
  dialog.setDefaultSuffix("mxd");
  dialog.selectFile("ez_doc.mxd");
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ui::RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  try {
    composer_.SaveDocument(dialog.selectedFiles().first().toStdString());
  } catch (const std::exception& e) {
    Failure("Ошибка сохранения документа : " + QString::fromUtf8(e.what()));
  }
}

void TfmWinPreview::DeletePage() {
  auto answer = ui::ShowMessage({.caption = "Quendrik",
                                 .text = "Удалить текущую страницу ?",
                                 .icon = QMessageBox::Question,
                                 .buttons = QMessageBox::Yes | QMessageBox::No,
                                 .defaultButton = QMessageBox::No});
  if (answer == QMessageBox::Yes) composer_.DeleteCurrentPage();
  view_->updateSize();
  RefreshStatus();
}

void TfmWinPreview::GotoPageDialog() {
  const PageDocument& doc = composer_.Document();
  TfmWinGotoPage dialog(1, doc.pageCount(), doc.currentPage(), this);
  if (ui::RunModal(dialog) == QDialog::Accepted) {
    int page = dialog.value();
    if (page > doc.pageCount() || page < 1) page = doc.pageCount();
    composer_.Document().setCurrentPage(page);
  }
  view_->updateSize();
  RefreshStatus();
}

void TfmWinPreview::PageParameters() {
  {
    TfmWinPageParameters dialog(composer_, this);
    ui::RunModal(dialog);
  }
  view_->updateSize();
  RefreshStatus();
}

void TfmWinPreview::DocPrint() {
  PageDocument& doc = composer_.Document();
  QPrinter chosen(QPrinter::HighResolution);
  if (!composer_.Printer().printerName.empty())
    chosen.setPrinterName(QString::fromStdString(composer_.Printer().printerName));
  QPrintDialog dialog(&chosen, this);
  dialog.setObjectName("PrintDialog");
  dialog.setMinMax(1, doc.pageCount());
  dialog.setFromTo(1, doc.pageCount());
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (ui::RunModal(dialog) != QDialog::Accepted) return;

  PrintRequest request;
  request.printerName = chosen.printerName();
  if (chosen.printRange() == QPrinter::PageRange) {
    request.fromPage = chosen.fromPage();
    request.toPage = chosen.toPage();
  }
  TfmProgressWindow progress(this);
  progress.setText("Печать документа ...");
  progress.show();
  QApplication::processEvents();
  const UpdateBracket bracket(doc);
  PrintDocument(doc, request, [&](int printed, int total) {
    progress.setProgress(static_cast<int>(std::lround(100.0 * printed / total)));
    QApplication::processEvents();  // both windows repaint between pages
  });
}

}  // namespace corvantile
