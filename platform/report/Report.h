#pragma once
// A report definition built in code: pages with their bands and views, a style sheet and the
// way the preview opens. prepare() lays it out (Layout.h) into a PreparedReport, the data
// that the preview, the printer and the PDF writer paint from.
//
// Objects are owned as a tree: the report owns its pages, a page its bands, a band its views;
// each keeps the order in which its parts were made.
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "platform/report/PreparedReport.h"
#include "platform/report/Stop.h"
#include "platform/report/Style.h"

namespace report {

class ReportPage;

enum class ZoomMode { Percent, PageWidth, WholePage };

struct PreviewOptions {
  bool maximized = false;
  ZoomMode zoomMode = ZoomMode::Percent;
  double zoom = 1.0;  // with ZoomMode::Percent
};

class Report : public QObject {
 public:
  explicit Report(QObject* owner = nullptr);
  ~Report() override;

  StyleSheet& styles() { return m_styles; }
  const StyleSheet& styles() const { return m_styles; }
  QList<ReportPage*> pages() const;

  PreviewOptions& previewOptions() { return m_preview; }
  const PreviewOptions& previewOptions() const { return m_preview; }
  // The name of the document (the PDF's title, the print job's name).
  QString title() const { return m_title; }
  void setTitle(const QString& t) { m_title = t; }

  // Lays the report out now, walking its data sets, and keeps the result. Raises
  // Exception when the report would not end (a data set that never reaches its end), and
  // Stopped once `stop` (when given) is set.
  std::shared_ptr<const PreparedReport> prepare(const StopFlag* stop = nullptr);
  // The result of the last prepare(); null before the first.
  std::shared_ptr<const PreparedReport> prepared() const { return m_prepared; }

 private:
  StyleSheet m_styles;
  PreviewOptions m_preview;
  QString m_title;
  std::shared_ptr<const PreparedReport> m_prepared;
};

}  // namespace report
