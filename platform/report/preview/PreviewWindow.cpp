/*
 * Shows a prepared report one page at a time in a modal dialog whose tool bar drives page changes,
 * zoom, printing and PDF saving. Every page or zoom change ends in updatePage, which renders the
 * current page with renderPage at 96 DPI times the zoom into the PreviewPage inside the scroll
 * area. It then syncs the spin box, and updateZoom syncs the combo box, both under signal blockers
 * so their signals do not call back in. Fit modes depend on the viewport size, so they are
 * recomputed on show and on resize.
 */
#include "platform/report/preview/PreviewWindow.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

#include "platform/report/Output.h"
#include "platform/report/preview/Printing.h"
#include "platform/ui/ModalSeam.h"

namespace report {

namespace {
constexpr double kScreenDpi = 96.0;
constexpr int kPaperMargin = 10;  // pixels of grey around the paper

// Each entry maps a combo box row to a zoom; percent is read only for ZoomMode::Percent, so the
// fit entries carry 0.
struct ZoomChoice {
  const char* caption;
  ZoomMode mode;
  double percent;
};
const ZoomChoice kZoomChoices[] = {
    {"符合頁寬", ZoomMode::PageWidth, 0},  {"整頁", ZoomMode::WholePage, 0},
    {"50%", ZoomMode::Percent, 0.5},     {"75%", ZoomMode::Percent, 0.75},
    {"100%", ZoomMode::Percent, 1.0},    {"150%", ZoomMode::Percent, 1.5},
    {"200%", ZoomMode::Percent, 2.0},
};
}  // namespace

// The paper of the current page, on a grey ground.
class PreviewPage : public QWidget {
 public:
  explicit PreviewPage(QWidget* parent) : QWidget(parent) {}
  void setImage(const QImage& image) {
    m_image = image;
    // The widget is the image plus the grey margin on each side, so the scroll bars follow the
    // zoomed page: an 800×1100 image gives an 820×1120 widget.
    setFixedSize(image.size() + QSize(2 * kPaperMargin, 2 * kPaperMargin));
    update();
  }
  const QImage& image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    // A darker rectangle 3 pixels right and down, painted before the paper, shows as a shadow
    // along the paper's right and bottom edges.
    p.fillRect(QRect(QPoint(kPaperMargin + 3, kPaperMargin + 3), m_image.size()), QColor(64, 64, 64));
    p.drawImage(QPoint(kPaperMargin, kPaperMargin), m_image);
  }

 private:
  QImage m_image;
};

PreviewWindow::PreviewWindow(std::shared_ptr<const PreparedReport> report,
                             const PreviewOptions& options, const QString& title, QWidget* owner)
    : ui::Dialog(owner),
      m_report(report ? std::move(report) : std::make_shared<const PreparedReport>()),
      m_title(title),
      m_zoomMode(options.zoomMode),
      m_percent(options.zoom > 0 ? options.zoom : 1.0) {
  setWindowTitle(title.isEmpty() ? tr("預覽列印") : tr("預覽列印 - %1").arg(title));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  resize(900, 700);
  if (options.maximized) setWindowState(windowState() | Qt::WindowMaximized);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_bar = new QToolBar(this);
  layout->addWidget(m_bar);
  m_scroll = new QScrollArea(this);
  m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_scroll->setBackgroundRole(QPalette::Dark);
  m_view = new PreviewPage(m_scroll);
  m_scroll->setWidget(m_view);
  layout->addWidget(m_scroll, 1);

  m_acPrint = m_bar->addAction(tr("列印"), this, [this] { print(); });
  m_acPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  m_acPdf = m_bar->addAction(tr("存成PDF"), this, [this] { savePdf(); });
  m_bar->addSeparator();
  m_acFirst = m_bar->addAction(tr("第一頁"), this, [this] { firstPage(); });
  m_acPrior = m_bar->addAction(tr("上一頁"), this, [this] { priorPage(); });
  m_pageBox = new QSpinBox(m_bar);
  // With no pages the range is still 1..1, never an empty range.
  m_pageBox->setRange(1, std::max(1, pageCount()));
  m_bar->addWidget(m_pageBox);
  m_pageOf = new QLabel(tr(" / %1 ").arg(pageCount()), m_bar);
  m_bar->addWidget(m_pageOf);
  // The spin box counts from 1; setCurrentPage counts from 0.
  connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
  m_acNext = m_bar->addAction(tr("下一頁"), this, [this] { nextPage(); });
  m_acLast = m_bar->addAction(tr("最後一頁"), this, [this] { lastPage(); });
  m_bar->addSeparator();
  m_zoomBox = new QComboBox(m_bar);
  for (const ZoomChoice& z : kZoomChoices) m_zoomBox->addItem(tr(z.caption));
  m_bar->addWidget(m_zoomBox);
  // activated fires on user choice only, so the index set in updateZoom does not come back here.
  connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
    const ZoomChoice& z = kZoomChoices[i];
    if (z.mode == ZoomMode::Percent) setZoom(z.percent);
    else setZoomMode(z.mode);
  });
  m_bar->addSeparator();
  m_acClose = m_bar->addAction(tr("關閉"), this, [this] { done(ui::mrClose); });

  // This first render also makes the view's image non-null, which setCurrentPage uses to tell a
  // repeat from a first render.
  updateZoom();
  updateActions();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setCurrentPage(int n) {
  // With no pages the range is 0..0, so m_page stays 0.
  n = std::clamp(n, 0, std::max(0, pageCount() - 1));
  // The same page is not rendered twice; a null image means nothing is drawn yet, so page 0 still
  // renders the first time.
  if (n == m_page && !m_view->image().isNull()) return;
  m_page = n;
  updatePage();
  // A new page is shown from its top.
  m_scroll->verticalScrollBar()->setValue(0);
  updateActions();
}

