// The editing and the viewing controller on screen (offscreen): where the controls go,
// values typed, ticked, picked and pasted into real editors, the viewer, the sheets and
// the wheel.
#include "inspection/uEBookFrame.h"
#include "inspection/uSafeBook.h"
#include "platform/text/Codec950.h"
#include "platform/ui/Fonts.h"
#include "tests/inspection/RecordingControler.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Layout = std::function<void(TEBookControler&)>;

class FnBook : public TSafeBook {
 public:
  explicit FnBook(Layout f) : FLayout(std::move(f)) {}
  void CreateControls() override { FLayout(*Controler()); }

 private:
  Layout FLayout;
};

void load(TEBookControler& c, Layout f) { c.LoadEBook(std::make_unique<FnBook>(std::move(f))); }

std::string str(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

std::string str(const TEBookRect& r) { return str(QRect(r.Left, r.Top, r.Width, r.Height)); }

// A page with every kind of element. Editors: 1 text, 2 judgment combo, 3 list combo,
// 4 button editor, 5 script field, 6 and 7 check boxes, 8 field to the end, 9 memo.
void samplePage(TEBookControler& c) {
  c.nMaxWidth = 675;
  c.BorderLabel(25, 2, QStringLiteral("外觀"), false);
  c.Push();
  c.BorderLabel(135, 1, QStringLiteral("周圍狀況"), false);
  c.FullEditText(200, 1);
  c.ComboBox(45, 1, TSafeBook::JudgeItems());
  c.StringComboBox(180, 1, QStringLiteral("甲,乙,丙"));
  c.ButtonEdit(90, 1);
  c.Script(650, 1, QStringLiteral("區劃名稱:    #全區##局部#$"));
  c.Pop();
  c.Memo(675, 2, false);
  c.LabelText(QStringLiteral("備註"), 0, taCenter, tlCenter);
  c.Border(100, 1, false);
}

// A window the page control fills, shown offscreen.
struct Window {
  QWidget w;
  explicit Window(QWidget* frame) {
    w.resize(720, 400);
    frame->setParent(&w);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
  }
};

template <class T>
T* control(TEBookWidgetControler& c, int index) {
  const QList<QWidget*> all = c.EBookFrame()->ScrollBox()->Controls();
  if (index < 0 || index >= all.size()) return nullptr;
  return qobject_cast<T*>(all.at(index));
}

template <class T>
T* editor(TEBookFrame* f, int seq) {
  for (int i = 0; i < f->SheetCount(); ++i)
    for (QWidget* w : f->Sheet(i)->ScrollBox()->Controls())
      if (EBookTag(w) == seq)
        if (auto* t = qobject_cast<T*>(w)) return t;
  return nullptr;
}

// Types text key by key, also characters beyond ASCII (as an input method commits them).
void typeText(QWidget* w, const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(w, ch.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}

QColor pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

struct Expect {
  const char* kind;  // class name of the control
  int tag;
  QRect rect;
  QString text;  // caption or value shown
};

void checkControls(TEBookWidgetControler& c, const std::vector<Expect>& want) {
  const QList<QWidget*> all = c.EBookFrame()->ScrollBox()->Controls();
  ASSERT_EQ(static_cast<size_t>(all.size()), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    QWidget* w = all.at(static_cast<int>(i));
    const Expect& e = want[i];
    SCOPED_TRACE(testing::Message() << "control " << i << " " << e.kind);
    EXPECT_STREQ(w->metaObject()->className(), e.kind);
    EXPECT_EQ(EBookTag(w), e.tag);
    EXPECT_EQ(str(w->geometry()), str(e.rect));
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* l = qobject_cast<QLineEdit*>(w)) text = l->text();
    if (auto* b = qobject_cast<QCheckBox*>(w)) text = b->text();
    if (auto* b = qobject_cast<QComboBox*>(w)) text = b->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) text = m->toPlainText();
    EXPECT_EQ(text, e.text);
  }
}

const QString kStored = QStringLiteral(
    "1=abc\r\n2=○\r\n3=乙\r\n4=b4\r\n5=f5\r\n6=Y\r\n8=to end\r\n9=\" a\",b\r\n99=keep\r\n");

}  // namespace

