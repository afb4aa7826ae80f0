#include "platform/widgets/Editor.h"

#include <QWidget>

#include "platform/ui/Application.h"

namespace widgets {

Editor::~Editor() {
  QObject::disconnect(m_c1);
  QObject::disconnect(m_c2);
}

void Editor::setEditValue(const QVariant& v) {
  const bool was = m_loading;
  m_loading = true;
  applyEditValue(v);
  m_loading = was;
  m_modified = false;
}

void Editor::userChanged() {
  if (m_loading) return;
  m_modified = true;
  if (isBound() && m_source->isActive()) {
    // The record may be made now (an empty data set), which reloads every editor: this one
    // keeps what the user is typing.
    m_posting = true;
    try {
      m_source->beginEdit();
    } catch (...) {
      m_posting = false;
      ui::handleException(std::current_exception());
    }
    m_posting = false;
  }
  if (m_immediatePost && isBound()) {
    try {
      postEditValue();
    } catch (...) {
      ui::handleException(std::current_exception());
      reload();
    }
  }
}

void Editor::bindField(BoundSource* source, const QString& fieldName) {
  QObject::disconnect(m_c1);
  QObject::disconnect(m_c2);
  m_source = source;
  m_field = fieldName;
  if (source) {
    QWidget* w = editorWidget();
    // While this editor posts, the record it writes to may be made first (a first value on
    // an empty data set inserts a row), which reloads every editor: this one keeps the value
    // it is posting instead of showing the new, still empty record.
    m_c1 = QObject::connect(source, &BoundSource::recordChanged, w, [this] {
      if (!m_posting) reload();
    });
    m_c2 = QObject::connect(source, &BoundSource::fieldChanged, w, [this](const QString& name) {
      if (!m_posting && name.compare(m_field, Qt::CaseInsensitive) == 0) reload();
    });
  }
  reload();
}

void Editor::reload() {
  if (!isBound()) return;
  if (!m_source->isActive()) {
    setEditValue(QVariant());
    return;
  }
  if (m_useDisplayText) {
    if (BoundField* f = m_source->field(m_field)) {
      setEditValue(f->displayText());
      return;
    }
  }
  setEditValue(m_source->value(m_field));
}

bool Editor::postEditValue() {
  // A value that cannot be taken stays being edited, bound or not (a dialog's Enter posts an
  // unbound editor too).
  if (m_modified) checkEditValue();
  if (!m_modified || !isBound() || !m_source->isActive()) {
    m_modified = false;
    return false;
  }
  m_posting = true;
  try {
    m_source->setValue(m_field, editValue());
  } catch (...) {
    m_posting = false;
    throw;
  }
  m_posting = false;
  m_modified = false;
  return true;
}

Editor* Editor::of(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (auto* e = dynamic_cast<Editor*>(w)) return e;
    if (w->isWindow()) break;
  }
  return nullptr;
}

}  // namespace widgets