void PreviewWindow::setZoomMode(ZoomMode mode) {
  m_zoomMode = mode;
  updateZoom();
}

void PreviewWindow::setZoom(double zoom) {
  m_zoomMode = ZoomMode::Percent;
  m_percent = std::clamp(zoom, 0.1, 8.0);
  updateZoom();
}

void PreviewWindow::updateZoom() {
  double zoom = m_percent;
  // With no pages, the fit modes fall back to m_percent.
  if (m_zoomMode != ZoomMode::Percent && pageCount() > 0) {
    const QSizeF paper = m_report->pages[static_cast<size_t>(m_page)].paper;
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kPaperMargin, 2 * kPaperMargin);
    // The width a vertical scroll bar takes is kept free, so fitting does not make one appear
    // and squeeze the page again.
    const int barWidth = m_scroll->verticalScrollBar()->sizeHint().width();
    // The paper size is divided by 25.4 (millimetres to inches) and times 96 for screen pixels:
    // 210 mm gives about 793.7 px, and room of 880 less a 17-pixel bar gives 863 / 793.7 ≈ 1.087.
    const double w = std::max(1, room.width() - barWidth) / (paper.width() / 25.4 * kScreenDpi);
    const double h = std::max(1, room.height()) / (paper.height() / 25.4 * kScreenDpi);
    // WholePage takes the smaller ratio so both height and width fit.
    zoom = m_zoomMode == ZoomMode::PageWidth ? w : std::min(w, h);
  }
  m_zoom = std::clamp(zoom, 0.1, 8.0);
  {
    const QSignalBlocker block(m_zoomBox);
    for (int i = 0; i < static_cast<int>(std::size(kZoomChoices)); ++i) {
      const ZoomChoice& z = kZoomChoices[i];
      // A percent not in the list (setZoom(1.2)) matches no entry, and the combo box keeps its
      // previous selection.
      if (z.mode == m_zoomMode && (z.mode != ZoomMode::Percent || std::abs(z.percent - m_percent) < 1e-9))
        m_zoomBox->setCurrentIndex(i);
    }
  }
  updatePage();
}

void PreviewWindow::updatePage() {
  // Zoom 1.5 renders at 144 DPI.
  m_view->setImage(renderPage(*m_report, m_page, kScreenDpi * m_zoom));
  // The blocker stops setValue from calling setCurrentPage back.
  const QSignalBlocker block(m_pageBox);
  m_pageBox->setValue(m_page + 1);
}

// With no pages every navigation, print and PDF action is disabled.
void PreviewWindow::updateActions() {
  const int n = pageCount();
  m_acFirst->setEnabled(m_page > 0);
  m_acPrior->setEnabled(m_page > 0);
  m_acNext->setEnabled(m_page + 1 < n);
  m_acLast->setEnabled(m_page + 1 < n);
  m_acPrint->setEnabled(n > 0);
  m_acPdf->setEnabled(n > 0);
}

QImage PreviewWindow::pageImage() const { return m_view->image(); }

bool PreviewWindow::print() {
  QString error;
  // An empty error means the user cancelled, so no message is shown.
  if (printWithDialog(*m_report, m_title, &error)) return true;
  if (!error.isEmpty()) ui::messageBox(error, tr("列印"), ui::mbOK, ui::MsgIcon::Error);
  return false;
}

bool PreviewWindow::savePdf() {
  ui::FileDialogOptions o;
  o.title = tr("存成PDF");
  o.filter = tr("PDF檔 (*.pdf)|*.pdf");
  o.defaultExt = QStringLiteral("pdf");
  o.fileName = m_title.isEmpty() ? QString() : m_title + QStringLiteral(".pdf");
  const QString path = ui::saveFileDialog(o);
  // An empty path means the save dialog was cancelled.
  if (path.isEmpty()) return false;
  QString error;
  if (writePdf(*m_report, path, m_title, &error)) return true;
  ui::messageBox(error, tr("存成PDF"), ui::mbOK, ui::MsgIcon::Error);
  return false;
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: priorPage(); return;
    case Qt::Key_Home: firstPage(); return;
    case Qt::Key_End: lastPage(); return;
    // Escape closes with mrClose; other keys go to the base dialog.
    case Qt::Key_Escape: done(ui::mrClose); return;
    default: ui::Dialog::keyPressEvent(event);
  }
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
  ui::Dialog::resizeEvent(event);
  // Only fit modes depend on the viewport size.
  if (m_zoomMode != ZoomMode::Percent) updateZoom();
}

void PreviewWindow::showEvent(QShowEvent* event) {
  ui::Dialog::showEvent(event);
  // The viewport has its real size only once shown, so the fit computed in the constructor is
  // redone here.
  if (m_zoomMode != ZoomMode::Percent) updateZoom();
}

}  // namespace report
