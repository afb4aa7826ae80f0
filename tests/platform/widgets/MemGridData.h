/*
 * An in-memory data set for grid tests: it holds the fields and rows that the grid reads through
 * the GridField and GridDataSet interfaces. MemField keeps its settings in public members that
 * tests set directly and the overrides return. MemGridData owns the fields and rows, and tracks a
 * current index and a state. open and close switch between Inactive and Browse; edit, insert and
 * append enter Edit or Insert, and post or cancel return to Browse. Tests can read the moves,
 * posts and reads counters and can set failMoves to make moving throw.
 */
#pragma once
// A data set in memory for the grid tests: fields with the settings that shape columns,
// rows of values, a current record, editing with a buffer, and bookmarks by row identity.
#include <QList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/text/DateTime.h"
#include "platform/text/FormatFloat.h"
#include "platform/widgets/GridData.h"

class MemField : public widgets::GridField {
 public:
  MemField(QString name, QString label, int width, widgets::FieldKind kind)
      : name(std::move(name)), label(std::move(label)), width(width), fkind(kind) {}
  QString fieldName() const override { return name; }
  // An empty label falls back to the field name.
  QString displayLabel() const override { return label.isEmpty() ? name : label; }
  int displayWidth() const override { return width; }
  int size() const override { return fsize; }
  int precision() const override { return fprecision; }
  widgets::FieldKind kind() const override { return fkind; }
  QString displayFormat() const override { return format; }
  void setDisplayFormat(const QString& f) override { format = f; }
  bool readOnly() const override { return isReadOnly; }
  bool visible() const override { return isVisible; }
  bool calculated() const override { return isCalculated; }
  unsigned providerFlags() const override { return flags; }
  bool isDataSetField() const override { return nested; }

  QString name, label;
  int width;
  widgets::FieldKind fkind;
  int fsize = 20, fprecision = 0;
  QString format;
  bool isReadOnly = false, isVisible = true, isCalculated = false, nested = false;
  unsigned flags = widgets::gpfInUpdate | widgets::gpfInWhere;
};

