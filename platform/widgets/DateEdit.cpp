/*
 * Implements a line editor that holds one date, a date with a time, or nothing, with a calendar
 * that drops down below it. Typed text goes through read, which turns it into a value or a refusal
 * message; value, editValue, checkEditValue, step and focusOutEvent all rely on it. showValue
 * writes a value back as formatted text and keeps it in m_value, the fallback while the text is
 * unreadable. Values set by the program or picked from the calendar pass through clamped to stay
 * within m_min..m_max. The popup and calendar are made on first use by makePopup, and every pick
 * or step ends in userChanged so a bound record enters edit state.
 */
#include "platform/widgets/DateEdit.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "platform/text/DateTime.h"
#include "platform/text/Exception.h"
#include "platform/ui/Application.h"
#include "platform/widgets/Editors.h"
#include "platform/widgets/LayoutControl.h"

namespace widgets {

namespace {

// The constructor's right text margin reserves this width plus two pixels, so typed text never
// runs under the drop-down button.
constexpr int kButtonWidth = 18;  // pixels

bool allDigits(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Eight digits as "yyyy/mm/dd", twelve and fourteen with the time; anything else as it is.
QString spelledOut(const QString& digits) {
  const qsizetype n = digits.size();
  // Only lengths 8, 12 and 14 are spelled out, e.g. "yyyymmddhhnn" becomes "yyyy/mm/dd hh:nn"; a
  // seven-digit string comes back unchanged.
  if (n != 8 && n != 12 && n != 14) return digits;
  QString s = digits.left(4) + QLatin1Char('/') + digits.mid(4, 2) + QLatin1Char('/') + digits.mid(6, 2);
  if (n >= 12) s += QLatin1Char(' ') + digits.mid(8, 2) + QLatin1Char(':') + digits.mid(10, 2);
  if (n == 14) s += QLatin1Char(':') + digits.mid(12, 2);
  return s;
}

}  // namespace

DateEdit::DateEdit(QWidget* parent, Kind kind)
    : QLineEdit(parent), m_kind(kind), m_min(1899, 12, 31), m_max(2099, 12, 31) {
  setFrame(false);
  setLayoutBorder(this, true);
  setTextMargins(2, 0, kButtonWidth + 2, 0);
  // The characters of a date and a time; the longest text is "yyyy/mm/dd hh:nn:ss".
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/:. \\-]*")), this));
  // Ten characters fit "yyyy/mm/dd" and nineteen fit "yyyy/mm/dd hh:nn:ss".
  setMaxLength(kind == Kind::Date ? 10 : 19);
  m_button = new QToolButton(this);
  m_button->setArrowType(Qt::DownArrow);
  m_button->setFocusPolicy(Qt::NoFocus);
  m_button->setCursor(Qt::ArrowCursor);
  m_button->setAutoRaise(true);
  connect(m_button, &QToolButton::clicked, this, [this] { showPopup(); });
  // textEdited fires only for the user's typing, not for setText, so showValue never counts as a
  // user change.
  connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
  resize(defaults::kEditWidth, defaults::kEditHeight);
}

DateEdit::~DateEdit() = default;

DateEdit::Reading DateEdit::read(const QString& aText) const {
  const QString typed = aText.trimmed();
  // Blank text is ok with an invalid value, which means none.
  if (typed.isEmpty()) return {};
  QString text = typed;
  // Dashes and dots become slashes, so "yyyy-mm-dd" and "yyyy.mm.dd" read like "yyyy/mm/dd".
  text.replace(QLatin1Char('-'), QLatin1Char('/')).replace(QLatin1Char('.'), QLatin1Char('/'));
  std::optional<TDateTime> v;
  // Text with any non-digit goes to the parser; pure digits are parsed only at length 8, or 12 and
  // 14 for the date-time kind. Twelve digits in a Date editor, or four digits in either kind,
  // leave v empty and are refused without parsing.
  if (!allDigits(text) || text.size() == 8 || (m_kind == Kind::DateTime && (text.size() == 12 || text.size() == 14)))
    v = TryStrToDateTime(allDigits(text) ? spelledOut(text) : text);
  if (!v) {
    const QString example = m_kind == Kind::Date ? QStringLiteral("2026/12/13 或 20261213")
                                                 : QStringLiteral("2026/12/13 10:30 或 202612131030");
    return {false, QDateTime(), QStringLiteral("「%1」不是正確的日期，請輸入如 %2").arg(typed, example)};
  }
  QDateTime dt = DateTimeToQDateTime(*v);
  // A Date editor drops any typed time, so its values sit at midnight.
  if (m_kind == Kind::Date) dt.setTime(QTime(0, 0));
  // Only the date part is compared with the range, so any time on the last day passes.
  if (dt.date() < m_min || dt.date() > m_max)
    return {false, QDateTime(),
            QStringLiteral("日期必須在 %1 到 %2 之間")
                .arg(FormatDateTime(QStringLiteral("yyyy/mm/dd"), QDateToDateTime(m_min)),
                     FormatDateTime(QStringLiteral("yyyy/mm/dd"), QDateToDateTime(m_max)))};
  return {true, dt, QString()};
}

QDateTime DateEdit::value() const {
  const Reading r = read(text());
  // Unreadable text falls back to the last value shown, so a half-typed date does not erase the
  // value.
  return r.ok ? r.value : m_value;
}

QVariant DateEdit::editValue() const {
  const QDateTime v = value();
  if (!v.isValid()) return QVariant();
  // The Date kind hands the data layer a QDate, the date-time kind a QDateTime.
  return m_kind == Kind::Date ? QVariant(v.date()) : QVariant(v);
}

void DateEdit::checkEditValue() const {
  // Throws the same message focusOutEvent reports; readable text, blank included, passes.
  const Reading r = read(text());
  if (!r.ok) throw Exception(r.error);
}

QString DateEdit::format(const QDateTime& v) const {
  if (!v.isValid()) return QString();
  return FormatDateTime(m_kind == Kind::Date ? QStringLiteral("yyyy/mm/dd") : QStringLiteral("yyyy/mm/dd hh:nn:ss"),
                        QDateTimeToDateTime(v));
}

// Formats value(), not the raw text, so unreadable text displays as the last value read.
QString DateEdit::displayText() const { return format(value()); }

void DateEdit::showValue(const QDateTime& v) {
  m_value = v;
  setText(format(v));
}

QDateTime DateEdit::clamped(const QDateTime& v) const {
  if (!v.isValid()) return v;
  QDateTime out = v;
  if (m_kind == Kind::Date) out.setTime(QTime(0, 0));
  // Below the range gives the first day at midnight; above it the last day, at 23:59:59 for the
  // date-time kind so it is the latest moment still in range.
  if (out.date() < m_min) return QDateTime(m_min, QTime(0, 0));
  if (out.date() > m_max) return QDateTime(m_max, m_kind == Kind::Date ? QTime(0, 0) : QTime(23, 59, 59));
  return out;
}

void DateEdit::setDate(const QDate& d) {
  // A date-time editor keeps the time it already shows; otherwise, or when empty, midnight.
  const QTime time = m_kind == Kind::DateTime && value().isValid() ? value().time() : QTime(0, 0);
  showValue(d.isValid() ? clamped(QDateTime(d, time)) : QDateTime());
}

void DateEdit::setDateTime(const QDateTime& dt) { showValue(clamped(dt)); }

void DateEdit::setDateRange(const QDate& min, const QDate& max) {
  m_min = min;
  m_max = max;
  // The calendar exists only after makePopup, which copies the range itself when made; the current
  // value is not re-clamped here.
  if (m_calendar) m_calendar->setDateRange(min, max);
}

// Reached through Editor::setEditValue, which clears the modified flag afterwards, since showValue
// leaves it alone.
void DateEdit::applyEditValue(const QVariant& v) {
  if (v.isNull() || !v.isValid()) {
    showValue(QDateTime());
    return;
  }
  // A QDate becomes midnight of that day; other types go through toDateTime, which gives an
  // invalid value when it cannot convert.
  const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
  // A stored date before the range reads as none; one after it as the last day.
  showValue(!dt.isValid() || dt.date() < m_min ? QDateTime() : clamped(dt));
}

void DateEdit::keyPressEvent(QKeyEvent* e) {
  // A read-only editor passes every key to QLineEdit, so neither the calendar nor stepping can
  // change it.
  if (!isReadOnly()) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && alt)) {
      showPopup();
      e->accept();
      return;
    }
    // Up and Down with Ctrl go on to QLineEdit.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && !alt && !(e->modifiers() & Qt::ControlModifier)) {
      step(e->key() == Qt::Key_Up ? 1 : -1);
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void DateEdit::step(int delta) {
  const Reading r = read(text());
  // Unreadable text is left alone; blank text reads ok with no value and so starts at today below.
  if (!r.ok) return;
  const int pos = cursorPosition();
  QDateTime v = r.value;
  if (!v.isValid()) {
    // std::clamp needs m_min not after m_max.
    v = QDateTime(std::clamp(QDate::currentDate(), m_min, m_max), QTime(0, 0));
  } else if (pos <= 4) {
    v = v.addYears(delta);
  } else if (pos <= 7) {
    v = v.addMonths(delta);
  } else if (pos <= 10 || m_kind == Kind::Date) {
    v = v.addDays(delta);
  } else if (pos <= 13) {
    v = v.addSecs(3600 * delta);
  } else if (pos <= 16) {
    v = v.addSecs(60 * delta);
  } else {
    v = v.addSecs(delta);
  }
  showValue(clamped(v));
  // The cursor goes back to where it was, capped at the new text length, so repeated presses keep
  // stepping the same part.
  setCursorPosition(std::min<int>(pos, int(text().size())));
  userChanged();
}

void DateEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Text that was not changed is not reread.
  if (isPopupOpen() || !isModified()) return;  // the calendar took the focus
  const Reading r = read(text());
  if (!r.ok) {
    // The refusal is reported, then the text returns to the field's value when bound, or to the
    // last value shown with the modified flag cleared when not.
    ui::handleException(std::make_exception_ptr(Exception(r.error)));
    if (isBound()) {
      reload();
    } else {
      showValue(m_value);
      setModified(false);
    }
    return;
  }
  showValue(r.value);  // as the system writes dates
  if (!isBound()) return;
  try {
    // A failed post is reported and the field's value reloaded over what was typed.
    postEditValue();
  } catch (...) {
    ui::handleException(std::current_exception());
    reload();
  }
}

void DateEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  m_button->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
}

void DateEdit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  // The button works only when the editor is both enabled and writable, the same test showPopup
  // makes.
  if (e->type() == QEvent::ReadOnlyChange || e->type() == QEvent::EnabledChange)
    m_button->setEnabled(isEnabled() && !isReadOnly());
}

// --- the calendar ---------------------------------------------------------------------------------

void DateEdit::makePopup() {
  // Made once; later calls reuse the same frame and calendar.
  if (m_popup) return;
  m_popup = new QFrame(this, Qt::Popup);
  m_popup->setFrameShape(QFrame::Box);
  auto* column = new QVBoxLayout(m_popup);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(2);
  m_calendar = new QCalendarWidget(m_popup);
  m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  m_calendar->setDateRange(m_min, m_max);
  column->addWidget(m_calendar);
  auto* row = new QHBoxLayout;
  auto* today = new QPushButton(QStringLiteral("今天"), m_popup);
  today->setObjectName(QStringLiteral("bnToday"));
  auto* clear = new QPushButton(QStringLiteral("清除"), m_popup);
  clear->setObjectName(QStringLiteral("bnClear"));
  row->addWidget(today);
  row->addStretch();
  row->addWidget(clear);
  column->addLayout(row);
  // A day chosen in a date-time editor keeps the time already shown, or midnight when empty.
  const auto chosen = [this](const QDate& d) {
    const QDateTime now = value();
    pick(QDateTime(d, m_kind == Kind::DateTime && now.isValid() ? now.time() : QTime(0, 0)));
  };
  connect(m_calendar, &QCalendarWidget::clicked, this, chosen);
  connect(m_calendar, &QCalendarWidget::activated, this, chosen);
  connect(today, &QPushButton::clicked, this, [this] {
    const QDateTime now = QDateTime::currentDateTime();
    // The time is rebuilt from hour, minute and second, dropping milliseconds the format cannot
    // show.
    pick(QDateTime(now.date(), m_kind == Kind::DateTime ? QTime(now.time().hour(), now.time().minute(), now.time().second())
                                                        : QTime(0, 0)));
  });
  // An invalid value stays invalid through clamped and shows as empty.
  connect(clear, &QPushButton::clicked, this, [this] { pick(QDateTime()); });
}

