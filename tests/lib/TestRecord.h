/*
 * Gives data-bound editors a single record to read and write in tests. TestRecord owns its
 * TestField objects and keeps every value in one hash keyed by the upper-cased field name, and
 * each field reads its text back through the record when asked. Editor writes go through setValue,
 * which counts them and emits fieldChanged. change() updates a value the same way without counting
 * it, and scroll() swaps in a whole record and emits recordChanged. typeText feeds text to a
 * widget one character at a time.
 */
#pragma once
// A one-record data source for the data-bound editors.
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

#include "platform/widgets/DataLink.h"

class TestField : public widgets::BoundField {
 public:
  TestField(class TestRecord* rec, QString name, QString label, int width, int size,
            widgets::FieldKind kind, int precision = 0)
      : m_rec(rec), m_name(std::move(name)), m_label(std::move(label)), m_width(width), m_size(size),
        m_kind(kind), m_precision(precision) {}
  QString fieldName() const override { return m_name; }
  QString displayLabel() const override { return m_label; }
  int displayWidth() const override { return m_width; }
  int size() const override { return m_size; }
  widgets::FieldKind kind() const override { return m_kind; }
  int precision() const override { return m_precision; }
  QString displayText() const override;
  QString asString() const override { return displayText(); }
  QString displayFormat() const override { return m_format; }
  void setDisplayFormat(const QString& f) override { m_format = f; }
  QAbstractItemModel* lookupModel() const override { return m_lookup; }
  // The lookup always shows column 1 of the lookup model.
  QList<int> lookupListColumns() const override { return {1}; }

  // Public so a test can attach a lookup model; it stays null otherwise.
  QAbstractItemModel* m_lookup = nullptr;

 private:
  class TestRecord* m_rec;
  QString m_name, m_label;
  int m_width, m_size;
  widgets::FieldKind m_kind;
  int m_precision;
  QString m_format;
};

class TestRecord : public widgets::BoundSource {
 public:
  TestField* add(const QString& name, const QString& label, int width, int size,
                 widgets::FieldKind kind = widgets::FieldKind::String, int precision = 0) {
    // The record owns each field, and the returned pointer lives as long as the record. Names are
    // not checked for duplicates.
    m_fields.push_back(std::make_unique<TestField>(this, name, label, width, size, kind, precision));
    return m_fields.back().get();
  }
  // Matches ignoring case and returns the first field added under that name, or nullptr when none
  // matches.
  widgets::BoundField* field(const QString& name) const override {
    for (const auto& f : m_fields)
      if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
  }
  bool isActive() const override { return m_active; }
  // A name never stored yields an invalid QVariant.
  QVariant value(const QString& name) const override { return m_values.value(name.toUpper()); }
  void setValue(const QString& name, const QVariant& v) override {
    // Counts only editor writes, so a test can tell them apart from change() and scroll(), which
    // leave the count alone.
    ++writes;
    m_values[name.toUpper()] = v;
    emit fieldChanged(name);
  }
  // Changes a value as the data set would (another editor, a calculation).
  void change(const QString& name, const QVariant& v) {
    m_values[name.toUpper()] = v;
    emit fieldChanged(name);
  }
  // Clearing first makes any field missing from the new record read as invalid.
  void scroll(const QHash<QString, QVariant>& record) {
    m_values.clear();
    for (auto it = record.begin(); it != record.end(); ++it) m_values[it.key().toUpper()] = it.value();
    emit recordChanged();
  }
  bool m_active = true;
  int writes = 0;

 private:
  std::vector<std::unique_ptr<TestField>> m_fields;
  QHash<QString, QVariant> m_values;
};

inline QString TestField::displayText() const {
  const QVariant v = m_rec->value(m_name);
  // A QDate shows as yyyy/MM/dd; any other value uses QVariant::toString.
  if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
  return v.toString();
}

#include <QTest>

// Types text into a widget, also characters outside ASCII.
inline void typeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    // Printable ASCII goes through keyClick. Any other character, including control characters
    // such as a newline, arrives as a Key_unknown event that carries the character as its text.
    if (c.unicode() < 0x80 && c.isPrint())
      QTest::keyClick(w, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}
