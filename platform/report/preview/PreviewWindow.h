#pragma once
// The print preview: one page at a time, zoomed to the page width, the whole page or a
// percentage, paged through with the tool bar or PgUp, PgDn, Home and End; printing through
// the system's print dialog and saving as PDF. It paints pages with the report layer's one
// paint path, into a picture at the zoom's resolution.
#include <QImage>
#include <QWidget>

#include <memory>

#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"
#include "platform/ui/Form.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace report {

class PreviewPage;

class PreviewWindow : public ui::Dialog {
  Q_OBJECT
 public:
  PreviewWindow(std::shared_ptr<const PreparedReport> report, const PreviewOptions& options,
                const QString& title, QWidget* owner = nullptr);
  ~PreviewWindow() override;

  const PreparedReport& report() const { return *m_report; }
  int pageCount() const { return m_report->pageCount(); }
  int currentPage() const { return m_page; }  // from 0
  void setCurrentPage(int n);
  void firstPage() { setCurrentPage(0); }
  void priorPage() { setCurrentPage(m_page - 1); }
  void nextPage() { setCurrentPage(m_page + 1); }
  void lastPage() { setCurrentPage(pageCount() - 1); }

  ZoomMode zoomMode() const { return m_zoomMode; }
  void setZoomMode(ZoomMode mode);
  // The zoom in force (1.0: the paper at its size on a 96 DPI screen).
  double zoom() const { return m_zoom; }
  void setZoom(double zoom);  // ZoomMode::Percent

  // The system's print dialog, then the printing; a failure is shown in a message box.
  bool print();
  // A save dialog for a PDF file, then the file; a failure is shown in a message box.
  bool savePdf();

  // The current page as shown.
  QImage pageImage() const;

  QAction* printAction() const { return m_acPrint; }
  QAction* savePdfAction() const { return m_acPdf; }
  QAction* nextAction() const { return m_acNext; }
  QAction* priorAction() const { return m_acPrior; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void updateZoom();
  void updatePage();
  void updateActions();

  std::shared_ptr<const PreparedReport> m_report;
  QString m_title;
  int m_page = 0;
  ZoomMode m_zoomMode = ZoomMode::Percent;
  double m_percent = 1.0;
  double m_zoom = 1.0;

  QToolBar* m_bar = nullptr;
  QScrollArea* m_scroll = nullptr;
  PreviewPage* m_view = nullptr;
  QSpinBox* m_pageBox = nullptr;
  QLabel* m_pageOf = nullptr;
  QComboBox* m_zoomBox = nullptr;
  QAction *m_acPrint = nullptr, *m_acPdf = nullptr, *m_acFirst = nullptr, *m_acPrior = nullptr,
          *m_acNext = nullptr, *m_acLast = nullptr, *m_acClose = nullptr;
};

}  // namespace report
