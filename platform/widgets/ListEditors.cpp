/*
 * Implements list and display editors on Qt widgets. The list box, check list box, radio group and
 * image report their value through editValue and take one back through applyEditValue: the list
 * box matches entries by text, the check list packs its ticks into the bits of a 64-bit integer,
 * the radio group maps its buttons to their carried values or their indexes, and the image keeps
 * the encoded bytes. Widgets that have a frame of their own switch it off and are marked for the
 * layout's control border. Each constructor gives its widget a starting size, which the layout
 * keeps unless the item is stretched.
 */
#include "platform/widgets/ListEditors.h"

#include <QMouseEvent>
#include <QRadioButton>

#include <algorithm>

#include "platform/ui/ModalSeam.h"
#include "platform/widgets/Editors.h"
#include "platform/widgets/LayoutControl.h"

namespace widgets {

// ---------------------------------------------------------------------------------------

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setFrameShape(QFrame::NoFrame);
  // With the widget's own frame off just above, the border comes from the layout control, which
  // draws it round controls marked here.
  setLayoutBorder(this, true);
  resize(defaults::kListWidth, defaults::kListHeight);
  connect(this, &QListWidget::currentRowChanged, this, [this] { userChanged(); });
}

QVariant ListBox::editValue() const {
  const QListWidgetItem* it = currentItem();
  return it ? QVariant(it->text()) : QVariant();
}

void ListBox::applyEditValue(const QVariant& v) {
  // Matches the whole text exactly, and the first of several equal entries wins; a value matching
  // no entry clears the current entry.
  const QList<QListWidgetItem*> found = findItems(v.toString(), Qt::MatchExactly);
  setCurrentItem(found.isEmpty() ? nullptr : found.first());
}

// ---------------------------------------------------------------------------------------

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent) {
  setFrameShape(QFrame::NoFrame);
  setLayoutBorder(this, true);
  m_immediatePost = true;
  resize(defaults::kListWidth, defaults::kListHeight);
  // itemChanged fires for any change of an entry's data, not only for a tick; each counts as a
  // user change, and changed is held back while m_loading is set.
  connect(this, &QListWidget::itemChanged, this, [this] {
    userChanged();
    if (!m_loading) emit changed();
  });
}

void CheckListBox::addCheckItem(const QString& text, bool checked) {
  // Restores the previous m_loading rather than clearing it, so a call made while loading is
  // already on leaves it on; setting the flags and the check state can raise itemChanged, and the
  // flag keeps that from emitting changed.
  const bool was = m_loading;
  m_loading = true;
  auto* it = new QListWidgetItem(text, this);
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  m_loading = was;
}

bool CheckListBox::isChecked(int i) const {
  const QListWidgetItem* it = item(i);
  return it && it->checkState() == Qt::Checked;
}

void CheckListBox::setChecked(int i, bool on) {
  if (QListWidgetItem* it = item(i)) it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QVariant CheckListBox::editValue() const {
  // The loop stops at entry 62, leaving the sign bit unused, so later entries are not encoded.
  // Example: entries 0 and 2 ticked give 1 + 4 = 5.
  qlonglong bits = 0;
  for (int i = 0; i < count() && i < 63; ++i)
    if (isChecked(i)) bits |= qlonglong(1) << i;
  return bits;
}

void CheckListBox::applyEditValue(const QVariant& v) {
  // A null value unticks every entry, and entries from 63 on are always unticked because they have
  // no bit. Each setChecked can raise itemChanged, so changed is emitted unless m_loading is set.
  const qlonglong bits = v.isNull() ? 0 : v.toLongLong();
  for (int i = 0; i < count(); ++i) setChecked(i, i < 63 && ((bits >> i) & 1));
}

// ---------------------------------------------------------------------------------------

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setFrameShape(QFrame::NoFrame);
  setLayoutBorder(this, true);
  resize(defaults::kListWidth, defaults::kListHeight);
}

// ---------------------------------------------------------------------------------------

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent) {
  m_immediatePost = true;
  resize(185, 105);
}

void RadioGroup::addItem(const QString& caption, const QVariant& value) {
  auto* b = new QRadioButton(caption, this);
  m_buttons.append(b);
  m_values.append(value);
  // The button losing the check toggles too; ignoring the off toggle keeps one choice from being
  // reported twice.
  connect(b, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    userChanged();
    if (!m_loading) emit changed();
  });
  // A child added to a group that is already shown stays hidden unless shown explicitly; place
  // then positions every button again.
  b->show();
  place();
}

int RadioGroup::itemIndex() const {
  for (int i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i]->isChecked()) return i;
  return -1;
}