// Captions measured with the screen font: "區劃名稱:" is 72 pixels wide, "全區" and "備註"
// 32, a line 18 high.
TEST(EBookEdit, PlacesEveryElement) {
  TEBookEdtControler c(kStored);
  EXPECT_EQ(c.xOffSet, 3);
  EXPECT_EQ(c.yOffSet, 3);
  load(c, samplePage);
  EXPECT_EQ(c.Seq(), 9);
  const QString blank;
  checkControls(c, {
      {"TEBookLabel", 0, {0, 0, 25, 45}, "外觀"},
      {"TEBookLabel", 0, {22, 0, 138, 23}, "周圍狀況"},
      {"TEBookTextEdit", 1, {157, 0, 203, 23}, "abc"},
      {"TEBookComboBox", 2, {357, 0, 48, 23}, "○"},
      {"TEBookComboBox", 3, {402, 0, 183, 23}, "乙"},
      {"TEBookButtonEdit", 4, {582, 0, 93, 23}, "b4"},
      // the script, from 25, 22: caption, field of four blanks, two check boxes, the rest
      {"TEBookLabel", 0, {24, 23, 77, 21}, "區劃名稱:"},
      {"TEBookTextEdit", 5, {105, 24, 43, 18}, "f5"},
      {"TEBookCheckBox", 6, {148, 23, 54, 23}, "全區"},
      {"TEBookCheckBox", 7, {202, 23, 54, 23}, "局部"},
      {"TEBookTextEdit", 8, {257, 24, 416, 18}, "to end"},
      // the field ends at 675: the row wraps to 25, 44; Pop returns to 0, 44
      {"TEBookMemo", 9, {0, 44, 675, 45}, " a\nb"},
      {"TEBookLabel", 0, {-1, 89, 37, 21}, "備註"},
      {"TEBookLabel", 0, {38, 88, 103, 23}, blank},
  });
  // Nothing was written back while the page was built.
  EXPECT_EQ(c.SortedData(), QStringLiteral("1=abc\r\n2=○\r\n3=乙\r\n4=b4\r\n5=f5\r\n6=Y\r\n"
                                           "8=to end\r\n9=\" a\",b\r\n99=keep\r\n"));
}

