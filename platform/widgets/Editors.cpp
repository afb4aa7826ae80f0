/*
 * Implements the concrete editors and their shared helpers. Each editor pairs a Qt control with
 * Editor: applyEditValue loads a field value into the control, editValue gives it back, and the
 * control's change signal calls userChanged, which does nothing while Editor::setEditValue is
 * loading. Text, memo, spin and time editors post when focus leaves them through postOnLeave,
 * while CheckBox sets m_immediatePost so each toggle posts at once. SpinEdit and CheckBox keep
 * their own m_null flag because their controls always hold a number or a state.
 */
#include "platform/widgets/Editors.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>
#include <limits>

#include "platform/ui/Application.h"
#include "platform/widgets/LayoutControl.h"

namespace widgets {

namespace {
// A refused value or a data-layer error is reported and the field's value reloaded, discarding
// what was typed.
void postOnLeave(Editor* e) {
  try {
    e->postEditValue();
  } catch (...) {
    ui::handleException(std::current_exception());
    e->reload();
  }
}
}  // namespace

void setEditorColor(QWidget* w, const QColor& background) {
  QPalette p = w->palette();
  // Base and Window both take the colour so line edits and plain widgets alike fill with it;
  // auto-fill makes the widget paint it.
  p.setColor(QPalette::Base, background);
  p.setColor(QPalette::Window, background);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void setTextColor(QWidget* w, const QColor& text) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::ButtonText, text);
  w->setPalette(p);
}

bool sameValue(const QVariant& a, const QVariant& b) {
  // Null equals only null.
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  bool okA = false, okB = false;
  const double da = a.toDouble(&okA), db = b.toDouble(&okB);
  // A string never counts as numeric on its own: QVariant(1) and QVariant(1.0) compare as numbers;
  // QVariant("1") and QVariant(1) also compare as numbers because one side is numeric and both
  // convert; but "1.0" and "1" as two strings compare as text and differ.
  const bool numA = a.typeId() != QMetaType::QString && okA;
  const bool numB = b.typeId() != QMetaType::QString && okB;
  if (numA && numB) return da == db;
  if ((numA || numB) && okA && okB) return da == db;
  // Everything else compares as text, e.g. "abc" against 0 compares "abc" with "0".
  return a.toString() == b.toString();
}

// ---------------------------------------------------------------------------------------
// Label

Label::Label(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  resize(defaults::kEditWidth, defaults::kEditHeight);
}

void Label::setCaption(const QString& t) {
  setText(t);
  fit();
}

void Label::setAutoSize(bool on) {
  m_autoSize = on;
  fit();
}

void Label::setTransparent(bool on) { setAutoFillBackground(!on); }

void Label::fit() {
  // A word-wrapped label keeps its width and takes the height that width needs, falling back to
  // sizeHint's height when heightForWidth gives none.
  if (!m_autoSize) return;
  const QSize s = sizeHint();
  if (wordWrap())
    resize(width(), heightForWidth(width()) > 0 ? heightForWidth(width()) : s.height());
  else
    resize(s);
}

void Label::applyEditValue(const QVariant& v) { setCaption(v.toString()); }

void Label::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  // A new font changes the text's size, so an auto-sized label refits.
  if (e->type() == QEvent::FontChange) fit();
}

// ---------------------------------------------------------------------------------------
// TextEdit

TextEdit::TextEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setTextMargins(2, 0, 2, 0);
  setLayoutBorder(this, true);
  resize(defaults::kEditWidth, defaults::kEditHeight);
  connect(this, &QLineEdit::textEdited, this, &TextEdit::onEdited);
}

QVariant TextEdit::editValue() const { return text(); }

void TextEdit::applyEditValue(const QVariant& v) {
  // Null shows as empty text; the char case is applied to loaded values as well as typed ones.
  QString t = v.isNull() ? QString() : v.toString();
  if (m_case == CharCase::Upper) t = t.toUpper();
  if (m_case == CharCase::Lower) t = t.toLower();
  setText(t);
  // Clears QLineEdit's own modified flag, which is separate from the Editor flag that setEditValue
  // clears.
  QLineEdit::setModified(false);
}

