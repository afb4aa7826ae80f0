/*
 * Implements four drop-down editors: a text combo box with three list styles, a combo box of
 * described values, a combo box choosing rows of a list model by key, and a combo box of ticked
 * items held as a bit mask. Each keeps its value in its own member (m_value, m_key or the check
 * states) and restores it when the list is refilled or changes rows. Programmatic changes are
 * wrapped in m_loading or m_syncing; user changes call userChanged() and emit changed(). The text
 * combo box posts through postNow, which turns an exception into a shown error and a reload.
 */
#include "platform/widgets/ComboEditors.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTreeView>
#include <QValidator>

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/widgets/Editors.h"
#include "platform/widgets/LayoutControl.h"

namespace widgets {

namespace {

// Accepts only texts that begin one of the listed values (any case).
class ListValidator : public QValidator {
 public:
  explicit ListValidator(QComboBox* combo) : QValidator(combo), m_combo(combo) {}
  // The first item in list order that equals or begins the input decides. With items "Apple" and
  // "Apricot", "ap" is Intermediate, "APPLE" is accepted and rewritten to "Apple", and "b" is
  // Invalid.
  State validate(QString& input, int&) const override {
    if (input.isEmpty()) return Intermediate;
    for (int i = 0; i < m_combo->count(); ++i) {
      const QString item = m_combo->itemText(i);
      if (item.compare(input, Qt::CaseInsensitive) == 0) {
        input = item;
        return Acceptable;
      }
      if (item.startsWith(input, Qt::CaseInsensitive)) return Intermediate;
    }
    return Invalid;
  }
  // When editing ends on an unfinished text, it becomes the first item it begins, or empty when it
  // begins none.
  void fixup(QString& input) const override {
    for (int i = 0; i < m_combo->count(); ++i)
      if (m_combo->itemText(i).startsWith(input, Qt::CaseInsensitive)) {
        input = m_combo->itemText(i);
        return;
      }
    input.clear();
  }