TEST(EBookEdit, ControlsTakeTheirSettings) {
  TEBookEdtControler c(kStored);
  load(c, [](TEBookControler& p) {
    samplePage(p);
    p.GetFont().Size = 8;
    p.FullEditText(200, 1);  // 10
    p.RestoreFont();
    p.Memo(100, 2, false);   // 11
  });
  TEBookFrame* f = c.EBookFrame();
  const QFont page = ui::screenFont(ui::kKaiFamily, 12);

  auto* caption = control<TEBookLabel>(c, 1);
  ASSERT_TRUE(caption);
  EXPECT_TRUE(caption->Bordered());
  EXPECT_TRUE(caption->wordWrap());
  EXPECT_EQ(caption->alignment(), Qt::AlignCenter);
  EXPECT_EQ(caption->font().pixelSize(), 16);
  EXPECT_EQ(QFontInfo(caption->font()).family(), QStringLiteral("AR PL UKai TW"));

  auto* text = control<TEBookLabel>(c, 12);
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->Bordered());
  EXPECT_TRUE(text->transparent());
  EXPECT_EQ(text->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);

  auto* edit = editor<TEBookTextEdit>(f, 1);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  auto* small = editor<TEBookTextEdit>(f, 10);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->font().pixelSize(), 11);  // the page font of its time

  auto* judge = editor<TEBookComboBox>(f, 2);
  ASSERT_TRUE(judge);
  EXPECT_EQ(judge->count(), 4);
  EXPECT_EQ(judge->itemText(0), QString());
  EXPECT_EQ(judge->itemText(2), QStringLiteral("Ｘ"));
  EXPECT_EQ(judge->dropDownRows(), 4);
  EXPECT_EQ(judge->listStyle(), widgets::ListStyle::EditList);
  EXPECT_EQ(judge->lineEdit()->alignment(), Qt::AlignCenter);
  auto* list = editor<TEBookComboBox>(f, 3);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->listStyle(), widgets::ListStyle::EditFixedList);
  EXPECT_EQ(list->dropDownRows(), 3);

  auto* box = editor<TEBookCheckBox>(f, 6);
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(editor<TEBookCheckBox>(f, 7)->isChecked());
  EXPECT_EQ(box->properties().valueChecked.toString(), QStringLiteral("Y"));

  auto* wide = editor<TEBookMemo>(f, 9);
  auto* narrow = editor<TEBookMemo>(f, 11);
  ASSERT_TRUE(wide && narrow);
  EXPECT_EQ(wide->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(narrow->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(narrow->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
  EXPECT_TRUE(wide->tabChangesFocus());
  // The memo keeps the page control's font even while the page font is smaller.
  EXPECT_EQ(wide->font().pixelSize(), page.pixelSize());
  EXPECT_EQ(editor<TEBookButtonEdit>(f, 4)->alignment(), Qt::AlignCenter);

  // Colours and borders as drawn.
  Window win(f);
  const QColor border = QColor(static_cast<QRgb>(EBookBorderColor));
  EXPECT_EQ(pixel(edit, 0, 0), border);
  EXPECT_EQ(pixel(edit, edit->width() - 1, edit->height() - 1), border);
  EXPECT_EQ(pixel(judge, 0, judge->height() / 2), border);
  EXPECT_EQ(pixel(judge, judge->width() / 2, 0), border);
  EXPECT_EQ(pixel(wide, 0, 10), border);
  EXPECT_EQ(pixel(caption, 0, 5), border);
  EXPECT_EQ(pixel(caption, 3, 3), QColor(166, 202, 240));
  EXPECT_EQ(pixel(f->ScrollBox()->viewport(), 700, 300), QColor(255, 251, 240));
  // A combo's edit field and its button (16 pixels) stand inside its border, also after it is
  // made wider and its font changes; the button takes the right-hand 16 pixels.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) judge->resize(judge->width() + 30, judge->height() + 4);
    if (round == 2) judge->setFont(ui::screenFont(ui::kKaiFamily, 10));
    QCoreApplication::processEvents();
    const QRect inside = judge->rect().adjusted(1, 1, -1, -1);
    EXPECT_EQ(judge->lineEdit()->geometry(), inside.adjusted(0, 0, -16, 0));
    EXPECT_EQ(pixel(judge, judge->width() - 1, judge->height() / 2), border);
    EXPECT_EQ(pixel(judge, judge->width() / 2, judge->height() - 1), border);
    // the button is drawn: not the edit field's white under it
    EXPECT_NE(pixel(judge, judge->width() - 10, judge->height() / 2), pixel(judge->lineEdit(), 2, 2));
  }
}

TEST(EBookEdit, SheetsAndTheLastControl) {
  TEBookEdtControler c;
  TEBookFrame* f = c.EBookFrame();
  EXPECT_EQ(f->parentWidget(), nullptr);
  EXPECT_EQ(f->Controler(), nullptr);
  load(c, [](TEBookControler& p) {
    p.FullEditText(100, 1);
    p.ButtonEdit(100, 1);
  });
  ASSERT_EQ(f->SheetCount(), 1);
  EXPECT_EQ(f->Sheet(0)->caption(), QStringLiteral("第1頁"));
  EXPECT_EQ(cp950::encode(f->tabText(0)).toHex(), QByteArray("b2c431adb6"));
  EXPECT_FALSE(f->tabBar()->isVisibleTo(f));
  EXPECT_TRUE(f->documentMode());  // no border
  EXPECT_FALSE(f->isWindow() && f->isVisible());  // loading never shows it as a window
  auto* last = qobject_cast<TEBookButtonEdit*>(c.GetLastControll());
  ASSERT_TRUE(last);
  EXPECT_EQ(EBookTag(last), 2);

  // A second sheet: tabs and border show, numbering runs on, controls go on the new sheet.
  c.NewPage();
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 0);
  c.FullEditText(100, 1);
  ASSERT_EQ(f->SheetCount(), 2);
  EXPECT_EQ(f->Sheet(1)->caption(), QStringLiteral("第2頁"));
  EXPECT_TRUE(f->tabBar()->isVisibleTo(f));
  EXPECT_FALSE(f->documentMode());
  EXPECT_EQ(f->ScrollBox(), f->Sheet(1)->ScrollBox());
  EXPECT_EQ(EBookTag(c.GetLastControll()), 3);
  EXPECT_EQ(f->Sheet(0)->ScrollBox()->Controls().size(), 2);
  EXPECT_EQ(str(c.GetLastControll()->geometry()), "0,0 100x23");
}

TEST(EBookEdit, LoadingFillsTheFrameInPlace) {
  QWidget host;
  host.resize(500, 300);
  TEBookEdtControler c;
  c.EBookFrame()->setParent(&host);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  load(c, [](TEBookControler& p) {
    p.FullEditText(100, 1);
    p.NewPage();
    p.FullEditText(100, 1);
  });
  EXPECT_TRUE(c.EBookFrame()->isVisible());
  EXPECT_EQ(c.EBookFrame()->currentIndex(), 0);  // the first sheet is selected
  QApplication::processEvents();
  EXPECT_EQ(c.EBookFrame()->geometry(), host.rect());
  EXPECT_TRUE(editor<TEBookTextEdit>(c.EBookFrame(), 1)->isVisible());
}