void TextEdit::setCharCase(CharCase c) {
  m_case = c;
  if (c != CharCase::Normal) {
    // Recasing the current text goes through applyEditValue; the Editor modified flag is restored
    // so a pending user change still posts.
    const bool mod = isModified();
    applyEditValue(text());
    Editor::setModified(mod);
  }
}

void TextEdit::setBorderless(bool on) { setLayoutBorder(this, !on); }

void TextEdit::onEdited(const QString& t) {
  if (m_case != CharCase::Normal) {
    const QString c = m_case == CharCase::Upper ? t.toUpper() : t.toLower();
    if (c != t) {
      // setText moves the cursor to the end, so its place is saved and restored; setText does not
      // emit textEdited, so this does not recurse.
      const int pos = cursorPosition();
      setText(c);
      setCursorPosition(pos);
    }
  }
  userChanged();
}

void TextEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  postOnLeave(this);
}

// ---------------------------------------------------------------------------------------
// ButtonEdit

ButtonEdit::ButtonEdit(QWidget* parent) : TextEdit(parent), m_button(new QToolButton(this)) {
  m_button->setText(QStringLiteral("…"));
  m_button->setFocusPolicy(Qt::NoFocus);
  m_button->setCursor(Qt::ArrowCursor);
  // A right margin of 20 leaves room for the 18-pixel button that resizeEvent places.
  setTextMargins(2, 0, 20, 0);
  // With a single button the index is always 0.
  connect(m_button, &QToolButton::clicked, this, [this] { emit buttonClick(0); });
  resize(defaults::kEditWidth, defaults::kEditHeight);
}

void ButtonEdit::resizeEvent(QResizeEvent* e) {
  TextEdit::resizeEvent(e);
  m_button->setGeometry(width() - 18, 0, 18, height());
}

// ---------------------------------------------------------------------------------------
// MemoEdit

MemoEdit::MemoEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setFrameShape(QFrame::NoFrame);
  setLayoutBorder(this, true);
  // Tab moves focus instead of inserting a tab, while Enter still adds a line (takesEnter).
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  resize(defaults::kMemoWidth, defaults::kMemoHeight);
  // textChanged fires for setPlainText too; userChanged ignores it while setEditValue is loading.
  connect(this, &QPlainTextEdit::textChanged, this, [this] { userChanged(); });
}

void MemoEdit::setBorderless(bool on) { setLayoutBorder(this, !on); }

QStringList MemoEdit::lines() const { return toPlainText().split(QLatin1Char('\n')); }

void MemoEdit::applyEditValue(const QVariant& v) {
  QString t = v.isNull() ? QString() : v.toString();
  // CRLF becomes LF so lines splits each line once, with no trailing carriage return.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  setPlainText(t);
}

void MemoEdit::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  postOnLeave(this);
}

// ---------------------------------------------------------------------------------------
// SpinEdit

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
  setFrame(false);
  setLayoutBorder(this, true);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The full int range means no loaded value is cut down by the spin box.
  setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  resize(defaults::kEditWidth, defaults::kEditHeight);
  connect(this, &QSpinBox::valueChanged, this, [this] {
    // Only a change made outside loading ends the null state, so loading 0 for a null keeps m_null
    // set.
    if (!m_loading) m_null = false;
    userChanged();
  });
}

QVariant SpinEdit::editValue() const { return m_null ? QVariant() : QVariant(value()); }

void SpinEdit::applyEditValue(const QVariant& v) {
  m_null = v.isNull();
  // A null field shows 0, but editValue returns null until the user changes the number.
  setValue(m_null ? 0 : v.toInt());
}

void SpinEdit::focusOutEvent(QFocusEvent* e) {
  QSpinBox::focusOutEvent(e);
  postOnLeave(this);
}

// ---------------------------------------------------------------------------------------
// TimeEdit

TimeEdit::TimeEdit(QWidget* parent) : QDateTimeEdit(parent) {
  setFrame(false);
  setLayoutBorder(this, true);
  setTimeFormat(TimeFormat::HourMinSec);
  resize(defaults::kEditWidth, defaults::kEditHeight);
  connect(this, &QDateTimeEdit::timeChanged, this, [this] { userChanged(); });
}

