#pragma once
// What every editor offers beside its widget: an edit value, a modified flag, whether a
// drop-down list is open, and the binding to a field of a data source.
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "platform/widgets/DataLink.h"

class QWidget;

namespace widgets {

class Editor {
 public:
  virtual ~Editor();

  virtual QWidget* editorWidget() = 0;

  // The value being edited (a null QVariant for an empty editor).
  virtual QVariant editValue() const = 0;
  // Sets the value without marking the editor modified.
  void setEditValue(const QVariant& v);

  // Changed by the user since the value was last set or posted.
  bool isModified() const { return m_modified; }
  void setModified(bool on) { m_modified = on; }

  // A drop-down editor whose list is open (Enter then picks the entry).
  virtual bool isPopupOpen() const { return false; }
  // A memo takes Enter for a new line.
  virtual bool takesEnter() const { return false; }

  // Data binding: the editor shows the field's value of the current record and writes
  // back what the user changed.
  void bindField(BoundSource* source, const QString& fieldName);
  BoundSource* dataSource() const { return m_source; }
  QString dataField() const { return m_field; }
  bool isBound() const { return m_source && !m_field.isEmpty(); }
  // Raises an Exception with the user's message when what is being edited cannot be taken
  // (a date editor's text that is no date); nothing by default.
  virtual void checkEditValue() const {}
  // Writes the edit value to the bound field when modified; clears the modified flag.
  // Returns whether a value was written. A value checkEditValue refuses and exceptions of
  // the data layer go to the caller, and the editor stays modified.
  bool postEditValue();
  // Reads the field's value again (the record changed).
  void reload();

  // The editor that w belongs to: w itself or its nearest ancestor that is an editor.
  static Editor* of(QWidget* w);

 protected:
  virtual void applyEditValue(const QVariant& v) = 0;
  // Subclasses call this when the user changed the value.
  void userChanged();
  // Whether changes post at once (check boxes, lists) rather than on leaving the editor.
  bool m_immediatePost = false;
  // Display-only editors show the field's display text rather than its value.
  bool m_useDisplayText = false;

 public:
  void setUseDisplayText(bool on) { m_useDisplayText = on; }

 protected:
  bool m_loading = false;

 private:
  bool m_modified = false;
  bool m_posting = false;
  QPointer<BoundSource> m_source;
  QString m_field;
  QMetaObject::Connection m_c1, m_c2;
};

}  // namespace widgets
