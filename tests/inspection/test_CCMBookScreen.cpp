// The inspection pages on screen (offscreen): every described page in the editing and the
// viewing controller, values typed into every editor saved and reloaded, captions in their
// boxes with the screen fonts, and the action editor's replacement-date dialog.
#include "inspection/uCCMActionEdit.h"
#include "inspection/uCCMBook.h"
#include "inspection/uEBookFrame.h"
#include "lib/uDialog.h"
#include "platform/ui/ModalSeam.h"
#include "platform/widgets/Editors.h"
#include "tests/inspection/RecordingControler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

std::vector<int> Kinds() {
  std::vector<int> kinds;
  for (int k = 1; k <= CCMPageKindCount; ++k)
    if (HasCCMPageDescription(k)) kinds.push_back(k);
  return kinds;
}

void Load(TEBookControler& c, int kind) {
  c.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
}

// The page's editors by number.
std::map<int, QWidget*> Editors(TEBookWidgetControler& c) {
  std::map<int, QWidget*> out;
  for (QWidget* w : c.EBookFrame()->ScrollBox()->Controls())
    if (EBookTag(w) > 0) out[EBookTag(w)] = w;
  return out;
}

// What a user types into editor n, and the value line it makes. Texts carry blanks, commas
// and quotes; judgments take each item in turn and now and then a text of their own; every
// other check box is ticked; the memo gets two lines.
struct Typed {
  std::function<void(QWidget*)> type;
  QString stored;  // empty: no line
};

Typed TypeInto(QWidget* w, int n) {
  if (qobject_cast<TEBookMemo*>(w)) {
    return {[](QWidget* x) { static_cast<TEBookMemo*>(x)->setPlainText(QStringLiteral("第一行, \"乙\"\n第二行")); },
            QStringLiteral("\"第一行, \"\"乙\"\"\",第二行")};
  }
  if (qobject_cast<QCheckBox*>(w)) {
    const bool tick = n % 2 == 1;
    return {[tick](QWidget* x) { static_cast<QCheckBox*>(x)->setChecked(tick); },
            tick ? QStringLiteral("Y") : QString()};
  }
  if (qobject_cast<QComboBox*>(w)) {
    const int pick = n % 5;  // 0 to 3: an item (0 is the empty item), 4: a text of its own
    if (pick == 4)
      return {[](QWidget* x) { static_cast<QComboBox*>(x)->setEditText(QStringLiteral(" 待查 ")); },
              QStringLiteral("待查")};
    static const QString items[] = {QString(), QStringLiteral("○"), QStringLiteral("Ｘ"), QStringLiteral("/")};
    return {[pick](QWidget* x) { static_cast<QComboBox*>(x)->setCurrentIndex(pick); }, items[pick]};
  }
  if (qobject_cast<QLineEdit*>(w)) {
    const QString text = QStringLiteral(" 第%1格,\"內容\" ").arg(n);
    return {[text](QWidget* x) { static_cast<QLineEdit*>(x)->setText(text); },
            QStringLiteral("第%1格,\"內容\"").arg(n)};
  }
  return {nullptr, QString()};
}

std::map<int, QString> Lines(const QString& data) {
  std::map<int, QString> out;
  for (const QString& line : data.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const auto eq = line.indexOf(u'=');
    out[line.left(eq).toInt()] = line.mid(eq + 1);
  }
  return out;
}

}  // namespace

TEST(CCMBookScreen, EveryPageOpensInBothControllersWithItsEditorsWhereTheLayoutPutsThem) {
  for (int k : Kinds()) {
    TEBookRecordingControler plan;
    Load(plan, k);
    std::map<int, TEBookCall> planned;
    for (const TEBookCall& x : plan.Editors()) planned[x.Seq] = x;

    TEBookEdtControler edit;
    Load(edit, k);
    TEBookVieControler view;
    Load(view, k);
    for (TEBookWidgetControler* c : {static_cast<TEBookWidgetControler*>(&edit),
                                     static_cast<TEBookWidgetControler*>(&view)}) {
      const bool editing = c == &edit;
      ASSERT_EQ(c->EBookFrame()->SheetCount(), 1) << k;
      const std::map<int, QWidget*> editors = Editors(*c);
      ASSERT_EQ(static_cast<int>(editors.size()), CCMPageKind(k).EditorCount) << k;
      EXPECT_EQ(editors.rbegin()->first, CCMPageKind(k).EditorCount) << k;
      for (const auto& [seq, w] : editors) {
        const TEBookCall& p = planned.at(seq);
        if (editing) {
          // cells of a fixed width stand exactly where the plan puts them
          if (p.Kind == TEBookCallKind::FullEditText || p.Kind == TEBookCallKind::ComboBox ||
              p.Kind == TEBookCallKind::Memo || p.Kind == TEBookCallKind::ButtonEdit) {
            EXPECT_EQ(w->geometry(), QRect(p.Rect.Left, p.Rect.Top, p.Rect.Width, p.Rect.Height))
                << "page " << k << " editor " << seq;
          }
          const bool rightKind =
              p.Kind == TEBookCallKind::Memo       ? qobject_cast<TEBookMemo*>(w) != nullptr
              : p.Kind == TEBookCallKind::CheckBox ? qobject_cast<QCheckBox*>(w) != nullptr
              : p.Kind == TEBookCallKind::ComboBox ? qobject_cast<QComboBox*>(w) != nullptr
                                                   : qobject_cast<QLineEdit*>(w) != nullptr;
          EXPECT_TRUE(rightKind) << "page " << k << " editor " << seq;
        } else {
          EXPECT_NE(qobject_cast<TEBookLabel*>(w), nullptr) << "page " << k << " editor " << seq;
        }
      }
    }
  }
}

