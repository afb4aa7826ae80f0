#include "platform/report/Output.h"

#include <QCoreApplication>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

#include "platform/report/Units.h"

namespace report {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("report", text); }

// The PDF writer of writePdf, which drops a document given up while it is painted. Ending its
// painter would end the writer's engine, and that finishes the document first: it writes out
// the page under way and every glyph of the fonts drawn so far (outlines converted and
// compressed), a second or two for sheets of thousands of different ideographs, for bytes
// nobody reads. Dropped, the painter ends without its engine (QPaintEngine::setActive), the
// writer no longer counts it as painting, and the engine's work (fonts, pages) is freed with
// the writer. Only an optimisation: a document is given up just as well when its painter ends.
class PdfWriter : public QPdfWriter {
 public:
  using QPdfWriter::QPdfWriter;

  // `painter`, painting on this writer, ends without finishing the document.
  void drop(QPainter& painter) {
    if (QPaintEngine* engine = painter.paintEngine()) engine->setActive(false);
    painter.end();
    // QPainter::end counts the painter off only when its engine ends; a writer still counted as
    // painted on would warn as it goes.
    painters = 0;
  }
};

// paintPages; a document given up is dropped when it is painted on `droppable` (the device).
bool paint(const PreparedReport& report, QPagedPaintDevice& device, const std::vector<int>& pages, QString* error,
           const StopFlag* stop, PdfWriter* droppable) {
  std::vector<int> list;
  for (int n : pages)
    if (n >= 0 && n < report.pageCount()) list.push_back(n);
  if (list.empty()) {
    if (error) *error = tr("報表沒有可列印的頁面");
    return false;
  }
  device.setPageLayout(report.pages[static_cast<size_t>(list.front())].pageLayout());
  QPainter painter;
  if (!painter.begin(&device)) {
    if (error) *error = tr("無法開始列印");
    return false;
  }
  try {
    for (size_t i = 0; i < list.size(); ++i) {
      checkStop(stop);
      if (i > 0) {
        device.setPageLayout(report.pages[static_cast<size_t>(list[i])].pageLayout());
        if (!device.newPage()) {
          painter.end();
          if (error) *error = tr("無法開始新的一頁");
          return false;
        }
      }
      report.paintPage(list[i], painter, stop);
    }
  } catch (const Stopped&) {
    if (droppable) droppable->drop(painter);
    throw;  // a painter not dropped ends as the exception leaves
  }
  if (!painter.end()) {
    if (error) *error = tr("列印未完成");
    return false;
  }
  return true;
}

}  // namespace

std::vector<int> allPages(const PreparedReport& report) {
  std::vector<int> pages;
  for (int n = 0; n < report.pageCount(); ++n) pages.push_back(n);
  return pages;
}

bool paintPages(const PreparedReport& report, QPagedPaintDevice& device,
                const std::vector<int>& pages, QString* error, const StopFlag* stop) {
  return paint(report, device, pages, error, stop, nullptr);
}

bool writePdf(const PreparedReport& report, QIODevice* out, const QString& title, QString* error,
              const StopFlag* stop) {
  PdfWriter writer(out);
  writer.setResolution(static_cast<int>(kLayoutDpi));
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("Orlim"));
  return paint(report, writer, allPages(report), error, stop, &writer);
}

bool writePdf(const PreparedReport& report, const QString& fileName, const QString& title,
              QString* error) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = tr("無法寫入檔案 %1").arg(fileName);
    return false;
  }
  const bool ok = writePdf(report, &file, title, error);
  file.close();
  if (!ok) file.remove();  // no half-written document left behind
  return ok;
}

QImage renderPage(const PreparedReport& report, int n, double dpi) {
  if (n < 0 || n >= report.pageCount() || dpi <= 0) return QImage();
  const QSizeF paper = report.pages[static_cast<size_t>(n)].paper;
  const int w = std::max(1, static_cast<int>(std::lround(paper.width() / 25.4 * dpi)));
  const int h = std::max(1, static_cast<int>(std::lround(paper.height() / 25.4 * dpi)));
  QImage image(w, h, QImage::Format_RGB32);
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  image.fill(Qt::white);
  QPainter painter(&image);
  report.paintPage(n, painter);
  return image;
}

}  // namespace report