 private:
  QComboBox* m_combo;
};

// Posting may throw; the error is shown and reload() is called so no exception leaves the event
// handler that called this.
void postNow(Editor* e) {
  try {
    e->postEditValue();
  } catch (...) {
    ui::handleException(std::current_exception());
    e->reload();
  }
}

void comboDefaults(QComboBox* c) {
  c->setFrame(false);
  setLayoutBorder(c, true);
  // NoInsert keeps Enter from adding the typed text to the list.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->resize(defaults::kComboWidth, defaults::kEditHeight);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ComboBox

namespace {

// A completer that the line edit of a new combo box carries while it is handed to the combo
// box. QComboBox gives a line edit without a completer one of its own over its list, with a
// view for its pop-up: that took most of the time a combo box takes to make (an inspection
// page makes hundreds). Our combo boxes complete nothing (the constructor takes the completer
// off again at once), so the line edit borrows this one and nothing is built for it.
QCompleter* borrowedCompleter() {
  // One completer serves the whole application; QPointer lets it be made again if the application
  // object's children are deleted.
  static QPointer<QCompleter> completer;
  if (!completer) completer = new QCompleter(QCoreApplication::instance());
  return completer;
}

}  // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  // setEditable (true) without the completer it would make
  auto* edit = new QLineEdit(this);
  // The completer must be set before setLineEdit, or QComboBox builds its own;
  // setCompleter(nullptr) below takes it off again.
  edit->setCompleter(borrowedCompleter());
  setLineEdit(edit);
  comboDefaults(this);
  lineEdit()->setFrame(false);
  // Lets a FixedList click open the list and routes keys to keyPressEvent while the line edit has
  // focus.
  lineEdit()->installEventFilter(this);
  setCompleter(nullptr);
  connect(lineEdit(), &QLineEdit::textEdited, this, &ComboBox::onTextEdited);
  // Choosing an entry from the list posts the value at once.
  connect(this, &QComboBox::activated, this, [this] {
    m_value = currentText();
    userChanged();
    postNow(this);
    emit changed();
  });
  // Adding or removing rows can make QComboBox change the current text; keepValue puts the value
  // back.
  connect(model(), &QAbstractItemModel::rowsInserted, this, &ComboBox::keepValue);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, &ComboBox::keepValue);
}

void ComboBox::keepValue() {
  // findText gives -1 for a value that is not listed; the line edit is then set back to the text
  // anyway. m_loading is restored to its earlier state, so nested loads stay marked.
  if (currentText() == m_value) return;
  const bool was = m_loading;
  m_loading = true;
  setCurrentIndex(findText(m_value));
  if (lineEdit()->text() != m_value) lineEdit()->setText(m_value);
  m_loading = was;
}

void ComboBox::setListStyle(ListStyle s) {
  m_style = s;
  // FixedList makes the text read-only. Only EditFixedList carries a ListValidator, made once and
  // parented to the combo box; every other style removes and deletes it.
  lineEdit()->setReadOnly(s == ListStyle::FixedList);
  if (s == ListStyle::EditFixedList) {
    if (!lineEdit()->validator()) lineEdit()->setValidator(new ListValidator(this));
  } else if (const QValidator* v = lineEdit()->validator()) {
    lineEdit()->setValidator(nullptr);
    delete v;
  }
}

void ComboBox::setProperties(const ComboProperties& p) {
  // The current text is kept across clearing and refilling the list and applied again at the end,
  // so a value that is still listed stays selected.
  const QString keep = currentText();
  const bool was = m_loading;
  m_loading = true;
  clear();
  addItems(p.items);
  setDropDownRows(p.dropDownRows);
  setClearWithBackspace(p.clearWithBackspace);
  setListStyle(p.listStyle);
  applyEditValue(keep);
  m_loading = was;
}

void ComboBox::applyEditValue(const QVariant& v) {
  // A null value shows as empty text. A text that is not listed leaves the index at -1 while the
  // line edit still shows it.
  const QString t = v.isNull() ? QString() : v.toString();
  m_value = t;
  const int i = findText(t);
  setCurrentIndex(i);
  if (lineEdit()->text() != t) lineEdit()->setText(t);
}

void ComboBox::onTextEdited(const QString& t) {
  // Completion runs only when typing made the text longer than the value, so Backspace and Delete
  // do not complete again. With m_value "A" and item "Apple", typing "Ap" shows "Apple" with "ple"
  // selected (setSelection(2, 3)), and the value becomes "Apple".
  if (m_style == ListStyle::EditFixedList && !t.isEmpty() && t.size() > m_value.size()) {
    // Typing completes the first listed value it begins, the rest selected.
    for (int i = 0; i < count(); ++i) {
      const QString item = itemText(i);
      if (item.startsWith(t, Qt::CaseInsensitive)) {
        lineEdit()->setText(item);
        lineEdit()->setSelection(static_cast<int>(t.size()), static_cast<int>(item.size() - t.size()));
        break;
      }
    }
  }
  m_value = currentText();
  userChanged();
  emit changed();
}

void ComboBox::showPopup() {
  // OnInitPopup may fill the list; when it throws, the error is shown and the list stays closed.
  if (OnInitPopup) {
    try {
      OnInitPopup();
    } catch (...) {
      ui::handleException(std::current_exception());
      return;
    }
  }
  m_popup = true;
  // as setEditable does for an editable combo box where the list pops up over it
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Shows a scroll bar only when needed if the style drops the list over the combo box.
  if (style()->styleHint(QStyle::SH_ComboBox_Popup, &opt, this))
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QComboBox::showPopup();
}

void ComboBox::hidePopup() {
  QComboBox::hidePopup();
  m_popup = false;
}

void ComboBox::keyPressEvent(QKeyEvent* e) {
  // Backspace clears only in FixedList or when the whole text is selected; otherwise it edits the
  // text as usual.
  if (m_clearBackspace && e->key() == Qt::Key_Backspace &&
      (m_style == ListStyle::FixedList || lineEdit()->selectedText() == lineEdit()->text())) {
    setCurrentIndex(-1);
    lineEdit()->clear();
    m_value.clear();
    userChanged();
    emit changed();
    e->accept();
    return;
  }
  // The search starts at the entry after the current one and wraps around. With "Bed", "Box",
  // "Cat" and "Bed" current, pressing b picks "Box"; b again skips "Cat" and picks "Bed". With no
  // current entry, (-1 + k) % n starts at the first entry, and an empty list finds nothing.
  if (m_style == ListStyle::FixedList && !e->text().isEmpty() && e->text()[0].isPrint()) {
    // Typing picks the next entry beginning with the key.
    const int n = count();
    for (int k = 1; k <= n; ++k) {
      const int i = (currentIndex() + k) % n;
      if (itemText(i).startsWith(e->text(), Qt::CaseInsensitive)) {
        setCurrentIndex(i);
        m_value = currentText();
        userChanged();
        postNow(this);
        emit changed();
        break;
      }
    }
    e->accept();
    return;
  }
  // Other keys go to QComboBox; changed() is emitted only if the index or the text moved.
  const int before = currentIndex();
  QComboBox::keyPressEvent(e);
  if (currentIndex() != before || currentText() != m_value) {
    m_value = currentText();
    userChanged();
    emit changed();
  }
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit()) {
    // In FixedList a click on the read-only text opens the list instead of placing the cursor.
    if (event->type() == QEvent::MouseButtonPress && m_style == ListStyle::FixedList && isEnabled()) {
      showPopup();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto* ke = static_cast<QKeyEvent*>(event);
      // Keys the handler does not accept continue to the line edit.
      if (m_style == ListStyle::FixedList || (m_clearBackspace && ke->key() == Qt::Key_Backspace)) {
        keyPressEvent(ke);
        if (ke->isAccepted()) return true;
      }
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void ComboBox::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  // While the list is open focus moves into it, so the value is posted only when focus leaves
  // otherwise.
  if (!m_popup) postNow(this);
}

// ---------------------------------------------------------------------------------------
// ImageComboBox

ImageComboBox::ImageComboBox(QWidget* parent) : QComboBox(parent) {
  comboDefaults(this);
  m_immediatePost = true;
  connect(this, &QComboBox::activated, this, [this] {
    m_value = editValue();
    userChanged();
    emit changed();
  });
  // Items added to the list leave the value as it was.
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
    // Applies the kept value again so the current index follows it into the new rows.
    const bool was = m_loading;
    m_loading = true;
    applyEditValue(m_value);
    m_loading = was;
  });
}

