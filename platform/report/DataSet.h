#pragma once
// What the report layer reads of a data set: a walk over its records and the text of a field
// of the record it stands on. The data bands of a report walk their data sets while the report
// is laid out; nothing is read when pages are painted.
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace report {

class DataSet : public QObject {
 public:
  using QObject::QObject;

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual bool Eof() const = 0;
  virtual int RecordCount() const = 0;
  // The text a memo bound to the field shows for the current record; empty for a field the
  // data set does not have.
  virtual QString FieldText(const QString& fieldName) const = 0;

  // Around each walk of a layout pass: a data set that others also move can keep their
  // position here and give it back.
  virtual void BeginWalk() {}
  virtual void EndWalk() {}
};

// Records held as rows of texts, for reports of lists that are not data sets (and tests).
class ListDataSet : public DataSet {
 public:
  explicit ListDataSet(const QStringList& fieldNames, QObject* owner = nullptr);
  void addRow(const QStringList& values);
  int rowCount() const { return static_cast<int>(m_rows.size()); }

  void First() override { m_pos = 0; }
  void Next() override {
    if (m_pos < rowCount()) ++m_pos;
  }
  void Prior() override {
    if (m_pos > 0) --m_pos;
  }
  bool Eof() const override { return m_pos >= rowCount(); }
  int RecordCount() const override { return rowCount(); }
  QString FieldText(const QString& fieldName) const override;

 private:
  QStringList m_fields;
  std::vector<QStringList> m_rows;
  int m_pos = 0;
};

}  // namespace report
