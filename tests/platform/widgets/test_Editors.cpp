// Editors: empty dates, character case, check box values, progress limits, check combos.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "platform/widgets/ComboEditors.h"
#include "platform/widgets/Editors.h"
#include "platform/widgets/LayoutControl.h"
#include "platform/widgets/ListEditors.h"
#include "platform/text/Exception.h"

using namespace widgets;

TEST(DateEditor, StartsEmptyAndCanBeEmptiedAgain) {
  DateEdit d;
  d.show();
  EXPECT_TRUE(d.isNull());
  EXPECT_TRUE(d.editValue().isNull());
  EXPECT_EQ(d.displayText(), "");
  d.setEditValue(QDate(2023, 11, 24));
  EXPECT_EQ(d.editValue(), QVariant(QDate(2023, 11, 24)));
  EXPECT_EQ(d.displayText(), "2023/11/24");
  EXPECT_FALSE(d.isModified());
  d.selectAll();
  QTest::keyClick(&d, Qt::Key_Delete);
  EXPECT_TRUE(d.isNull());
  EXPECT_TRUE(d.isModified());
  // The range: 1899/12/31 to 2099/12/31; a date before it reads as empty.
  d.setEditValue(QDate(1899, 12, 31));
  EXPECT_EQ(d.editValue(), QVariant(QDate(1899, 12, 31)));
  d.setEditValue(QDate(1800, 1, 1));
  EXPECT_TRUE(d.isNull());
  d.setEditValue(QDate(2200, 1, 1));
  EXPECT_EQ(d.date(), QDate(2099, 12, 31));
  DateEdit dt(nullptr, DateEdit::Kind::DateTime);
  dt.setEditValue(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
  EXPECT_EQ(dt.displayText(), "2023/01/02 03:04:05");
}

// What the user types is read when the editor is left: eight digits or a date with "/" ("-"
// and "." as well), the date-time kind also with its time; the text then shows the date in
// the one date format. A text that is no date, or a date outside 1899/12/31 to 2099/12/31,
// is refused with a message and nothing is taken.
TEST(DateEditor, TypedDatesAreReadAndWhatIsNoDateOrOutOfRangeIsRefused) {
  const QString range = QStringLiteral("日期必須在 1899/12/31 到 2099/12/31 之間");
  const struct {
    const char* typed;
    DateEdit::Kind kind;
    QDateTime value;  // invalid: refused
    const char* shown;
  } rows[] = {
      {"20261213", DateEdit::Kind::Date, {QDate(2026, 12, 13), QTime(0, 0)}, "2026/12/13"},
      {"2026/12/13", DateEdit::Kind::Date, {QDate(2026, 12, 13), QTime(0, 0)}, "2026/12/13"},
      {"2026/1/5", DateEdit::Kind::Date, {QDate(2026, 1, 5), QTime(0, 0)}, "2026/01/05"},
      {"2026-12-13", DateEdit::Kind::Date, {QDate(2026, 12, 13), QTime(0, 0)}, "2026/12/13"},
      {"18991231", DateEdit::Kind::Date, {QDate(1899, 12, 31), QTime(0, 0)}, "1899/12/31"},
      {"20991231", DateEdit::Kind::Date, {QDate(2099, 12, 31), QTime(0, 0)}, "2099/12/31"},
      {"18991230", DateEdit::Kind::Date, {}, ""},
      {"21000101", DateEdit::Kind::Date, {}, ""},
      {"20260230", DateEdit::Kind::Date, {}, ""},
      {"2026121", DateEdit::Kind::Date, {}, ""},
      {"202612131030", DateEdit::Kind::DateTime, {QDate(2026, 12, 13), QTime(10, 30)}, "2026/12/13 10:30:00"},
      {"20261213103045", DateEdit::Kind::DateTime, {QDate(2026, 12, 13), QTime(10, 30, 45)}, "2026/12/13 10:30:45"},
      {"2026/12/13 10:30", DateEdit::Kind::DateTime, {QDate(2026, 12, 13), QTime(10, 30)}, "2026/12/13 10:30:00"},
      {"20261213", DateEdit::Kind::DateTime, {QDate(2026, 12, 13), QTime(0, 0)}, "2026/12/13 00:00:00"},
      {"2026/12/13 25:00", DateEdit::Kind::DateTime, {}, ""},
      {"21000101", DateEdit::Kind::DateTime, {}, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    DateEdit d(nullptr, r.kind);
    d.show();
    QTest::keyClicks(&d, QString::fromLatin1(r.typed));
    EXPECT_TRUE(d.isModified()) << "every key the user types is a change";
    if (r.value.isValid()) {
      EXPECT_NO_THROW(d.checkEditValue());
      EXPECT_EQ(d.dateTime(), r.value);
      EXPECT_EQ(d.editValue(), r.kind == DateEdit::Kind::Date ? QVariant(r.value.date()) : QVariant(r.value));
      EXPECT_EQ(d.displayText(), QString::fromLatin1(r.shown));
    } else {
      QString message;
      try {
        d.checkEditValue();
      } catch (const Exception& e) {
        message = e.Message();
      }
      const bool outOfRange = QByteArray(r.typed).startsWith("1899") || QByteArray(r.typed).startsWith("2100");
      if (outOfRange)
        EXPECT_EQ(message, range);
      else
        EXPECT_TRUE(message.startsWith(QStringLiteral("「") + QString::fromLatin1(r.typed) + QStringLiteral("」不是正確的日期")))
            << message.toStdString();
      EXPECT_TRUE(d.isNull()) << "nothing is taken";
    }
  }
  // Letters are not typed at all.
  DateEdit d;
  d.show();
  QTest::keyClicks(&d, "ab20c26");
  EXPECT_EQ(d.text(), "2026");
  // Posting refuses a text that is no date also where no field is bound (a dialog's date), and
  // the text stays being edited.
  EXPECT_THROW(d.postEditValue(), Exception);
  EXPECT_TRUE(d.isModified());
}

// Up and Down step the part of the date under the cursor; an empty editor starts at today.
TEST(DateEditor, ArrowKeysStepThePartUnderTheCursor) {
  DateEdit d;
  d.show();
  QTest::keyClick(&d, Qt::Key_Up);
  EXPECT_EQ(d.date(), QDate::currentDate());
  EXPECT_TRUE(d.isModified());
  d.setEditValue(QDate(2023, 11, 30));
  d.setCursorPosition(9);  // the day
  QTest::keyClick(&d, Qt::Key_Up);
  EXPECT_EQ(d.date(), QDate(2023, 12, 1));
  d.setCursorPosition(6);  // the month
  QTest::keyClick(&d, Qt::Key_Down);
  EXPECT_EQ(d.date(), QDate(2023, 11, 1));
  d.setCursorPosition(2);  // the year
  QTest::keyClick(&d, Qt::Key_Up);
  EXPECT_EQ(d.date(), QDate(2024, 11, 1));
  EXPECT_EQ(d.text(), "2024/11/01");
  d.setEditValue(QDate(2099, 12, 31));
  d.setCursorPosition(9);
  QTest::keyClick(&d, Qt::Key_Up);
  EXPECT_EQ(d.date(), QDate(2099, 12, 31)) << "never past the range";
}

// The calendar drops down at the editor's date, or at today's month when it is empty; a date
// chosen in it with the keys is the editor's value, a change like a typed one.
TEST(DateEditor, TheCalendarOpensAtTheDateOrTodaysMonthAndHandsBackTheChoice) {
  DateEdit d;
  d.show();
  QTest::keyClick(&d, Qt::Key_F4);
  ASSERT_TRUE(d.isPopupOpen());
  QCalendarWidget* cal = d.calendarWidget();
  EXPECT_EQ(cal->yearShown(), QDate::currentDate().year());
  EXPECT_EQ(cal->monthShown(), QDate::currentDate().month());
  EXPECT_EQ(cal->minimumDate(), QDate(1899, 12, 31));
  EXPECT_EQ(cal->maximumDate(), QDate(2099, 12, 31));
  EXPECT_TRUE(d.isNull()) << "opening chooses nothing";
  EXPECT_FALSE(d.isModified());
  d.hidePopup();

  d.setEditValue(QDate(2023, 11, 24));
  QTest::keyClick(&d, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(d.isPopupOpen());
  EXPECT_EQ(cal->yearShown(), 2023);
  EXPECT_EQ(cal->monthShown(), 11);
  auto* view = cal->findChild<QTableView*>();
  ASSERT_TRUE(view);
  QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_FALSE(d.isPopupOpen());
  EXPECT_EQ(d.date(), QDate(2023, 11, 25));
  EXPECT_EQ(d.text(), "2023/11/25");
  EXPECT_TRUE(d.isModified());
}

TEST(TextEditor, UpperCaseAndPassword) {
  TextEdit e;
  e.setCharCase(CharCase::Upper);
  e.show();
  QTest::keyClicks(&e, "a12b");
  EXPECT_EQ(e.text(), "A12B");
  EXPECT_TRUE(e.isModified());
  e.setEditValue("xyz");
  EXPECT_EQ(e.text(), "XYZ");
  EXPECT_FALSE(e.isModified());
  e.setPassword(true);
  EXPECT_EQ(e.echoMode(), QLineEdit::Password);
  EXPECT_TRUE(hasLayoutBorder(&e));
  e.setBorderless(true);
  EXPECT_FALSE(hasLayoutBorder(&e));
}

TEST(CheckBoxEditor, ValuesNullAndGreying) {
  CheckBox c;
  CheckBoxProperties p;
  p.valueChecked = "Y";
  p.valueUnchecked = "N";
  p.clearWithDelete = true;
  c.setProperties(p);
  EXPECT_TRUE(c.editValue().isNull());
  int changes = 0, values = 0;
  QObject::connect(&c, &CheckBox::changed, [&] { ++changes; });
  QObject::connect(&c, &CheckBox::valueChanged, [&] { ++values; });
  c.show();
  c.click();
  EXPECT_EQ(c.editValue(), QVariant("Y"));
  c.click();
  EXPECT_EQ(c.editValue(), QVariant("N"));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(values, 2);
  QTest::keyClick(&c, Qt::Key_Delete);
  EXPECT_TRUE(c.isNull());
  EXPECT_EQ(values, 3);
  p.readOnly = true;
  c.setProperties(p);
  c.click();
  EXPECT_TRUE(c.isNull());
  EXPECT_TRUE(sameValue(QVariant(1), QVariant(1.0)));
  EXPECT_TRUE(sameValue(QVariant("1"), QVariant(1)));
  EXPECT_FALSE(sameValue(QVariant("Y"), QVariant("N")));
}

TEST(ProgressBarEditor, PositionStaysInRange) {
  ProgressBar b;
  b.setMax(10);
  b.setPosition(4);
  EXPECT_EQ(b.position(), 4);
  b.setPosition(11);
  EXPECT_EQ(b.position(), 10);
  b.setPosition(-1);
  EXPECT_EQ(b.position(), 0);
  b.setPosition(10);
  b.setMax(5);
  EXPECT_EQ(b.position(), 5);
}

TEST(CheckCombo, BitsAndText) {
  CheckComboBox c;
  CheckComboProperties p;
  p.items = {"防火管理人", "防護計畫", "複訓"};
  c.setProperties(p);
  c.setChecked(0, true);
  c.setChecked(2, true);
  EXPECT_EQ(c.editValue(), QVariant(qlonglong(5)));
  EXPECT_EQ(c.displayText(), "防火管理人;複訓");
  c.setEditValue(2);
  EXPECT_FALSE(c.isChecked(0));
  EXPECT_TRUE(c.isChecked(1));
}

TEST(EditorLookup, InnerControlsBelongToTheirEditor) {
  ComboBox combo;
  SpinEdit spin;
  EXPECT_EQ(Editor::of(combo.lineEdit()), &combo);
  EXPECT_EQ(Editor::of(&spin), &spin);
  QWidget plain;
  EXPECT_EQ(Editor::of(&plain), nullptr);
  combo.addItems({"甲", "乙"});
  EXPECT_EQ(combo.text(), "");  // adding entries chooses none
  combo.show();
  combo.showPopup();
  EXPECT_TRUE(combo.isPopupOpen());
  combo.hidePopup();
  EXPECT_FALSE(combo.isPopupOpen());
  MemoEdit memo;
  EXPECT_TRUE(memo.takesEnter());
  memo.setReadOnly(true);
  EXPECT_FALSE(memo.takesEnter());
}