// m_items runs parallel to the combo box rows: row i shows m_items[i].description and stands for
// m_items[i].value.
void ImageComboBox::setItems(const QList<ImageComboItem>& items) {
  const QVariant keep = editValue();
  const bool was = m_loading;
  m_loading = true;
  m_items.clear();
  clear();
  for (const ImageComboItem& it : items) addItem(it);
  applyEditValue(keep);
  m_loading = was;
}

void ImageComboBox::addItem(const ImageComboItem& item) {
  m_items.append(item);
  QComboBox::addItem(item.description);
}

QVariant ImageComboBox::editValue() const {
  const int i = currentIndex();
  // No selection or an index beyond m_items gives a null value.
  return i >= 0 && i < m_items.size() ? m_items[i].value : QVariant();
}

void ImageComboBox::applyEditValue(const QVariant& v) {
  m_value = v;
  int found = -1;
  // A null value selects nothing; otherwise the first item equal by sameValue is chosen. With no
  // match the index is -1, but m_value keeps v.
  if (!v.isNull())
    for (int i = 0; i < m_items.size(); ++i)
      if (sameValue(m_items[i].value, v)) {
        found = i;
        break;
      }
  setCurrentIndex(found);
}

void ImageComboBox::showPopup() {
  m_popup = true;
  QComboBox::showPopup();
}