QCalendarWidget* DateEdit::calendarWidget() {
  makePopup();
  return m_calendar;
}

bool DateEdit::isPopupOpen() const { return m_popup && m_popup->isVisible(); }

void DateEdit::showPopup() {
  if (isReadOnly() || !isEnabled()) return;
  makePopup();
  const QDateTime v = value();
  // An empty editor opens at today, clamped into the range.
  const QDate at = v.isValid() ? v.date() : std::clamp(QDate::currentDate(), m_min, m_max);
  m_calendar->setSelectedDate(at);
  m_calendar->setCurrentPage(at.year(), at.month());
  // Sized before placing so its height and width are known for the screen checks.
  m_popup->adjustSize();
  QPoint p = mapToGlobal(QPoint(0, height()));
  if (const QScreen* s = screen()) {
    const QRect free = s->availableGeometry();
    // When it would run past the screen's bottom, the popup opens above the editor instead.
    if (p.y() + m_popup->height() > free.bottom()) p.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
    // std::max keeps the upper bound no lower than the lower one when the popup is wider than the
    // screen, as std::clamp requires.
    p.setX(std::clamp(p.x(), free.left(), std::max(free.left(), free.right() - m_popup->width())));
  }
  m_popup->move(p);
  m_popup->show();
  m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateEdit::hidePopup() {
  if (m_popup) m_popup->hide();
}

void DateEdit::pick(const QDateTime& v) {
  hidePopup();
  showValue(clamped(v));
  userChanged();
  // Focus returns to the text so the picked value posts when the user leaves, since focusOutEvent
  // acts only while modified and no popup is open.
  setFocus(Qt::PopupFocusReason);
}

}  // namespace widgets