void TimeEdit::setTimeFormat(TimeFormat f) {
  m_format = f;
  switch (f) {
    case TimeFormat::HourMinSec: setDisplayFormat(QStringLiteral("HH:mm:ss")); break;
    case TimeFormat::HourMin: setDisplayFormat(QStringLiteral("HH:mm")); break;
    case TimeFormat::Hour: setDisplayFormat(QStringLiteral("HH")); break;
  }
}

// Always returns a QTime, so a null field loaded as 00:00 reads back as that time.
QVariant TimeEdit::editValue() const { return time(); }

void TimeEdit::applyEditValue(const QVariant& v) {
  // A QDateTime contributes only its time of day.
  if (v.typeId() == QMetaType::QDateTime)
    setTime(v.toDateTime().time());
  else
    setTime(v.isNull() ? QTime(0, 0) : v.toTime());
}

void TimeEdit::focusOutEvent(QFocusEvent* e) {
  QDateTimeEdit::focusOutEvent(e);
  postOnLeave(this);
}

// ---------------------------------------------------------------------------------------
// CheckBox

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
  // Each toggle posts at once through userChanged, and the box starts null until loaded or
  // toggled.
  m_immediatePost = true;
  m_null = true;
  resize(defaults::kEditWidth, defaults::kEditHeight);
  connect(this, &QCheckBox::toggled, this, [this] {
    // setChecked during loading also emits toggled; returning here keeps loads from counting as
    // user changes.
    if (m_loading) return;
    m_null = false;
    userChanged();
    emit valueChanged();
    emit changed();
  });
}

void CheckBox::setProperties(const CheckBoxProperties& p) {
  m_props = p;
  update();
}

QVariant CheckBox::editValue() const {
  if (m_null) return QVariant();
  return isChecked() ? m_props.valueChecked : m_props.valueUnchecked;
}

void CheckBox::applyEditValue(const QVariant& v) {
  m_null = v.isNull() || !v.isValid();
  // Only a value equal to valueChecked under sameValue checks the box; any other non-null value
  // shows unchecked, and editValue then returns valueUnchecked.
  setChecked(!m_null && sameValue(v, m_props.valueChecked));
  update();
}

void CheckBox::setNull() {
  if (m_null) return;
  const bool was = m_loading;
  // Loading is on while unchecking so the toggled handler does not clear m_null; the previous
  // state is restored for nested loads.
  m_loading = true;
  m_null = true;
  setChecked(false);
  m_loading = was;
  update();
  // Clearing is a user change and posts the null at once; changed is not emitted because the box
  // was not toggled.
  userChanged();
  emit valueChanged();
}

void CheckBox::nextCheckState() {
  // A read-only box ignores clicks and key presses that would toggle it.
  if (m_props.readOnly) return;
  QCheckBox::nextCheckState();
}

void CheckBox::keyPressEvent(QKeyEvent* e) {
  if (m_props.clearWithDelete && e->key() == Qt::Key_Delete && !m_props.readOnly) {
    setNull();
    e->accept();
    return;
  }
  QCheckBox::keyPressEvent(e);
}

QRect CheckBox::boxRect() const {
  if (!m_props.centered) return rect();
  const QSize s = sizeHint();
  // The centred box is sizeHint's width capped at the control's width, with full height; hitButton
  // and paintEvent share this rect, so clicks beside it do nothing.
  const int w = std::min(s.width(), width());
  return QRect((width() - w) / 2, 0, w, height());
}

bool CheckBox::hitButton(const QPoint& pos) const { return boxRect().contains(pos); }

void CheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.rect = boxRect();
  // A null value with nullShowsGrayed draws the partly-checked look instead of on or off.
  if (m_null && m_props.nullShowsGrayed) {
    opt.state &= ~(QStyle::State_On | QStyle::State_Off);
    opt.state |= QStyle::State_NoChange;
  }
  style()->drawControl(QStyle::CE_CheckBox, &opt, &p, this);
}

}  // namespace widgets
