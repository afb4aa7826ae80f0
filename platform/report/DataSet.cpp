#include "platform/report/DataSet.h"

namespace report {

ListDataSet::ListDataSet(const QStringList& fieldNames, QObject* owner)
    : DataSet(owner), m_fields(fieldNames) {}

void ListDataSet::addRow(const QStringList& values) { m_rows.push_back(values); }

QString ListDataSet::FieldText(const QString& fieldName) const {
  // Past the last row there is no current record to read from, so the result is empty.
  if (Eof()) return QString();
  // Field names match without regard to case; a row shorter than the field list gives an empty
  // text through QStringList::value.
  for (int col = 0; col < m_fields.size(); ++col)
    if (m_fields[col].compare(fieldName, Qt::CaseInsensitive) == 0)
      return m_rows[static_cast<size_t>(m_pos)].value(col);
  return QString();
}

}  // namespace report
