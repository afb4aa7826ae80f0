/*
 * A report is the owner of its pages, which are found among its children; prepare lays the report
 * out and keeps the result to share.
 */
#include "platform/report/Report.h"

#include "platform/report/Layout.h"
#include "platform/report/Parts.h"
#include "platform/report/ReportPage.h"

namespace report {

Report::Report(QObject* owner) : QObject(owner) {}

Report::~Report() = default;

QList<ReportPage*> Report::pages() const { return partsOf<ReportPage>(*this); }

std::shared_ptr<const PreparedReport> Report::prepare(const StopFlag* stop) {
  // If layoutReport throws, the assignment never happens and the previous result is kept.
  m_prepared = std::make_shared<const PreparedReport>(layoutReport(*this, stop));
  return m_prepared;
}

}  // namespace report