void RadioGroup::setItemIndex(int i) {
  // An index outside the buttons clears the choice instead. Auto-exclusive buttons refuse to be
  // unchecked directly, so exclusivity is dropped for each button while it is unchecked and then
  // restored.
  if (i >= 0 && i < m_buttons.size()) {
    m_buttons[i]->setChecked(true);
    return;
  }
  for (QRadioButton* b : m_buttons) {
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
  }
}

void RadioGroup::setColumns(int n) {
  m_columns = std::max(1, n);
  place();
}

QVariant RadioGroup::editValue() const {
  const int i = itemIndex();
  if (i < 0) return QVariant();
  // A button added without a value reports its index, so the third such button gives 2.
  return m_values[i].isValid() ? m_values[i] : QVariant(i);
}

void RadioGroup::applyEditValue(const QVariant& v) {
  int found = -1;
  // A null value selects nothing. Buttons with a value compare it through sameValue, the others
  // match when the value read as an integer equals their index, and the first match wins.
  if (!v.isNull())
    for (int i = 0; i < m_values.size(); ++i)
      if (m_values[i].isValid() ? sameValue(m_values[i], v) : v.toInt() == i) {
        found = i;
        break;
      }
  setItemIndex(found);
}

void RadioGroup::resizeEvent(QResizeEvent* e) {
  QGroupBox::resizeEvent(e);
  place();
}

void RadioGroup::place() {
  if (m_buttons.isEmpty()) return;
  // Insets by 6 px at the sides, by one text line at the top for the group title, and by 4 px at
  // the bottom.
  const QRect r = contentsRect().adjusted(6, fontMetrics().height(), -6, -4);
  // Buttons fill columns top to bottom: 5 buttons in 2 columns give 3 rows, with buttons 0 to 2 in
  // the first column and 3 to 4 in the second. Each button gets a column's width and a row's
  // height, at most 24 px.
  const int rows = (int(m_buttons.size()) + m_columns - 1) / m_columns;
  const int cw = r.width() / m_columns;
  const int rh = rows ? r.height() / rows : r.height();
  for (int i = 0; i < m_buttons.size(); ++i) {
    const int col = i / rows, row = i % rows;
    m_buttons[i]->setGeometry(r.left() + col * cw, r.top() + row * rh, cw, std::min(rh, 24));
  }
}

// ---------------------------------------------------------------------------------------

RadioButton::RadioButton(QWidget* parent) : QRadioButton(parent) { resize(113, 17); }

// ---------------------------------------------------------------------------------------

ImageEdit::ImageEdit(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setLayoutBorder(this, true);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  resize(140, 100);
}

bool ImageEdit::loadPicture(const QByteArray& bytes) {
  m_bytes = bytes;
  // The bytes are kept only when they decode, so editValue is null after unreadable data.
  m_image = QImage::fromData(bytes);
  if (m_image.isNull()) m_bytes.clear();
  render();
  return !m_image.isNull();
}

void ImageEdit::clearPicture() {
  m_bytes.clear();
  m_image = QImage();
  render();
}

void ImageEdit::applyEditValue(const QVariant& v) {
  if (v.isNull())
    clearPicture();
  else
    loadPicture(v.toByteArray());
}

void ImageEdit::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  render();
}

void ImageEdit::render() {
  if (m_image.isNull()) {
    setPixmap(QPixmap());
    return;
  }
  QImage shown = m_image;
  // Only a picture larger than the widget is scaled down, from the original image every time, so
  // repeated resizes lose no detail; a smaller picture shows at its own size, centred by the
  // alignment set in the constructor.
  if (shown.width() > width() || shown.height() > height())
    shown = shown.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  setPixmap(QPixmap::fromImage(shown));
}

// ---------------------------------------------------------------------------------------

HyperLink::HyperLink(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setTextColor(this, QColor(0, 0, 0xFF));
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  resize(defaults::kEditWidth, defaults::kEditHeight);
}

void HyperLink::setLinkText(const QString& text) { setText(text); }

void HyperLink::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // Only a left-button release inside the link counts, so dragging off it cancels the click;
  // clicked is emitted first, then a non-empty url, which falls back to the text, is handed to
  // ui::shellOpen.
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
  emit clicked();
  if (!url().isEmpty()) ui::shellOpen(url());
}

// ---------------------------------------------------------------------------------------

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
  resize(defaults::kEditWidth, defaults::kEditHeight);
}

// With the range 0 to 100, a position of 150 shows as 100 and -5 shows as 0.
void ProgressBar::setPosition(int pos) { setValue(std::clamp(pos, minimum(), maximum())); }

void ProgressBar::setMax(int max) {
  // The bar would reset itself when its value left the new range.
  const int pos = value();
  // A maximum below the minimum is raised to it so that the range stays valid; the old position is
  // then clamped into the new range.
  setMaximum(std::max(max, minimum()));
  setValue(std::clamp(pos, minimum(), maximum()));
}

}  // namespace widgets