TEST(EBookEdit, FrameFreedByItsOwnerFirst) {
  auto host = std::make_unique<QWidget>();
  auto c = std::make_unique<TEBookEdtControler>(QStringLiteral("1=a\r\n"));
  load(*c, [](TEBookControler& p) { p.FullEditText(100, 1); });
  c->EBookFrame()->setParent(host.get());
  host.reset();  // the dialog goes first
  EXPECT_EQ(c->EBookFrame(), nullptr);
  EXPECT_EQ(c->SortedData(), QStringLiteral("1=a\r\n"));
  // Later elements still count, with nothing to show them on.
  c->Memo(100, 1, false);
  c->ComboBox(100, 1, TSafeBook::JudgeItems());
  c->NewPage();
  EXPECT_EQ(c->Seq(), 3);
  EXPECT_EQ(c->GetLastControll(), nullptr);
  c->ReadLoad(QStringLiteral("2=x\r\n"));
  EXPECT_EQ(c->ReadValue(2), QStringLiteral("x"));
  c.reset();
}

// Values typed, ticked, picked and pasted into the editors reach the stored text at once.
TEST(EBookEdit, ValuesRoundTripThroughTheEditors) {
  TEBookEdtControler c(kStored);
  load(c, samplePage);
  TEBookFrame* f = c.EBookFrame();
  Window win(f);

  auto* text = editor<TEBookTextEdit>(f, 1);
  text->setFocus();
  text->selectAll();
  typeText(text, QStringLiteral(" 12 "));
  EXPECT_EQ(c.ReadValue(1), QStringLiteral("12"));
  text->selectAll();
  typeText(text, QStringLiteral("   "));
  EXPECT_EQ(c.ReadValue(1), QString());
  EXPECT_FALSE(c.SortedData().contains(QStringLiteral("1=")));

  // Tick and untick with the mouse.
  auto* box = editor<TEBookCheckBox>(f, 7);
  const QPoint inBox(6, box->height() / 2);
  QTest::mouseClick(box, Qt::LeftButton, {}, inBox);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(c.ReadValue(7), QStringLiteral("Y"));
  QTest::mouseClick(box, Qt::LeftButton, {}, inBox);
  EXPECT_EQ(c.ReadValue(7), QString());
  auto* ticked = editor<TEBookCheckBox>(f, 6);
  QTest::mouseClick(ticked, Qt::LeftButton, {}, inBox);
  EXPECT_EQ(c.ReadValue(6), QString());

  // Pick from the judgment combo's list, then type a value that is not an item.
  auto* judge = editor<TEBookComboBox>(f, 2);
  judge->showPopup();
  QAbstractItemView* view = judge->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  const QModelIndex x = view->model()->index(2, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(x).center());
  EXPECT_EQ(judge->currentText(), QStringLiteral("Ｘ"));
  EXPECT_EQ(c.ReadValue(2), QStringLiteral("Ｘ"));
  judge->lineEdit()->selectAll();
  typeText(judge->lineEdit(), QStringLiteral("?"));
  EXPECT_EQ(c.ReadValue(2), QStringLiteral("?"));
  // The empty first item stores no line.
  judge->setCurrentIndex(0);
  EXPECT_EQ(c.ReadValue(2), QString());

  // The list combo takes only its items.
  auto* list = editor<TEBookComboBox>(f, 3);
  list->lineEdit()->selectAll();
  typeText(list->lineEdit(), QStringLiteral("丁"));
  EXPECT_EQ(c.ReadValue(3), QStringLiteral("乙"));
  list->lineEdit()->selectAll();
  typeText(list->lineEdit(), QStringLiteral("丙"));
  EXPECT_EQ(c.ReadValue(3), QStringLiteral("丙"));

  // A button handler that sets the text (as the pages' pickers do) is written back too.
  auto* button = editor<TEBookButtonEdit>(f, 4);
  QObject::connect(button, &widgets::ButtonEdit::buttonClick, button,
                   [button] { button->setText(QStringLiteral("picked")); });
  QTest::mouseClick(button->button(), Qt::LeftButton);
  EXPECT_EQ(c.ReadValue(4), QStringLiteral("picked"));

  // Memo lines as comma text.
  auto* memo = editor<TEBookMemo>(f, 9);
  memo->setFocus();
  memo->selectAll();
  typeText(memo, QStringLiteral(" "));
  QTest::keyClick(memo, Qt::Key_Return);
  typeText(memo, QStringLiteral("b"));
  EXPECT_EQ(c.ReadValue(9), QStringLiteral("\" \",b"));
  QTest::keyClick(memo, Qt::Key_Return);
  typeText(memo, QStringLiteral("say \"hi\", ok"));
  EXPECT_EQ(c.ReadValue(9), QStringLiteral("\" \",b,\"say \"\"hi\"\", ok\""));
  memo->selectAll();
  QTest::keyClick(memo, Qt::Key_Delete);
  EXPECT_EQ(c.ReadValue(9), QString());

  EXPECT_EQ(c.SortedData(), QStringLiteral("3=丙\r\n4=picked\r\n5=f5\r\n8=to end\r\n99=keep\r\n"));
}