class MemGridData : public widgets::GridDataSet {
 public:
  // The returned pointer stays valid while the data set lives, because m_fields holds each field
  // through a unique_ptr.
  MemField* add(const QString& name, const QString& label, int width,
                widgets::FieldKind kind = widgets::FieldKind::String) {
    m_fields.push_back(std::make_unique<MemField>(name, label, width, kind));
    return m_fields.back().get();
  }
  QList<widgets::GridField*> fields() const override {
    QList<widgets::GridField*> out;
    for (const auto& f : m_fields) out.append(f.get());
    return out;
  }
  // Fields are matched by pointer identity, so a field this set does not own gives -1.
  int fieldIndex(const widgets::GridField* f) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
      if (m_fields[i].get() == f) return int(i);
    return -1;
  }
  State state() const override { return m_state; }
  bool readOnly() const override { return m_readOnly; }

  void open() {
    m_state = State::Browse;
    // An empty set has no current record (-1); otherwise the first row becomes current.
    m_cur = m_rows.empty() ? -1 : 0;
    emit activeChanged();
  }
  void close() {
    m_state = State::Inactive;
    m_cur = -1;
    emit activeChanged();
  }
  // Adds a row (while closed, or open: then the grid hears of it).
  void addRow(const QVariantList& values) {
    Row r;
    r.id = ++m_nextId;
    r.values = values;
    while (r.values.size() < int(m_fields.size())) r.values.append(QVariant());
    m_rows.push_back(r);
    if (m_state != State::Inactive) {
      // The first row added while the set is open becomes the current record.
      if (m_cur < 0) m_cur = 0;
      emit dataSetChanged();
    }
  }
  bool locate(const QString& field, const QVariant& value) {
    // The first row whose value compares equal is reached through moveTo, so any pending edit is
    // posted and failMoves can make this throw.
    const int fi = fieldIndex(findField(field));
    for (int i = 0; i < int(m_rows.size()); ++i)
      if (m_rows[size_t(i)].values[fi] == value) {
        moveTo(i);
        return true;
      }
    return false;
  }

  // A closed set reports no records even though it keeps its rows.
  int recordCount() const override { return m_state == State::Inactive ? 0 : int(m_rows.size()); }
  int currentIndex() const override { return m_cur; }
  void moveTo(int index) override {
    if (index < 0 || index >= int(m_rows.size())) throw std::out_of_range("no such record");
    // The range is checked before this early return, so a bad index throws even when nothing would
    // move; moving to the same index neither posts nor counts.
    if (index == m_cur) return;
    if (failMoves) throw std::runtime_error("moving refused");
    post();
    m_cur = index;
    ++moves;
    emit currentChanged();
  }
  QVariant recordValue(int index, widgets::GridField* f) const override {
    // Every read is counted, including those made by recordDisplayText; the counter is mutable so
    // this const method can update it.
    ++reads;
    // QVariantList::value gives an invalid QVariant when the index is out of range.
    return m_rows.at(size_t(index)).values.value(fieldIndex(f));
  }
  QString recordDisplayText(int index, widgets::GridField* f) const override {
    const QVariant v = recordValue(index, f);
    if (!v.isValid()) return QString();
    if (f->isDateTime())
      return FormatDateTime(f->displayFormat().isEmpty() ? QStringLiteral("yyyy/mm/dd") : f->displayFormat(), v.toDouble());
    if (f->isNumeric() && !f->displayFormat().isEmpty()) return FormatFloat(f->displayFormat(), v.toDouble());
    return v.toString();
  }

  void edit() override {
    // With no current record, edit appends a row instead.
    if (m_cur < 0) return append();
    if (m_state != State::Browse) return;
    // The saved copy lets cancel restore the row.
    m_saved = m_rows[size_t(m_cur)].values;
    m_state = State::Edit;
    emit stateChanged();
  }
  void insert() override { begin(m_cur < 0 ? 0 : m_cur); }
  void append() override { begin(int(m_rows.size())); }
  void post() override {
    // Outside Edit and Insert this does nothing, so posts counts only real posts.
    if (m_state != State::Edit && m_state != State::Insert) return;
    m_state = State::Browse;
    ++posts;
    emit stateChanged();
  }
  void cancel() override {
    if (m_state == State::Insert) {
      m_rows.erase(m_rows.begin() + m_cur);
      // The removed row's position falls back to the last remaining row: 4 rows with the new one
      // at index 3 leave 3 rows, and the current index becomes min(3, 2) = 2; no rows gives -1.
      m_cur = qMin(m_cur, int(m_rows.size()) - 1);
      m_state = State::Browse;
      emit dataSetChanged();
      emit currentChanged();
      return;
    }
    if (m_state == State::Edit) {
      m_rows[size_t(m_cur)].values = m_saved;
      m_state = State::Browse;
      emit recordChanged(m_cur);
      emit stateChanged();
    }
  }
  void remove() override {
    if (m_cur < 0) return;
    // Removing does not post, and it ends in Browse from any state.
    m_rows.erase(m_rows.begin() + m_cur);
    m_cur = qMin(m_cur, int(m_rows.size()) - 1);
    m_state = State::Browse;
    emit dataSetChanged();
    emit currentChanged();
  }
  void setFieldValue(widgets::GridField* f, const QVariant& v) override {
    if (m_state != State::Edit && m_state != State::Insert) throw std::runtime_error("not in edit mode");
    if (f->readOnly() || f->calculated()) throw std::runtime_error("read-only field");
    m_rows[size_t(m_cur)].values[fieldIndex(f)] = v;
    emit recordChanged(m_cur);
  }
  QByteArray bookmark() const override {
    // A bookmark is the row id as decimal text; it is empty when there is no current record.
    return m_cur < 0 ? QByteArray() : QByteArray::number(m_rows[size_t(m_cur)].id);
  }
  void gotoBookmark(const QByteArray& b) override {
    // Ids start at 1, so text that toLongLong cannot read gives 0, matches no row and ends in the
    // throw.
    const qint64 id = b.toLongLong();
    for (int i = 0; i < int(m_rows.size()); ++i)
      if (m_rows[size_t(i)].id == id) return moveTo(i);
    throw std::runtime_error("Record not found");
  }

  bool m_readOnly = false;
  bool failMoves = false;
  int moves = 0, posts = 0;
  mutable int reads = 0;

 private:
  struct Row {
    qint64 id = 0;
    QVariantList values;
  };
  void begin(int at) {
    // A pending edit is posted before the empty row is inserted at the given position.
    post();
    Row r;
    r.id = ++m_nextId;
    for (size_t i = 0; i < m_fields.size(); ++i) r.values.append(QVariant());
    m_rows.insert(m_rows.begin() + at, r);
    m_cur = at;
    m_state = State::Insert;
    emit dataSetChanged();
    emit currentChanged();
    emit stateChanged();
  }
  std::vector<std::unique_ptr<MemField>> m_fields;
  std::vector<Row> m_rows;
  int m_cur = -1;
  State m_state = State::Inactive;
  QVariantList m_saved;
  // addRow and begin share this counter, so ids are never reused after a row is removed.
  qint64 m_nextId = 0;
};