void ImageComboBox::hidePopup() {
  QComboBox::hidePopup();
  m_popup = false;
}

void ImageComboBox::keyPressEvent(QKeyEvent* e) {
  if (m_clearBackspace && e->key() == Qt::Key_Backspace) {
    setCurrentIndex(-1);
    m_value = QVariant();
    userChanged();
    emit changed();
    e->accept();
    return;
  }
  const int before = currentIndex();
  QComboBox::keyPressEvent(e);
  if (currentIndex() != before) {
    m_value = editValue();
    userChanged();
    emit changed();
  }
}

// ---------------------------------------------------------------------------------------
// LookupComboBox

LookupComboBox::LookupComboBox(QWidget* parent) : QComboBox(parent) {
  comboDefaults(this);
  m_immediatePost = true;
  // A tree view without root decoration or header shows several columns of each row in the list,
  // selected as whole rows.
  auto* view = new QTreeView;
  view->setRootIsDecorated(false);
  view->setHeaderHidden(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setAllColumnsShowFocus(true);
  setView(view);
  connect(this, &QComboBox::activated, this, [this](int row) {
    if (m_syncing || !m_props.model) return;
    // The key is read from keyColumn of the chosen row, whichever column the editor shows.
    m_key = m_props.model->index(row, m_props.keyColumn).data();
    userChanged();
    emit changed();
  });
}

void LookupComboBox::setProperties(const LookupProperties& p) {
  m_props = p;
  m_syncing = true;
  // Without a model, an empty model owned by the combo box is shown.
  setModel(p.model ? p.model.data() : new QStandardItemModel(this));
  if (p.model) {
    // The shown column is listColumns[listFieldIndex], else listColumns[0], else keyColumn. With
    // listColumns {2, 3}: index 1 gives 3, index 5 gives 2; empty listColumns gives keyColumn.
    const int shown = p.listColumns.value(p.listFieldIndex, p.listColumns.value(0, p.keyColumn));
    setModelColumn(shown);
    auto* tv = static_cast<QTreeView*>(view());
    for (int c = 0; c < p.model->columnCount(); ++c)
      tv->setColumnHidden(c, !p.listColumns.contains(c) && !(p.listColumns.isEmpty() && c == shown));
    // UniqueConnection keeps repeated calls with the same model from connecting twice; each reset,
    // insert or removal selects the key's row again.
    connect(p.model, &QAbstractItemModel::modelReset, this, &LookupComboBox::sync, Qt::UniqueConnection);
    connect(p.model, &QAbstractItemModel::rowsInserted, this, &LookupComboBox::sync, Qt::UniqueConnection);
    connect(p.model, &QAbstractItemModel::rowsRemoved, this, &LookupComboBox::sync, Qt::UniqueConnection);
  }
  m_syncing = false;
  sync();
}

int LookupComboBox::findKey(const QVariant& key) const {
  // A linear scan of keyColumn; a null key or no model matches nothing.
  if (!m_props.model || key.isNull()) return -1;
  const int rows = m_props.model->rowCount();
  for (int r = 0; r < rows; ++r)
    if (sameValue(m_props.model->index(r, m_props.keyColumn).data(), key)) return r;
  return -1;
}

QVariant LookupComboBox::listValue(int i) const {
  const int row = findKey(m_key);
  if (row < 0 || !m_props.model) return QVariant();
  // An index outside listColumns, or a key with no row, gives a null value.
  const int col = m_props.listColumns.value(i, -1);
  return col < 0 ? QVariant() : m_props.model->index(row, col).data();
}

void LookupComboBox::sync() {
  m_syncing = true;
  // m_syncing marks the index change as programmatic; a key without a row leaves nothing selected.
  setCurrentIndex(findKey(m_key));
  m_syncing = false;
}

void LookupComboBox::applyEditValue(const QVariant& v) {
  m_key = v.isValid() ? v : QVariant();
  sync();
  emit changed();
}

void LookupComboBox::showPopup() {
  m_popup = true;
  QComboBox::showPopup();
}

void LookupComboBox::hidePopup() {
  QComboBox::hidePopup();
  m_popup = false;
}

void LookupComboBox::keyPressEvent(QKeyEvent* e) {
  if (m_clearBackspace && e->key() == Qt::Key_Backspace) {
    m_key = QVariant();
    sync();
    userChanged();
    emit changed();
    e->accept();
    return;
  }
  const int before = currentIndex();
  QComboBox::keyPressEvent(e);
  // A new row sets the key from its keyColumn; moving to no row keeps the key.
  if (currentIndex() != before && m_props.model && currentIndex() >= 0) {
    m_key = m_props.model->index(currentIndex(), m_props.keyColumn).data();
    userChanged();
    emit changed();
  }
}

// ---------------------------------------------------------------------------------------
// CheckComboBox

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent), m_model(new QStandardItemModel(this)) {
  comboDefaults(this);
  resize(defaults::kEditWidth, defaults::kEditHeight);
  m_immediatePost = true;
  setModel(m_model);
  // Mouse releases on the list's viewport reach eventFilter, which ticks items.
  view()->viewport()->installEventFilter(this);
}