// A line break pasted into a single-line editor becomes a blank: the pasted text cannot
// forge a line of another editor.
TEST(EBookEdit, PastedLineBreaksBecomeBlanks) {
  TEBookEdtControler c(QStringLiteral("5=f5\r\n"));
  load(c, samplePage);
  TEBookFrame* f = c.EBookFrame();
  Window win(f);
  struct Case {
    int seq;
    QLineEdit* line;
  };
  const std::vector<Case> cases = {
      {1, editor<TEBookTextEdit>(f, 1)},
      {2, editor<TEBookComboBox>(f, 2)->lineEdit()},
      {4, editor<TEBookButtonEdit>(f, 4)},
      {8, editor<TEBookTextEdit>(f, 8)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seq);
    ASSERT_TRUE(k.line);
    k.line->setFocus();
    k.line->clear();
    QApplication::clipboard()->setText(QStringLiteral("x\r\n5=y\nz"));
    QTest::keySequence(k.line, QKeySequence::Paste);
    EXPECT_EQ(k.line->text(), QStringLiteral("x 5=y z"));
    EXPECT_EQ(k.line->cursorPosition(), 7);
    EXPECT_EQ(c.ReadValue(k.seq), QStringLiteral("x 5=y z"));
    EXPECT_EQ(c.ReadValue(5), k.seq == 5 ? QStringLiteral("x 5=y z") : QStringLiteral("f5"));
  }
  // A line break in the middle of a typed text.
  auto* e = editor<TEBookTextEdit>(f, 1);
  e->setText(QStringLiteral("ab"));
  e->setCursorPosition(1);
  QApplication::clipboard()->setText(QStringLiteral("\r\n"));
  QTest::keySequence(e, QKeySequence::Paste);
  EXPECT_EQ(e->text(), QStringLiteral("a b"));
  EXPECT_EQ(e->cursorPosition(), 2);
  const QString stored = c.SortedData();
  EXPECT_EQ(stored.count(QStringLiteral("\r\n")), 5);  // one line per editor, nothing forged
  EXPECT_TRUE(stored.startsWith(QStringLiteral("1=a b\r\n")));
}

// The stored bytes are code page 950, sorted as the platform sorts them.
TEST(EBookEdit, StoredBytesExact) {
  TEBookEdtControler c;
  load(c, [](TEBookControler& p) {
    p.nMaxWidth = 675;
    for (int i = 0; i < 11; ++i) p.FullEditText(60, 1);
    p.CheckBox(QStringLiteral("甲"), 1);
    p.Memo(200, 2, false);
  });
  TEBookFrame* f = c.EBookFrame();
  Window win(f);
  auto type = [&](int seq, const QString& t) {
    auto* e = editor<TEBookTextEdit>(f, seq);
    e->setFocus();
    typeText(e, t);
  };
  type(11, QStringLiteral("\u3000合格"));
  type(2, QStringLiteral("Ｘ "));
  type(10, QStringLiteral("5"));
  type(1, QStringLiteral("○"));
  QTest::mouseClick(editor<TEBookCheckBox>(f, 12), Qt::LeftButton, {}, QPoint(6, 10));
  auto* memo = editor<TEBookMemo>(f, 13);
  memo->setFocus();
  typeText(memo, QStringLiteral("a,b"));
  QTest::keyClick(memo, Qt::Key_Return);
  typeText(memo, QStringLiteral("c"));
  const QByteArray bytes = cp950::encode(c.SortedData());
  // 1=○ / 10=5 / 11=<U+3000>合格 / 12=Y / 13="a,b",c / 2=Ｘ
  EXPECT_EQ(bytes.toHex(' '),
            QByteArray("31 3d a1 b3 0d 0a "
                       "31 30 3d 35 0d 0a "
                       "31 31 3d a1 40 a6 58 ae e6 0d 0a "
                       "31 32 3d 59 0d 0a "
                       "31 33 3d 22 61 2c 62 22 2c 63 0d 0a "
                       "32 3d a2 e6 0d 0a"));
}

