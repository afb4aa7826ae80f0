#include "platform/report/Output.h"

#include <QCoreApplication>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

#include "platform/report/Units.h"

namespace report {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("report", text); }
}  // namespace

std::vector<int> allPages(const PreparedReport& report) {
  std::vector<int> pages;
  for (int n = 0; n < report.pageCount(); ++n) pages.push_back(n);
  return pages;
}

bool paintPages(const PreparedReport& report, QPagedPaintDevice& device,
                const std::vector<int>& pages, QString* error, const StopFlag* stop) {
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
  for (size_t i = 0; i < list.size(); ++i) {
    checkStop(stop);  // the painter ends as the exception leaves
    if (i > 0) {
      device.setPageLayout(report.pages[static_cast<size_t>(list[i])].pageLayout());
      if (!device.newPage()) {
        painter.end();
        if (error) *error = tr("無法開始新的一頁");
        return false;
      }
    }
    report.paintPage(list[i], painter);
  }
  if (!painter.end()) {
    if (error) *error = tr("列印未完成");
    return false;
  }
  return true;
}

bool writePdf(const PreparedReport& report, QIODevice* out, const QString& title, QString* error,
              const StopFlag* stop) {
  QPdfWriter writer(out);
  writer.setResolution(static_cast<int>(kLayoutDpi));
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("Orlim"));
  return paintPages(report, writer, allPages(report), error, stop);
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
