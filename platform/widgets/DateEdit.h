#pragma once
// The date editor: a date the user types or picks from a calendar that drops down, or
// nothing. The date-time kind also edits the time of day.
//
// Typing: eight digits ("20261213") or a date with "/" ("2026/12/13"; "-" and "." serve as
// well), the date-time kind also with its time ("202612131030", "2026/12/13 10:30"). The text
// is read when the editor is left, posted or asked for its value; every key is a change of
// the user's (the bound record goes into edit state at once). A text that is no date, or a
// date before the minimum or after the maximum (1899/12/31 and 2099/12/31 unless set
// otherwise), is refused with a message (checkEditValue raises it) and nothing is taken. A
// date read shows in the one date format of the system (FormatDateTime "yyyy/mm/dd", with
// " hh:nn:ss" for the date-time kind).
//
// Keys: Up and Down step the part of the date under the cursor (an empty editor starts at
// today); F4 and Alt+Down drop the calendar down. The calendar opens at the editor's date, or
// at today's month when it is empty; a day clicked or chosen with Enter, "今天" or "清除" is
// the user's change.
#include <QDate>
#include <QDateTime>
#include <QLineEdit>

#include "platform/widgets/Editor.h"

class QCalendarWidget;
class QFrame;
class QToolButton;

namespace widgets {

class DateEdit : public QLineEdit, public Editor {
  Q_OBJECT
 public:
  enum class Kind { Date, DateTime };
  explicit DateEdit(QWidget* parent = nullptr, Kind kind = Kind::Date);
  ~DateEdit() override;

  QWidget* editorWidget() override { return this; }
  // The value the text reads as: a QDate (a QDateTime for the date-time kind) or null; while
  // the text is no date, the last value it read as.
  QVariant editValue() const override;
  void checkEditValue() const override;
  bool isPopupOpen() const override;
  using Editor::isModified;
  using Editor::setModified;

  Kind kind() const { return m_kind; }
  bool isNull() const { return value().isNull(); }
  QDate date() const { return value().date(); }
  QDateTime dateTime() const { return value(); }
  // Set by the program: not a change of the user's.
  void setNull() { showValue(QDateTime()); }
  void setDate(const QDate& d);
  void setDateTime(const QDateTime& dt);

  QDate minDate() const { return m_min; }
  QDate maxDate() const { return m_max; }
  void setDateRange(const QDate& min, const QDate& max);
  // The value as the system shows it; empty when there is none.
  QString displayText() const;

  // The drop-down calendar (made when first asked for).
  QCalendarWidget* calendarWidget();
  void showPopup();
  void hidePopup();

 protected:
  void applyEditValue(const QVariant& v) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // What a text reads as: ok with a value (invalid for none), or the message refusing it.
  struct Reading {
    bool ok = true;
    QDateTime value;
    QString error;
  };
  Reading read(const QString& text) const;
  QDateTime value() const;
  QString format(const QDateTime& v) const;
  // Shows v and takes it as the last value read; the modified flag stays as it is.
  void showValue(const QDateTime& v);
  // v clamped to the range (an invalid v stays invalid).
  QDateTime clamped(const QDateTime& v) const;
  void step(int delta);
  void pick(const QDateTime& v);
  void makePopup();

  Kind m_kind;
  QDate m_min;
  QDate m_max;
  QDateTime m_value;
  QToolButton* m_button = nullptr;
  QFrame* m_popup = nullptr;
  QCalendarWidget* m_calendar = nullptr;
};

}  // namespace widgets