TEST(EBookEdit, ReadLoadShowsNewValuesWithoutWritingBack) {
  TEBookEdtControler c(kStored);
  load(c, samplePage);
  TEBookFrame* f = c.EBookFrame();
  const QString imported = QStringLiteral("2=/\r\n7=Y\r\n9=one,\"t w o\"\r\n3=丙\r\n77=other\r\n");
  c.ReadLoad(imported);
  EXPECT_EQ(editor<TEBookTextEdit>(f, 1)->text(), QString());
  EXPECT_EQ(editor<TEBookComboBox>(f, 2)->currentText(), QStringLiteral("/"));
  EXPECT_EQ(editor<TEBookComboBox>(f, 3)->currentText(), QStringLiteral("丙"));
  EXPECT_EQ(editor<TEBookButtonEdit>(f, 4)->text(), QString());
  EXPECT_FALSE(editor<TEBookCheckBox>(f, 6)->isChecked());
  EXPECT_TRUE(editor<TEBookCheckBox>(f, 7)->isChecked());
  EXPECT_EQ(editor<TEBookMemo>(f, 9)->Lines(), (QStringList{"one", "t w o"}));
  // Exactly the imported lines, the unknown one included.
  EXPECT_EQ(c.SortedData(), QStringLiteral("2=/\r\n3=丙\r\n7=Y\r\n77=other\r\n9=one,\"t w o\"\r\n"));
}

TEST(EBookEdit, EmptyPageStaysEmpty) {
  TEBookEdtControler c{QString()};
  load(c, samplePage);
  for (QWidget* w : c.EBookFrame()->ScrollBox()->Controls()) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      EXPECT_TRUE(e->text().isEmpty());
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      EXPECT_FALSE(b->isChecked());
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
      EXPECT_TRUE(cb->currentText().isEmpty());
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      EXPECT_TRUE(m->toPlainText().isEmpty());
    }
  }
  EXPECT_EQ(c.SortedData(), QString());
}

// Memo lines: a last empty line and a single empty line survive a round trip.
TEST(EBookEdit, MemoLinesRoundTrip) {
  const std::vector<QStringList> cases = {
      {" ", "b"}, {" ", ""}, {""}, {"a", "", "c"}, {"\"q\"", "x,y"}, {"甲\u3000乙"}};
  for (const QStringList& lines : cases) {
    SCOPED_TRACE(lines.join('|').toStdString());
    TEBookEdtControler c;
    load(c, [](TEBookControler& p) { p.Memo(300, 3, false); });
    auto* memo = editor<TEBookMemo>(c.EBookFrame(), 1);
    memo->SetLines(lines);
    c.EditorChanged(memo);  // as the memo's change event does
    const QString stored = c.SortedData();
    EXPECT_EQ(stored, "1=" + EBookMemoValue(lines) + "\r\n");
    TEBookEdtControler back(stored);
    load(back, [](TEBookControler& p) { p.Memo(300, 3, false); });
    EXPECT_EQ(editor<TEBookMemo>(back.EBookFrame(), 1)->Lines(), lines);
  }
}