void CheckComboBox::setProperties(const CheckComboProperties& p) {
  // The kept bit mask is applied to the new items by position, so item i stays ticked only if bit
  // i was set.
  const QVariant keep = editValue();
  m_props = p;
  const bool was = m_loading;
  m_loading = true;
  m_model->clear();
  for (const QString& s : p.items) {
    auto* it = new QStandardItem(s);
    it->setCheckable(true);
    it->setCheckState(Qt::Unchecked);
    m_model->appendRow(it);
  }
  applyEditValue(keep);
  m_loading = was;
}

bool CheckComboBox::isChecked(int i) const {
  const QStandardItem* it = m_model->item(i);
  return it && it->checkState() == Qt::Checked;
}

void CheckComboBox::setChecked(int i, bool on) {
  QStandardItem* it = m_model->item(i);
  // An index without an item, or a state already as asked, changes nothing and emits nothing.
  if (!it || isChecked(i) == on) return;
  it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  update();
  userChanged();
  emit changed();
}

QVariant CheckComboBox::editValue() const {
  qlonglong bits = 0;
  // Only the first 63 items count, keeping the mask off the sign bit. Items 0 and 2 ticked give 5.
  for (int i = 0; i < m_model->rowCount() && i < 63; ++i)
    if (isChecked(i)) bits |= (qlonglong(1) << i);
  return bits;
}

void CheckComboBox::applyEditValue(const QVariant& v) {
  const qlonglong bits = v.isNull() ? 0 : v.toLongLong();
  for (int i = 0; i < m_model->rowCount(); ++i)
    m_model->item(i)->setCheckState(i < 63 && (bits >> i) & 1 ? Qt::Checked : Qt::Unchecked);
  update();
}

QString CheckComboBox::displayText() const {
  QStringList on;
  for (int i = 0; i < m_model->rowCount(); ++i)
    if (isChecked(i)) on << m_model->item(i)->text();
  // Ticked descriptions joined by the delimiter, e.g. "Red;Blue" with the default ";".
  return on.join(m_props.delimiter);
}

void CheckComboBox::showPopup() {
  m_popup = true;
  QComboBox::showPopup();
}

void CheckComboBox::hidePopup() {
  QComboBox::hidePopup();
  m_popup = false;
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const QModelIndex idx = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // Returning true keeps the list open; a release outside any row is swallowed too.
    if (idx.isValid()) setChecked(idx.row(), !isChecked(idx.row()));
    return true;  // the list stays open
  }
  return QComboBox::eventFilter(watched, event);
}

void CheckComboBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // The label shows the ticked items instead of the current row's text.
  opt.currentText = displayText();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

}  // namespace widgets