TEST(CCMBookScreen, ValuesTypedIntoEveryEditorSurviveSaveAndReloadByteForByte) {
  for (int k : Kinds()) {
    std::map<int, QString> expected;
    std::set<int> textual;  // editors whose value the viewer shows as text
    QString saved;
    {
      TEBookEdtControler c;
      Load(c, k);
      for (const auto& [seq, w] : Editors(c)) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) textual.insert(seq);
        const Typed t = TypeInto(w, seq);
        ASSERT_TRUE(t.type) << "page " << k << " editor " << seq;
        t.type(w);
        if (!t.stored.isEmpty()) expected[seq] = t.stored;
      }
      saved = c.SortedData();
    }
    ASSERT_EQ(Lines(saved), expected) << "page " << k;
    // Reloaded: every editor shows what was typed, and saving again gives the same bytes.
    TEBookEdtControler again(saved);
    Load(again, k);
    for (const auto& [seq, w] : Editors(again)) {
      const auto it = expected.find(seq);
      const QString value = it == expected.end() ? QString() : it->second;
      if (auto* m = qobject_cast<TEBookMemo*>(w))
        EXPECT_EQ(m->Lines(), QStringList({"第一行, \"乙\"", "第二行"})) << k;
      else if (auto* b = qobject_cast<QCheckBox*>(w))
        EXPECT_EQ(b->isChecked(), value == QLatin1String("Y")) << k << " " << seq;
      else if (auto* cb = qobject_cast<QComboBox*>(w))
        EXPECT_EQ(cb->currentText(), value) << k << " " << seq;
      else
        EXPECT_EQ(qobject_cast<QLineEdit*>(w)->text(), value) << k << " " << seq;
    }
    EXPECT_EQ(again.SortedData().toUtf8(), saved.toUtf8()) << "page " << k;
    // The viewer shows the same values in the same cells (one cut short shows whole as its tip).
    TEBookVieControler view(saved);
    Load(view, k);
    for (const auto& [seq, w] : Editors(view)) {
      auto* label = qobject_cast<TEBookLabel*>(w);
      ASSERT_NE(label, nullptr);
      if (!textual.count(seq)) continue;
      const auto it = expected.find(seq);
      const QString whole = label->toolTip().isEmpty() ? label->text() : label->toolTip();
      EXPECT_EQ(whole, it == expected.end() ? QString() : it->second) << k << " " << seq;
    }
  }
}

namespace {

// A book that lays out one template or builder by name.
class NamedBlock : public TCCMBook {
 public:
  explicit NamedBlock(QString name) : FName(std::move(name)) {}
  void CreateControls() override {
    Controler()->nMaxWidth = 675;
    Add(FName);
  }

 private:
  QString FName;
};

// Bordered captions whose lines do not fit their box in the screen fonts (a few pixels of a
// line's leading may fall outside; no line may).
QStringList Overflowing(TEBookEdtControler& c) {
  QStringList out;
  for (QWidget* w : c.EBookFrame()->ScrollBox()->Controls()) {
    auto* label = qobject_cast<TEBookLabel*>(w);
    if (!label || !label->Bordered() || label->text().isEmpty()) continue;
    const QRect inside = label->contentsRect();
    const QRect need =
        label->fontMetrics().boundingRect(inside, Qt::TextWordWrap | Qt::AlignCenter, label->text());
    if (need.height() > inside.height() + label->fontMetrics().height() / 3 || need.width() > inside.width())
      out << QStringLiteral("\"%1\" needs %2x%3 in %4x%5")
                 .arg(label->text())
                 .arg(need.width())
                 .arg(need.height())
                 .arg(inside.width())
                 .arg(inside.height());
  }
  return out;
}

}  // namespace