TEST(EBookView, PlacesEveryElementWithItsValue) {
  TEBookVieControler c(kStored);
  EXPECT_EQ(c.xOffSet, 3);
  EXPECT_EQ(c.yOffSet, 0);
  load(c, samplePage);
  const QString on = QStringLiteral("\u2611");
  const QString off = QStringLiteral("\u2610");
  checkControls(c, {
      {"TEBookLabel", 0, {0, 0, 25, 51}, "外觀"},
      {"TEBookLabel", 0, {22, 0, 138, 26}, "周圍狀況"},
      {"TEBookLabel", 1, {157, 0, 203, 26}, "abc"},
      {"TEBookLabel", 2, {357, 0, 48, 26}, "○"},
      {"TEBookLabel", 3, {402, 0, 183, 26}, "乙"},
      {"TEBookLabel", 4, {582, 0, 93, 26}, "b4"},
      {"TEBookLabel", 0, {24, 26, 77, 21}, "區劃名稱:"},
      {"TEBookLabel", 5, {105, 27, 43, 21}, "f5"},
      {"TEBookLabel", 6, {149, 26, 17, 23}, on},
      {"TEBookLabel", 0, {166, 26, 37, 23}, "全區"},
      // a check box takes the editor's room: glyph and caption, no gap after them
      {"TEBookLabel", 7, {203, 26, 17, 23}, off},
      {"TEBookLabel", 0, {220, 26, 37, 23}, "局部"},
      {"TEBookLabel", 8, {257, 27, 416, 21}, "to end"},
      {"TEBookLabel", 9, {0, 50, 675, 51}, " a\nb"},
      {"TEBookLabel", 0, {-1, 101, 37, 21}, "備註"},
      {"TEBookLabel", 0, {38, 100, 103, 26}, QString()},
  });
  const QList<QWidget*> all = c.EBookFrame()->ScrollBox()->Controls();
  auto label = [&](int i) { return qobject_cast<TEBookLabel*>(all.at(i)); };
  EXPECT_TRUE(label(2)->Bordered());            // text editor: bordered, left, centred
  EXPECT_EQ(label(2)->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_FALSE(label(7)->Bordered());           // field inside its cell: no border
  EXPECT_EQ(label(7)->alignment(), Qt::AlignCenter);
  EXPECT_EQ(label(3)->alignment(), Qt::AlignCenter);
  EXPECT_FALSE(label(6)->transparent());        // captions are filled
  EXPECT_EQ(label(8)->font().pixelSize(), 16);  // the glyph at 12 points
  EXPECT_EQ(QFontInfo(label(8)->font()).family(), QStringLiteral("AR PL UKai TW"));
  EXPECT_TRUE(label(13)->Bordered());
  // Nothing in the viewer edits anything.
  for (QWidget* w : all) EXPECT_TRUE(qobject_cast<QLabel*>(w)) << w->metaObject()->className();
  EXPECT_EQ(c.SortedData(), QStringLiteral("1=abc\r\n2=○\r\n3=乙\r\n4=b4\r\n5=f5\r\n6=Y\r\n"
                                           "8=to end\r\n9=\" a\",b\r\n99=keep\r\n"));
}

// A value longer than its cell keeps to the one line of its cell: it is cut short with "…" and
// the whole of it shows as the label's tip, instead of wrapping into lines cut off above and
// below. Values that fit show whole, without a tip.
TEST(EBookView, AValueLongerThanItsCellStaysOnOneLineWithTheWholeValueAsItsTip) {
  const QString longText = QStringLiteral("三樓東側走廊步行距離逾20公尺且設置位置被貨架遮蔽不易取用");
  struct Case {
    const char* name;
    int seq;  // in samplePage: 1 text 200 wide, 2 judgment, 3 combo, 4 button editor, 5 field
    QString value;
    bool cut;
  };
  const Case cases[] = {
      {"text cell", 1, longText, true},
      {"judgment", 2, QStringLiteral("待查核之項目"), true},
      {"combo", 3, longText, true},
      {"button editor", 4, QStringLiteral("2024/03/15更換新品"), true},
      {"field in running text", 5, longText, true},
      {"a text that fits", 1, QStringLiteral("步行距離逾20公尺"), false},
      {"a judgment that fits", 2, QStringLiteral("○"), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TEBookVieControler c(QStringLiteral("%1=%2\r\n").arg(k.seq).arg(k.value));
    load(c, samplePage);
    TEBookLabel* l = nullptr;
    for (QWidget* w : c.EBookFrame()->ScrollBox()->Controls())
      if (EBookTag(w) == k.seq) l = qobject_cast<TEBookLabel*>(w);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->wordWrap());
    const QFontMetrics fm(l->font());
    EXPECT_LE(fm.horizontalAdvance(l->text()), l->contentsRect().width() - l->indent() * (l->indent() > 0));
    if (k.cut) {
      EXPECT_TRUE(l->text().endsWith(QStringLiteral("…"))) << l->text().toStdString();
      EXPECT_TRUE(k.value.startsWith(l->text().chopped(1))) << l->text().toStdString();
      EXPECT_GT(l->text().size(), 1);
      EXPECT_EQ(l->toolTip(), k.value);
    } else {
      EXPECT_EQ(l->text(), k.value);
      EXPECT_TRUE(l->toolTip().isEmpty());
    }
  }
}

// Both controllers put each editor's control where the recording controller of the test
// kit, measuring with the same fonts, says it goes.
TEST(EBookView, ControllersAgreeWithTheRecording) {
  for (const TEBookPlaceMode mode : {TEBookPlaceMode::Edit, TEBookPlaceMode::View}) {
    const TEBookFontMetrics metrics;
    TEBookRecordingControler rec(kStored, mode, &metrics);
    load(rec, samplePage);
    std::unique_ptr<TEBookWidgetControler> c;
    if (mode == TEBookPlaceMode::Edit)
      c = std::make_unique<TEBookEdtControler>(kStored);
    else
      c = std::make_unique<TEBookVieControler>(kStored);
    load(*c, samplePage);
    const TEBookFrame* f = c->EBookFrame();
    for (const TEBookCall& call : rec.Editors()) {
      QWidget* w = nullptr;
      for (QWidget* x : f->ScrollBox()->Controls())
        if (EBookTag(x) == call.Seq) w = x;
      ASSERT_TRUE(w) << call.Seq;
      EXPECT_EQ(str(w->geometry()), str(call.Rect)) << call.ToString().toStdString();
    }
  }
}

TEST(EBookSheet, WheelScrollsAWholePage) {
  TEBookEdtControler c;
  load(c, [](TEBookControler& p) {
    p.nMaxWidth = 1200;
    for (int row = 0; row < 60; ++row) {
      p.FullEditText(1000, 1);
      p.ComboBox(200, 1, TSafeBook::JudgeItems());
    }
  });
  TEBookFrame* f = c.EBookFrame();
  Window win(f);
  TEBookScrollBox* box = f->ScrollBox();
  QScrollBar* v = box->verticalScrollBar();
  QScrollBar* h = box->horizontalScrollBar();
  ASSERT_GT(v->maximum(), 2 * v->pageStep());
  ASSERT_GT(h->maximum(), 0);

  auto wheel = [](QWidget* target, int delta, Qt::KeyboardModifiers mods) {
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    // As from the window system (sendEvent would make it synthesized): it propagates to
    // the parents while ignored.
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(target, &e);
    return e.isAccepted();
  };
  EXPECT_TRUE(wheel(box->viewport(), -120, Qt::NoModifier));
  EXPECT_EQ(v->value(), v->pageStep());
  // Over a text editor the step reaches the page too.
  wheel(editor<TEBookTextEdit>(f, 1), -120, Qt::NoModifier);
  EXPECT_EQ(v->value(), 2 * v->pageStep());
  wheel(box->viewport(), 120, Qt::NoModifier);
  EXPECT_EQ(v->value(), v->pageStep());
  wheel(box->viewport(), 0, Qt::NoModifier);  // a zero delta counts as up
  EXPECT_EQ(v->value(), 0);
  wheel(box->viewport(), -120, Qt::ShiftModifier);
  EXPECT_EQ(h->value(), std::min(h->maximum(), h->pageStep()));
  EXPECT_EQ(v->value(), 0);

  // An unfocused combo keeps its value; the page moves.
  auto* combo = editor<TEBookComboBox>(f, 2);
  combo->setCurrentIndex(1);
  const QString before = c.SortedData();
  wheel(combo, -120, Qt::NoModifier);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(v->value(), v->pageStep());
  EXPECT_EQ(c.SortedData(), before);

  // The focused combo takes the wheel itself.
  combo->setFocus();
  wheel(combo, -120, Qt::NoModifier);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(v->value(), v->pageStep());
  EXPECT_EQ(c.ReadValue(2), QStringLiteral("Ｘ"));

  // MouseWheelScroll itself flags the event handled.
  bool handled = false;
  f->Sheet(0)->MouseWheelScroll(nullptr, Qt::NoModifier, -1, QPoint(), handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(v->value(), 2 * v->pageStep());
}

TEST(EBookPresets, SharedItems) {
  EXPECT_EQ(EBookTextItem(), EBookTextItem());
  EXPECT_EQ(EBookTextItem()->Alignment, Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_TRUE(EBookLabelItem()->WordWrap);
  EXPECT_EQ(EBookLabelItem()->Alignment, Qt::AlignCenter);
  const widgets::CheckBoxProperties& p = EBookCheckBoxItem()->Properties;
  EXPECT_EQ(p.valueChecked.toString(), QStringLiteral("Y"));
  EXPECT_EQ(p.valueUnchecked.toString(), QString());
  EXPECT_FALSE(p.nullShowsGrayed);
  // A missing value shows unticked and stores nothing.
  TEBookEdtControler c(QStringLiteral("1=N\r\n"));
  load(c, [](TEBookControler& x) {
    x.CheckBox(QStringLiteral("甲"), 1);
    x.CheckBox(QStringLiteral("乙"), 1);
  });
  EXPECT_FALSE(editor<TEBookCheckBox>(c.EBookFrame(), 1)->isChecked());
  EXPECT_FALSE(editor<TEBookCheckBox>(c.EBookFrame(), 2)->isChecked());
  EXPECT_EQ(editor<TEBookCheckBox>(c.EBookFrame(), 2)->editValue().toString(), QString());
}
