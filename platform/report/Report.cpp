#include "platform/report/Report.h"

#include "platform/report/Layout.h"
#include "platform/report/ReportPage.h"

namespace report {

Report::Report(QObject* owner) : QObject(owner) {}

Report::~Report() = default;

QList<ReportPage*> Report::pages() const {
  QList<ReportPage*> out;
  for (QObject* o : children())
    if (auto* p = dynamic_cast<ReportPage*>(o)) out << p;
  return out;
}

std::shared_ptr<const PreparedReport> Report::prepare() {
  m_prepared = std::make_shared<const PreparedReport>(layoutReport(*this));
  return m_prepared;
}

}  // namespace report