TEST(CCMBookScreen, CaptionsFitTheirBoxesInTheScreenFonts) {
  for (int k : Kinds()) {
    TEBookEdtControler c;
    Load(c, k);
    const QStringList over = Overflowing(c);
    EXPECT_TRUE(over.isEmpty()) << "page " << k << ": " << qPrintable(over.join(QStringLiteral("; ")));
  }
  for (const QString& name : TCCMBook::TemplateNames() + TCCMBook::BuilderNames()) {
    if (name.startsWith(QLatin1String("AddResultRow")) || name.startsWith(QLatin1String("AddJudge")))
      continue;  // rows: they take their height
    TEBookEdtControler c;
    c.LoadEBook(std::make_unique<NamedBlock>(name));
    EXPECT_EQ(Overflowing(c), QStringList()) << qPrintable(name);
  }
}

// ---------------------------------------------------------------------------------------
// The action editor

namespace {

class ActionBook : public TCCMBook {
 public:
  void CreateControls() override {
    Controler()->nMaxWidth = 675;
    Controler()->BorderLabel(560, 1, QStringLiteral("安全插梢"), false);
    AddActionEdit(115, 1);
  }
};

// Answers the dialog: sets the date (null for none) and confirms, or cancels.
ui::ModalHandler Answer(const QDate& date, bool confirm, QString* caption = nullptr,
                        QSize* size = nullptr, QString* dateCaption = nullptr) {
  return [=](const ui::ModalRequest& r) {
    auto* d = static_cast<TAskConfirmDialog*>(r.dialog);
    auto* edit = d->findChild<TevDateEdit*>();
    EXPECT_NE(edit, nullptr);
    if (!edit) return ui::ModalAnswer::of(ui::mrCancel);
    EXPECT_TRUE(edit->isNull());  // it always starts empty
    if (caption) *caption = d->lcDialog->Root()->Caption();
    if (size) *size = QSize(d->Width(), d->Height());
    if (dateCaption && edit->LayoutItem) *dateCaption = edit->LayoutItem->caption();
    if (date.isValid()) edit->setEditValue(date);
    return ui::ModalAnswer::of(confirm ? ui::mrOk : ui::mrCancel);
  };
}

}  // namespace

TEST(CCMActionEdit, TheButtonWritesTheReplacementDate) {
  TEBookEdtControler c;
  c.LoadEBook(std::make_unique<ActionBook>());
  auto* editor = qobject_cast<TEBookButtonEdit*>(Editors(c).at(1));
  ASSERT_NE(editor, nullptr);
  QString caption, dateCaption;
  QSize size;
  {
    ui::ModalScript script;
    script.then(Answer(QDate(2024, 3, 15), true, &caption, &size, &dateCaption));
    QTest::mouseClick(editor->button(), Qt::LeftButton);
    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_EQ(script.pending(), 0);
  }
  EXPECT_EQ(caption, QStringLiteral("處置措施"));
  EXPECT_EQ(dateCaption, QStringLiteral("更新日期"));
  EXPECT_EQ(size, QSize(250, 150));
  EXPECT_EQ(editor->text(), QStringLiteral("2024/03/15更換新品"));
  EXPECT_EQ(c.SortedData(), QStringLiteral("1=2024/03/15更換新品\r\n"));
  // A second date replaces the first.
  {
    ui::ModalScript script;
    script.then(Answer(QDate(2025, 1, 2), true));
    emit editor->buttonClick(0);
  }
  EXPECT_EQ(c.SortedData(), QStringLiteral("1=2025/01/02更換新品\r\n"));
  // Cancelling changes nothing.
  {
    ui::ModalScript script;
    script.then(Answer(QDate(2026, 6, 6), false));
    emit editor->buttonClick(0);
  }
  EXPECT_EQ(editor->text(), QStringLiteral("2025/01/02更換新品"));
  // Confirming without a date writes the words alone.
  {
    ui::ModalScript script;
    script.then(Answer(QDate(), true));
    emit editor->buttonClick(0);
  }
  EXPECT_EQ(c.SortedData(), QStringLiteral("1=更換新品\r\n"));
}

TEST(CCMActionEdit, ViewerShowsTheTextAndHasNoButton) {
  TEBookVieControler c(QStringLiteral("1=2024/03/15更換新品\r\n"));
  c.LoadEBook(std::make_unique<ActionBook>());
  auto* label = qobject_cast<TEBookLabel*>(Editors(c).at(1));
  ASSERT_NE(label, nullptr);
  // longer than the cell's one line: cut short, whole as the tip
  EXPECT_EQ(label->toolTip(), QStringLiteral("2024/03/15更換新品"));
  EXPECT_TRUE(label->text().startsWith(QStringLiteral("2024/03/15"))) << label->text().toStdString();
  // the handler ignores anything that is not a button editor
  ui::ModalScript script;
  ActionEditButtonClick(label, 0);
  EXPECT_EQ(script.requests().size(), 0);
}
