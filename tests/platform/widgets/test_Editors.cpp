// Editors: empty dates, character case, check box values, progress limits, check combos.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "platform/widgets/ComboEditors.h"
#include "platform/widgets/Editors.h"
#include "platform/widgets/LayoutControl.h"
#include "platform/widgets/ListEditors.h"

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
