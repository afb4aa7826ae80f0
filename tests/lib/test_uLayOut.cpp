// The screen builder: sizes counted as the screens count them, placement in groups,
// actions and buttons.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "lib/uDialog.h"
#include "lib/uLayOut.h"
#include "platform/text/Codec950.h"
#include "platform/ui/Align.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"
#include "tests/lib/TestRecord.h"

using widgets::FieldKind;

namespace {

// A window holding a layout control, in the default or the larger look.
struct Screen {
  // Parent for the layout control; at 700 by 500 the stretched items and the right-aligned buttons
  // have a known width to fill.
  QWidget window;
  // Layout control created on the window; every test reaches its groups and actions through this
  // pointer.
  TevLayOutControl* lc;
  // Passing true switches to the larger look before any item is made, so every editor and group
  // built afterwards takes its sizes from that look.
  explicit Screen(bool large = false) {
    window.resize(700, 500);
    lc = TevLayOutControl::CreateByOwner(&window);
    // The look is set right after creation; groups and items made before this call would keep the
    // default look.
    if (large) lc->setLook(TevLayOutControl::Dialog16Layout());
  }
  // Main group of the layout control; reading it first also fixes the main group as vertical, as
  // MainGroupDirectionIsDecidedByTheFirstRead checks.
  TevLayoutGroup* g() { return lc->Group(); }
};

// Lets the event loop go idle once.
void runIdle() {
  // A local loop quit by a 30 ms single-shot timer, so events posted before the call, such as the
  // idle pass that runs action rules, get processed before the test reads any state.
  QEventLoop loop;
  QTimer::singleShot(30, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

// Each case builds one editor through a lambda and checks its width in the default look and in the
// larger one; the data-bound cases read fields from a record made fresh for each case.
TEST(ScreenBuilderSizes, EditorWidthsInBothLooks) {
  struct Case {
    const char* what;
    // The record is passed so the data-bound cases can pick a field by name; the unbound ones
    // ignore it.
    std::function<QWidget*(TevLayoutGroup*, TestRecord&)> make;
    int width;       // default look
    int largeWidth;  // larger look
  };
  const std::vector<Case> cases = {
      {"text edit of 10", [](TevLayoutGroup* g, TestRecord&) { return g->NewTextEdit(avTop, ahLeft, "x", 10); }, 86, 86},
      {"text edit of 0 keeps the default",
       [](TevLayoutGroup* g, TestRecord&) { return g->NewTextEdit(avTop, ahLeft, "x", 0); },
       widgets::defaults::kEditWidth, widgets::defaults::kEditWidth},
      {"password edit of 8", [](TevLayoutGroup* g, TestRecord&) { return g->NewPasswordEdit(avTop, ahLeft, "x", 8); }, 70, 70},
      {"combo box of 10", [](TevLayoutGroup* g, TestRecord&) { return g->NewComboBox(avTop, ahLeft, "x", 10); }, 106, 136},
      {"spin edit of 3", [](TevLayoutGroup* g, TestRecord&) { return g->NewSpinEdit(avTop, ahLeft, "x", 3); }, 50, 50},
      {"button edit of 4", [](TevLayoutGroup* g, TestRecord&) { return g->NewButtonEdit(avTop, ahLeft, "x", 4); }, 58, 58},
      {"image combo of 5", [](TevLayoutGroup* g, TestRecord&) { return g->NewImageComboBox(avTop, ahLeft, "x", 5); }, 66, 66},
      {"lookup combo of 0", [](TevLayoutGroup* g, TestRecord&) { return g->NewLookupComboBox(avTop, ahLeft, "x", 0); }, 26, 26},
      {"date edit", [](TevLayoutGroup* g, TestRecord&) { return g->NewDateEdit(avTop, ahLeft, "x"); }, 106, 106},
      {"time edit h:m:s", [](TevLayoutGroup* g, TestRecord&) { return g->NewTimeEdit(avTop, ahLeft, tfHourMinSec); }, 90, 90},
      {"time edit h:m", [](TevLayoutGroup* g, TestRecord&) { return g->NewTimeEdit(avTop, ahLeft, tfHourMin); }, 66, 66},
      {"time edit h", [](TevLayoutGroup* g, TestRecord&) { return g->NewTimeEdit(avTop, ahLeft, tfHour); }, 42, 42},
      {"label of 5", [](TevLayoutGroup* g, TestRecord&) { return g->NewLabel(avTop, ahLeft, "abc", 5, 0); }, 46, 46},
      {"static label of 2 Chinese + 2 Latin",
       [](TevLayoutGroup* g, TestRecord&) { return g->NewStaticLabel(avTop, ahLeft, "x", "中文ab"); }, 54, 72},
      {"check box 已受理 (6 bytes)",
       [](TevLayoutGroup* g, TestRecord&) { return g->NewCheckBox("已受理", ahLeft, avTop); }, 74, 92},
      {"temporary check box of 3 characters",
       [](TevLayoutGroup* g, TestRecord&) { return g->NewTempCheckBox("已受理", ahLeft); }, 74, 92},
      {"key check box of 3 characters",
       [](TevLayoutGroup* g, TestRecord&) { return g->NewKeyCheckBox("K", "已受理"); }, 74, 74},
      {"list view", [](TevLayoutGroup* g, TestRecord&) { return g->NewListView(avTop, ahLeft, "x", 3); }, 500, 500},
      {"text on a field of display width 20",
       [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBTextEdit(avTop, ahLeft, r.field("NAME")); }, 166, 226},
      {"label on a field of display width 20",
       [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBLabel(avTop, ahLeft, r.field("NAME"), true); }, 194, 252},
      {"static text on a field of display width 20",
       [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBStaticText(avTop, ahLeft, r.field("NAME"), true); }, 166, 226},
      {"check box on a field labelled 已受理",
       [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBCheckBox(avTop, ahLeft, r.field("ACC")); }, 74, 74},
      {"date-time with hours and minutes",
       [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBDateTimeEdit(avTop, ahLeft, r.field("ADATE"), tfHourMin); }, 162, 204},
      {"date-time with seconds",
       [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBDateTimeEdit(avTop, ahLeft, r.field("ADATE"), tfHourMinSec); }, 186, 240},
      {"date on a field", [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBDateEdit(avTop, ahLeft, r.field("ADATE")); }, 106, 136},
      {"time on a field", [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBTimeEdit(avTop, ahLeft, r.field("ADATE"), tfHourMin, true); }, 66, 60},
      {"lookup on a field of size 6", [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBLookupComboBox(avTop, ahLeft, r.field("CODE"), nullptr); }, 74, 74},
      {"spin on a field of display width 5", [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBSpinEdit(avTop, ahLeft, r.field("CODE")); }, 66, 66},
      {"memo on a field of display width 20", [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBMemoEdit(avTop, ahLeft, r.field("NAME"), false); }, 166, 166},
      {"static memo on a field of display width 20", [](TevLayoutGroup* g, TestRecord& r) { return g->NewDBStaticMemo(avTop, ahLeft, r.field("NAME"), false, false); }, 186, 186},
  };
  // Every case runs twice, first in the default look, then in the larger one, each time on a new
  // screen.
  for (bool large : {false, true}) {
    for (const Case& c : cases) {
      // A fresh screen per case keeps earlier editors from sharing the group and changing the
      // layout being measured.
      Screen s(large);
      TestRecord rec;
      // As the case names show, the third argument is the display width and the fourth the size:
      // NAME has display width 20, CODE has display width 5 and size 6.
      rec.add("NAME", "名稱", 20, 40);
      rec.add("ACC", "已受理", 1, 1);
      rec.add("ADATE", "日期", 10, 0, FieldKind::DateTime);
      rec.add("CODE", "代碼", 5, 6);
      // The data source is set before the editor is made, so the bound factories find a source to
      // attach to.
      s.lc->DataSource = &rec;
      // The factory returns the editor as a plain widget; only its width is compared here.
      QWidget* w = c.make(s.g(), rec);
      // Widths are read only after the layout has been applied, because stretched items get their
      // final size from the layout.
      s.lc->ensureLayout();
      // The failure message names the case and, in the larger look, adds a marker, since the same
      // case runs in both looks.
      EXPECT_EQ(w->width(), large ? c.largeWidth : c.width) << c.what << (large ? " (larger look)" : "");
    }
  }
}

// The edit height is 21 in the default look and 26 in the larger one; combo boxes and date-time
// editors follow it, while the plain text edit stays at 21 in both.
TEST(ScreenBuilderSizes, HeightsFollowTheLook) {
  TestRecord rec;
  rec.add("ADATE", "日期", 10, 0, FieldKind::DateTime);
  for (bool large : {false, true}) {
    Screen s(large);
    s.lc->DataSource = &rec;
    // EditHeight reports the height the group gives the editors that follow the look.
    EXPECT_EQ(s.g()->EditHeight(), large ? 26 : 21);
    EXPECT_EQ(s.g()->NewDBDateTimeEdit(avTop, ahLeft, rec.field("ADATE"), tfHourMin)->height(), large ? 26 : 21);
    EXPECT_EQ(s.g()->NewComboBox(avTop, ahLeft, "x", 3)->height(), large ? 26 : 21);
    // Unlike the other two editors, the plain text edit keeps 21 even in the larger look.
    EXPECT_EQ(s.g()->NewTextEdit(avTop, ahLeft, "x", 3)->height(), 21);
  }
}

// A label sizes itself only when made with width 0 and not stretched; a given width stays fixed
// when the caption changes, and a height argument is applied as given.
TEST(ScreenBuilderSizes, LabelsSizeThemselvesOnlyWithoutWidth) {
  Screen s;
  TevLabel* a = s.g()->NewLabel(avTop, ahLeft, "申報案件", 0, 0);
  // Width 0 with left alignment turns auto size on, so the width equals the size hint.
  EXPECT_TRUE(a->autoSize());
  EXPECT_EQ(a->width(), a->sizeHint().width());
  const int before = a->width();
  // Doubling the caption must widen an auto-sized label.
  a->setCaption("申報案件申報案件");
  EXPECT_GT(a->width(), before);
  TevLabel* b = s.g()->NewLabel(avTop, ahLeft, "申報案件", 5, 0);
  // With width 5 the label does not size itself; a longer caption leaves it at 46.
  EXPECT_FALSE(b->autoSize());
  b->setCaption("申報案件申報案件");
  EXPECT_EQ(b->width(), 46);
  // Client alignment turns auto size off even with width 0, leaving the width to the layout.
  TevLabel* c = s.g()->NewLabel(avTop, ahClient, "x", 0, 0);
  EXPECT_FALSE(c->autoSize());
  EXPECT_EQ(c->LayoutItem->alignHorz(), ahClient);
  // The last argument sets the height, here 30.
  EXPECT_EQ(s.g()->NewLabel(avTop, ahLeft, "x", 2, 30)->height(), 30);
}

// The width of a check combo comes from the byte lengths of its repository items; a stretched one
// is sized by the layout, and one without a repository gets the default editor width.
TEST(ScreenBuilderSizes, CheckComboWidthCountsItemBytes) {
  Screen s;
  auto* rep = new TevEditRepositoryCheckComboBoxItem(&s.window);
  // The items give the byte counts 2, 2 and 4, which yield the expected width of 104.
  rep->Properties.items = {"甲", "乙", "丙丁"};  // 2 + 2 + 4 bytes
  EXPECT_EQ(s.g()->NewCheckComboBox(avTop, ahLeft, "x", rep)->width(), 104);
  // Stretched across, the width is left to the layout.
  TevCheckComboBox* wide = s.g()->NewCheckComboBox(avTop, ahClient, "x", rep);
  // The stretched combo reaches its width only when the layout runs, so it is applied before the
  // comparison.
  s.lc->ensureLayout();
  EXPECT_GT(wide->width(), 104);
  // With no repository there are no items to count, so the default editor width applies.
  EXPECT_EQ(s.g()->NewCheckComboBox(avTop, ahLeft, "x", nullptr)->width(), widgets::defaults::kEditWidth);
}

// Each caption is checked in both looks: the width comes from its byte count with any "&" left
// out, the height is the default button height or 26 in the larger look, and the button carries no
// layout caption.
TEST(ScreenBuilderButtons, WidthCountsCaptionBytesWithoutAmpersands) {
  struct Case {
    QString caption;
    int width, largeWidth, largeHeight;
  };
  const std::vector<Case> cases = {
      {"讀取資料", 75, 98, 26},         // 8 bytes: 74 stays below the default 75
      {"另存新案件", 90, 120, 26},      // 10 bytes
      {"&Abcd", 75, 75, 26},            // the "&" is not counted: 4 bytes
      {"&Save all rows", 114, 153, 26},  // 13 bytes
      {" 確 認 ", 75, 87, 26},
  };
  // The caption loop is the outer one here, so each caption is tried in the default look and then
  // the larger one on separate screens.
  for (const Case& c : cases) {
    for (bool large : {false, true}) {
      Screen s(large);
      // An action with no handler and no rule is enough to give the button its caption.
      TevAction* a = s.lc->NewAction(c.caption, nullptr, nullptr);
      TevButton* b = s.g()->NewButton(a, ahLeft, avTop);
      EXPECT_EQ(b->width(), large ? c.largeWidth : c.width) << c.caption.toStdString() << large;
      EXPECT_EQ(b->height(), large ? c.largeHeight : widgets::defaults::kButtonHeight);
      // The caption keeps its "&" and blanks as text; they only change how the width is counted.
      EXPECT_EQ(b->text(), c.caption);
      // The layout item of the button refers back to the button itself.
      EXPECT_EQ(b->LayoutItem->control(), b);
      // The caption appears on the button, not as a layout caption beside it.
      EXPECT_FALSE(b->LayoutItem->hasCaption());
    }
  }
}

// Adding drop-down entries widens the button once, however many entries follow, and the menu keeps
// the entries and the separator in the order they were added.
TEST(ScreenBuilderButtons, DropDownGrowsTheButtonOnce) {
  Screen s;
  TevAction* a = s.lc->NewAction("列印", nullptr, nullptr);
  TevAction* b = s.lc->NewAction("預覽", nullptr, nullptr);
  TevButton* bn = s.g()->NewButton(a, ahLeft, avTop);
  // The first drop-down entry adds the menu and the extra width; the separator and the second
  // entry add only menu items.
  bn->AddDropDownButton(b);
  bn->AddDropDownSeparator();
  // The action of the button itself can also appear in its menu.
  bn->AddDropDownButton(a);
  s.lc->ensureLayout();
  // Expected width after layout with the menu in place.
  EXPECT_EQ(bn->width(), 85);
  ASSERT_TRUE(bn->dropDownMenu());
  EXPECT_EQ(bn->dropDownMenu()->actions().size(), 3);
  // The separator sits between the two actions at index 1.
  EXPECT_TRUE(bn->dropDownMenu()->actions()[1]->isSeparator());
  // HintMessage sets the tooltip text.
  bn->HintMessage("說明");
  EXPECT_EQ(bn->toolTip(), "說明");
}

// Whichever of Group and HeriGroup is read first creates the main group and fixes its direction;
// after that both return that same group.
TEST(ScreenBuilderGroups, MainGroupDirectionIsDecidedByTheFirstRead) {
  Screen a;
  // Reading Group first makes the main group vertical.
  TevLayoutGroup* g = a.lc->Group();
  EXPECT_EQ(a.lc->HeriGroup(), g);
  EXPECT_EQ(g->direction(), widgets::LayoutDirection::Vertical);
  Screen b;
  // Reading HeriGroup first makes it horizontal and stretched in both directions.
  TevLayoutGroup* h = b.lc->HeriGroup();
  EXPECT_EQ(b.lc->Group(), h);
  EXPECT_EQ(h->direction(), widgets::LayoutDirection::Horizontal);
  EXPECT_EQ(h->alignHorz(), ahClient);
  EXPECT_EQ(h->alignVert(), avClient);
}

// The button row is one group per layout control, and it becomes the first child of the main group
// even when made after other items, so it is placed above all of them.
TEST(ScreenBuilderGroups, ButtonRowStandsAboveEverythingInTheMainGroup) {
  Screen s;
  TevTextEdit* e1 = s.g()->NewTextEdit(avTop, ahLeft, "一", 5);
  TevTextEdit* e2 = s.g()->NewTextEdit(avTop, ahLeft, "二", 5);
  TevLayoutGroup* row = s.lc->ButtonGroup();
  // A second call returns the same row rather than making a new one.
  EXPECT_EQ(s.lc->ButtonGroup(), row);
  TevButton* bn = row->NewButton(s.lc->NewAction("新案件", nullptr, nullptr), ahRight, avTop);
  // An editor added after the row still comes below it.
  TevTextEdit* e3 = s.g()->NewTextEdit(avTop, ahLeft, "三", 5);
  s.lc->ensureLayout();
  // The row is at index 0 although two editors were added before it.
  EXPECT_EQ(s.g()->child(0), row);
  // Geometry checks confirm the order on screen: row, then the editors in creation order.
  EXPECT_LT(bn->geometry().bottom(), e1->geometry().top());
  EXPECT_LT(e1->geometry().top(), e2->geometry().top());
  EXPECT_LT(e2->geometry().top(), e3->geometry().top());
  EXPECT_EQ(row->direction(), widgets::LayoutDirection::Horizontal);
  // The button row is horizontal and shows no border.
  EXPECT_FALSE(row->showBorder());
}

// Setting a non-empty caption makes a group visible and gives it a border; an empty caption
// removes the border but does not show a hidden group.
TEST(ScreenBuilderGroups, CaptionShowsHiddenGroupsAndDecidesTheBorder) {
  Screen s;
  TevLayoutGroup* g = s.lc->NewGroup(avTop, ahClient, "");
  EXPECT_FALSE(g->showBorder());
  g->setVisible(false);
  // An empty caption on a hidden group leaves it hidden.
  g->SetCaption("");
  EXPECT_FALSE(g->visible());
  EXPECT_FALSE(g->showBorder());
  // A non-empty caption shows the group again and turns the border on.
  g->SetCaption("查詢條件");
  EXPECT_TRUE(g->visible());
  EXPECT_TRUE(g->showBorder());
  EXPECT_EQ(g->Caption(), "查詢條件");
  // Clearing the caption turns the border off again.
  g->SetCaption("");
  EXPECT_FALSE(g->showBorder());
  // Sub-groups: look, caption and expand button.
  TevLayoutGroup* sub = g->NewSubGroup(avTop, ahLeft, "附件", true);
  EXPECT_TRUE(sub->showExpandButton());
  EXPECT_EQ(sub->look(), DefaultLayoutLookAndFeel());
  // After this call the expand button size is 32 and the sub-group is not expanded.
  sub->Show32ExpandButton(false);
  EXPECT_EQ(sub->expandButtonSize(), 32);
  EXPECT_FALSE(sub->expanded());
  // Page groups lay out their children as tabs.
  TevLayoutGroup* tabs = s.lc->NewPageGroup(avClient, ahClient, "");
  EXPECT_EQ(tabs->direction(), widgets::LayoutDirection::Tabbed);
  Screen large(true);
  // In the larger look plain groups take the Dialog16 look, page groups keep the default look, and
  // items take the Dialog16 item look.
  EXPECT_EQ(large.lc->NewGroup(avTop, ahLeft, "x")->look(), Dialog16LookAndFeel());
  EXPECT_EQ(large.lc->NewPageGroup(avTop, ahLeft, "x")->look(), DefaultLayoutLookAndFeel());
  EXPECT_EQ(large.g()->NewTextEdit(avTop, ahLeft, "x", 1)->LayoutItem->look(), Dialog16ItemLookAndFeel());
  // In the default look items take the plain item look.
  EXPECT_EQ(s.g()->NewTextEdit(avTop, ahLeft, "x", 1)->LayoutItem->look(), ItemLookAndFeel());
}

// Buttons of one row are placed by alignment, left ones first, and right-aligned ones keep their
// creation order; item captions can go on any side of the editor.
TEST(ScreenBuilderGroups, ItemsOfARowArePlacedByAlignmentInCreationOrder) {
  // The button row of the inspection window: delete at the left, the rest at the right in
  // the order they were made.
  Screen s;
  TevLayoutGroup* row = s.lc->ButtonGroup();
  // The right-aligned captions, in the order they must appear.
  QStringList right = {"另存新案件", "新案件", "編輯案件", "申報掛件"};
  TevButton* del = row->NewButton(s.lc->NewAction("刪除案件", nullptr, nullptr), ahLeft, avTop);
  QList<TevButton*> rs;
  // Every right-aligned button is made after the left one.
  for (const QString& c : right) rs << row->NewButton(s.lc->NewAction(c, nullptr, nullptr), ahRight, avTop);
  s.lc->ensureLayout();
  EXPECT_LT(del->geometry().right(), rs[0]->geometry().left());
  // Each right-aligned button must end before the next one begins, in creation order.
  for (int i = 1; i < rs.size(); ++i) EXPECT_LT(rs[i - 1]->geometry().right(), rs[i]->geometry().left());
  // The last right-aligned button reaches to within 6 pixels of the window's right edge.
  EXPECT_GE(rs.last()->geometry().right(), s.window.width() - 6);
  // Item captions at the left, right, top or bottom.
  TevTextEdit* e = s.g()->NewTextEdit(avTop, ahLeft, "場所名稱", 10);
  // CaptionLayout sets both the caption text and its side; with clRight the caption lies right of
  // the editor.
  e->LayoutItem->CaptionLayout("地址", clRight);
  s.lc->ensureLayout();
  EXPECT_GT(e->LayoutItem->captionRect().left(), e->geometry().right());
  // Layout changes only the side; with clBottom the caption moves below the editor.
  e->LayoutItem->Layout(clBottom);
  s.lc->ensureLayout();
  EXPECT_GT(e->LayoutItem->captionRect().top(), e->geometry().bottom());
  // CaptionAlignHorz sets the caption and its horizontal alignment in one call.
  e->LayoutItem->CaptionAlignHorz("地址", ahRight);
  EXPECT_EQ(e->LayoutItem->captionAlignHorz(), ahRight);
}

// A memo with a caption is wrapped in a group of its own carrying that caption, and the memo fills
// it; without a caption the memo stays in the calling group and always shows a vertical scroll
// bar.
TEST(ScreenBuilderGroups, MemoWithCaptionGetsAGroupOfItsOwn) {
  Screen s;
  TevMemoEdit* m = s.g()->NewMemoEdit(avClient, ahClient, "說明");
  // The parent group is looked up through the layout item and checked with a cast, since a parent
  // that is not a layout group would give null.
  auto* g = qobject_cast<TevLayoutGroup*>(m->LayoutItem->parentGroup());
  ASSERT_TRUE(g);
  EXPECT_NE(g, s.g());
  EXPECT_EQ(g->Caption(), "說明");
  EXPECT_EQ(m->LayoutItem->alignHorz(), ahClient);
  EXPECT_EQ(m->LayoutItem->alignVert(), avClient);
  // With an empty caption no extra group is made.
  TevMemoEdit* bare = s.g()->NewMemoEdit(avTop, ahLeft, "");
  EXPECT_EQ(bare->LayoutItem->parentGroup(), s.g());
  EXPECT_EQ(bare->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// An image shows its caption only inside a group that has a caption; in a group without one the
// caption is dropped and the width argument is used.
TEST(ScreenBuilderGroups, ImageCaptionOnlyInACaptionedGroup) {
  Screen s;
  TevLayoutGroup* bare = s.lc->NewGroup(avTop, ahLeft, "");
  TevImageEdit* a = bare->NewImage(avTop, ahLeft, "照片", 120);
  // In the bare group the caption "照片" is not shown at all.
  EXPECT_FALSE(a->LayoutItem->hasCaption());
  EXPECT_EQ(a->width(), 120);
  TevLayoutGroup* framed = s.lc->NewGroup(avTop, ahLeft, "附件");
  // In the framed group the caption sits on top of the image.
  TevImageEdit* b = framed->NewImage(avTop, ahLeft, "照片", 0);
  EXPECT_EQ(b->LayoutItem->caption(), "照片");
  EXPECT_EQ(b->LayoutItem->captionLayout(), clTop);
}

// A new splitter takes the side its layout control is aligned to, is created on the control's
// parent, and keeps the given minimum size unless that is 0 or less, in which case it stays at 30.
TEST(ScreenBuilderGroups, SplitterTakesTheSideOfItsLayoutControl) {
  QWidget w;
  w.resize(400, 300);
  // This control is left without an alignment set here.
  TevLayOutControl* client = TevLayOutControl::CreateByOwner(&w);
  // The comment marks Left as the splitter's own side, which it keeps when the control has no side
  // of its own.
  EXPECT_EQ(client->NewSpliter(40)->side(), ui::Align::Left);  // the splitter's own side
  QWidget w2;
  w2.resize(400, 300);
  TevLayOutControl* top = TevLayOutControl::CreateByOwner(&w2);
  // With the control aligned to the top, the splitter takes the top side as well.
  ui::setAlign(top, ui::Align::Top);
  widgets::Splitter* sp = top->NewSpliter(40);
  EXPECT_EQ(sp->side(), ui::Align::Top);
  EXPECT_EQ(sp->minSize(), 40);
  EXPECT_EQ(sp->control(), top);
  // The splitter's parent is the window, not the layout control.
  EXPECT_EQ(sp->parentWidget(), &w2);
  // A minimum of 0 is not above 0, so the default of 30 stays.
  EXPECT_EQ(top->NewSpliter(0)->minSize(), 30);  // not above 0: the default stays
}

// ---------------------------------------------------------------------------------------
// Actions and buttons

TEST(ScreenBuilderActions, ButtonFollowsActionCaptionAndRule) {
  // The button follows the action: the rule sets its enabled state on idle, a disabled action
  // neither runs on click nor on execute, and caption changes of the action reach the button.
  Screen s;
  bool allowed = false;
  int runs = 0;
  // The second lambda is the rule; it receives the action as sender and enables it from the
  // captured flag.
  TevAction* a = s.lc->NewAction("刪除案件", [&](QObject*) { ++runs; }, [&](QObject* sender) {
    static_cast<QAction*>(sender)->setEnabled(allowed);
  });
  TevButton* b = s.g()->NewButton(a, ahLeft, avTop);
  // The window is shown so that the idle pass reaches the action's rule.
  s.window.show();
  runIdle();
  EXPECT_FALSE(b->isEnabled());
  b->click();
  EXPECT_EQ(runs, 0);  // a disabled button cannot reach the action
  // execute reports false and does not run the handler while the action is disabled.
  EXPECT_FALSE(a->execute());
  EXPECT_EQ(runs, 0);
  allowed = true;
  // Changing the flag alone does nothing until the next idle pass runs the rule.
  runIdle();  // the rule runs when the event loop goes idle
  EXPECT_TRUE(b->isEnabled());
  b->click();
  EXPECT_EQ(runs, 1);
  a->setText("刪除");
  EXPECT_EQ(b->text(), "刪除");
  // A caption set directly on the button survives changes to the action other than to its caption.
  b->setText("自訂");  // a caption of the button's own stays until the action's changes
  a->setEnabled(true);
  EXPECT_EQ(b->text(), "自訂");
}

// Right after the handler runs the rule is applied again, so the button reflects the new state at
// once instead of a plain re-enable after the command.
TEST(ScreenBuilderActions, AfterAClickTheButtonFollowsTheRuleNotAPlainEnable) {
  // Deleting the last row must leave "刪除案件" disabled at once, without waiting for idle.
  Screen s;
  int rows = 1;
  // The rule enables the action only while at least one row remains.
  TevAction* a = s.lc->NewAction("刪除案件", [&](QObject*) { --rows; }, [&](QObject* sender) {
    static_cast<QAction*>(sender)->setEnabled(rows > 0);
  });
  TevButton* b = s.g()->NewButton(a, ahLeft, avTop);
  // update applies the rule once, enabling the action before the click.
  a->update();
  ASSERT_TRUE(b->isEnabled());
  b->click();
  EXPECT_EQ(rows, 0);
  // The rule already ran after the handler: with no rows left both the button and the action are
  // disabled, with no idle pass in between.
  EXPECT_FALSE(b->isEnabled());
  EXPECT_FALSE(a->isEnabled());
}

// An exception from the handler is reported in a message box showing its text, and the action is
// left not running with its button enabled.
TEST(ScreenBuilderActions, FailingActionLeavesTheButtonEnabledAndReportsTheError) {
  Screen s;
  // No rule is given, so the action stays enabled on its own.
  TevAction* a = s.lc->NewAction("上傳", [](QObject*) { throw std::runtime_error("伺服器無回應"); }, nullptr);
  TevButton* b = s.g()->NewButton(a, ahLeft, avTop);
  ui::ModalScript script;
  // The script answers the message box with OK so the modal request returns at once.
  script.answer(ui::mrOk);
  b->click();
  EXPECT_TRUE(b->isEnabled());
  // Exactly one modal request is made, a message box carrying the exception text.
  ASSERT_EQ(script.requests().size(), 1);
  EXPECT_EQ(script.requests()[0].kind, ui::ModalRequest::Kind::MessageBox);
  EXPECT_EQ(script.requests()[0].text, "伺服器無回應");
  // The running state is cleared even though the handler threw.
  EXPECT_FALSE(a->isRunning());
}

// While the handler runs, the button is disabled even though the rule enables the action, and
// neither a click nor a trigger from inside a nested modal loop starts the handler again.
TEST(ScreenBuilderActions, ActionCannotBeReenteredFromANestedModalLoop) {
  Screen s;
  s.window.show();
  int runs = 0;
  bool enabledInside = true, buttonInside = true;
  TevButton* b = nullptr;
  TevAction* a = s.lc->NewAction("申報掛件", [&](QObject*) {
    ++runs;
    // This call opens a modal window, which the script below answers from inside the running
    // handler.
    ShowMessageMemo("處理中");
  }, [](QObject* sender) { static_cast<QAction*>(sender)->setEnabled(true); });
  b = s.g()->NewButton(a, ahLeft, avTop);
  ui::ModalScript script;
  // This callback runs inside the nested modal loop opened by the handler.
  script.then([&](const ui::ModalRequest&) {
    // Inside the nested modal loop: the idle pass runs, and the user clicks again.
    ui::Application::instance()->idle();
    buttonInside = b->isEnabled();
    enabledInside = a->isEnabled();
    // Both re-entry attempts must be ignored while the handler is still running.
    b->click();
    a->trigger();
    return ui::ModalAnswer::of(ui::mrOk);
  });
  b->click();
  // The handler ran once in total.
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(buttonInside);
  EXPECT_TRUE(enabledInside);  // the rule allows it; the running command keeps it out
  // No further modal request arrived, so the second attempts did not reach the handler.
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Once the handler returns, the button is enabled again.
  EXPECT_TRUE(b->isEnabled());
}

// Execute runs the action rules before the dialog shows, so a stale enabled state is corrected
// before the user sees the button.
TEST(ScreenBuilderActions, RulesRunBeforeAModalDialogShows) {
  auto* dlg = ui::create<TAskConfirmDialog>(nullptr);
  bool allowed = false;
  TevAction* a = dlg->lcDialog->NewAction("檢查", nullptr, [&](QObject* sender) {
    static_cast<QAction*>(sender)->setEnabled(allowed);
  });
  TevButton* b = dlg->lcDialog->Group()->NewButton(a, ahLeft, avTop);
  // The action is enabled by hand, contrary to what its rule would decide.
  a->setEnabled(true);  // stale until the rule runs
  allowed = false;
  bool seen = true;
  ui::ModalScript script;
  // The script sees the button as the dialog opens and then cancels it.
  script.then([&](const ui::ModalRequest&) {
    seen = b->isEnabled();
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  // Cancelling makes Execute return false.
  EXPECT_FALSE(dlg->Execute());
  // The button was already disabled when the dialog showed, so the rule ran first.
  EXPECT_FALSE(seen);
  // The dialog is created through ui::create and released through ui::destroy.
  ui::destroy(dlg);
}

// ---------------------------------------------------------------------------------------
// Repository items and combo boxes

TEST(ScreenBuilderCombos, RepositoryItemsFromTextAndArrays) {
  // Owner of the repository items made below.
  QObject owner;
  // The text is split at commas; the last argument sets clearWithBackspace.
  TevEditRepositoryComboBoxItem* two = NewComboRepositoryFromText(&owner, "上半年,下半年", false);
  EXPECT_EQ(two->Properties.items, QStringList({"上半年", "下半年"}));
  // With two items the drop-down shows two rows.
  EXPECT_EQ(two->Properties.dropDownRows, 2);
  // Repositories made from text or arrays use a fixed list.
  EXPECT_EQ(two->Properties.listStyle, lsFixedList);
  EXPECT_FALSE(two->Properties.clearWithBackspace);
  QStringList forty;
  for (int i = 0; i < 40; ++i) forty << QString::number(i);
  TevEditRepositoryComboBoxItem* many = NewComboRepositoryFromArray(&owner, forty, true);
  // Forty items give only 30 drop-down rows, the cap for repositories.
  EXPECT_EQ(many->Properties.dropDownRows, 30);
  EXPECT_TRUE(many->Properties.clearWithBackspace);
  // The repository is parented to the owner passed in.
  EXPECT_EQ(many->parent(), &owner);

  Screen s;
  TevComboBox* c = s.g()->NewComboBox(avTop, ahLeft, "x", 5);
  c->addItem("既有");
  // LoadComboBox appends to the items already present and sets the list style and clear flag on
  // the combo itself.
  c->LoadComboBox(forty, true);
  // Unlike the repository, the combo shows one row per loaded item with no cap, so 40 here.
  EXPECT_EQ(c->dropDownRows(), 40);  // no upper limit here
  // The item added before stays, giving 41 in all.
  EXPECT_EQ(c->count(), 41);
  EXPECT_EQ(c->listStyle(), lsFixedList);
  EXPECT_TRUE(c->clearWithBackspace());
}

// Each case lists the expected entries for one comma text: blanks and commas both end an entry
// outside quotes, quotes keep them, a doubled quote gives one quote, empty entries between or
// after commas are kept, and an empty text gives no entries.
TEST(ScreenBuilderCombos, CommaTextRules) {
  struct Case {
    QString text;
    QStringList items;
  };
  const std::vector<Case> cases = {
      {"上半年,下半年,全年度", {"上半年", "下半年", "全年度"}},
      {"a b,c", {"a", "b", "c"}},                   // a blank ends an entry too
      {"\"a b\",\"c,d\"", {"a b", "c,d"}},          // quotes keep blanks and commas
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},  // doubled quotes
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"  a , b ", {"a", "b"}},
      {"", {}},
  };
  // The failure message shows the text that was split.
  for (const Case& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text.toStdString();
}

// The list style decides input: an edit list takes free text, a fixed list takes only listed
// entries picked by their first letter, and an edit fixed list completes typed text to a listed
// value.
TEST(ScreenBuilderCombos, ListStylesDecideWhatCanBeEntered) {
  Screen s;
  s.window.show();
  // The last argument picks a fixed list; this combo is switched to an edit list right after.
  TevComboBox* free = s.g()->NewComboBox(avTop, ahLeft, "自由", 10, QStringList{"甲", "乙"}, false);
  free->setListStyle(lsEditList);
  // Free text not in the list is kept and marks the combo modified.
  typeText(free->lineEdit(), "丙丁");
  EXPECT_EQ(free->text(), "丙丁");
  EXPECT_TRUE(free->isModified());

  // The last argument here makes a fixed list with Backspace clearing.
  TevComboBox* fixed = s.g()->NewComboBox(avTop, ahLeft, "固定", 10, QStringList{"Alpha", "Beta"}, true);
  QTest::keyClicks(fixed->lineEdit(), "x");
  // Typing a letter that starts no entry leaves the text empty.
  EXPECT_EQ(fixed->text(), "");  // nothing outside the list
  // A key press on the combo selects the entry that begins with that letter.
  QTest::keyClick(fixed, Qt::Key_B);
  EXPECT_EQ(fixed->text(), "Beta");  // a key picks the entry it begins
  // Backspace clears the selection because the combo was made to allow clearing.
  QTest::keyClick(fixed, Qt::Key_Backspace);
  EXPECT_EQ(fixed->text(), "");  // AllowClear: Backspace empties it

  TevComboBox* typed = s.g()->NewComboBox(avTop, ahLeft, "選填", 10);
  typed->addItems({"Alpha", "Beta"});
  // The items are added first, then the style is set.
  typed->setListStyle(lsEditFixedList);
  // "b" completes to Beta and the following "z" is refused.
  QTest::keyClicks(typed->lineEdit(), "bz");
  EXPECT_EQ(typed->text(), "Beta");  // typing completes a listed value, refuses the rest
}

// An image combo reports the value of the current item as a text key; a lookup label shows one
// list column of its lookup combo and follows it until detached.
TEST(ScreenBuilderCombos, ImageComboKeyAndLookupLabel) {
  Screen s;
  TevImageComboBox* ic = s.g()->NewImageComboBox(avTop, ahLeft, "類別", 6);
  // Before any value is set the key is empty.
  EXPECT_EQ(ic->GetKey(), "");
  // Values may be text, as "01", or a number, as 2.
  ic->setItems({{"平面圖", "01", -1}, {"位置圖", 2, -1}});
  ic->setEditValue(2);
  // The numeric value comes back as its text "2".
  EXPECT_EQ(ic->GetKey(), "2");
  EXPECT_EQ(ic->currentText(), "位置圖");

  // Three columns: key, then two columns for the list.
  QStandardItemModel model(0, 3);
  model.appendRow({new QStandardItem("A1"), new QStandardItem("台北市"), new QStandardItem("北")});
  model.appendRow({new QStandardItem("B2"), new QStandardItem("台中市"), new QStandardItem("中")});
  TevLookupComboBox* lc = s.g()->NewLookupComboBox(avTop, ahLeft, "縣市", 4);
  widgets::LookupProperties p;
  p.model = &model;
  p.keyColumn = 0;
  p.listColumns = {1, 2};
  // List widths 6 and 2 give the labels for columns 1 and 2 widths of 54 and 22.
  p.listWidths = {6, 2};
  lc->setProperties(p);
  // The last argument picks the list column by its index in listColumns: 0 shows column 1, 1 shows
  // column 2.
  TevLookupLabel* name = s.g()->NewLookupLabel(avTop, ahLeft, lc, 0);
  TevLookupLabel* area = s.g()->NewLookupLabel(avTop, ahLeft, lc, 1);
  EXPECT_EQ(name->width(), 54);
  EXPECT_EQ(area->width(), 22);
  // Setting a key fills the combo text and both labels from the matching row.
  lc->setEditValue("B2");
  EXPECT_EQ(lc->currentText(), "台中市");
  EXPECT_EQ(name->text(), "台中市");
  EXPECT_EQ(area->text(), "中");
  // A key with no row clears the labels.
  lc->setEditValue("ZZ");
  EXPECT_EQ(name->text(), "");
  // Detaching with nullptr stops this label from following; the other label still updates.
  name->SetLookupComboBox(nullptr);
  lc->setEditValue("A1");
  EXPECT_EQ(name->text(), "");  // no longer follows
  EXPECT_EQ(area->text(), "北");
}

// ---------------------------------------------------------------------------------------
// Data-bound editors

TEST(ScreenBuilderData, BoundEditorsShowAndWriteTheirField) {
  // A bound text edit takes its caption from the field label, shows the current value, follows
  // record moves, and writes typed text back when posted.
  Screen s;
  TestRecord rec;
  // The field has display width 20 and size 40.
  widgets::BoundField* name = rec.add("SBMNAME", "場所名稱", 20, 40);
  rec.change("SBMNAME", "大樓");
  s.lc->DataSource = &rec;
  TevDBTextEdit* e = s.g()->NewDBTextEdit(avTop, ahLeft, name);
  EXPECT_EQ(e->LayoutItem->caption(), "場所名稱");
  EXPECT_EQ(e->text(), "大樓");
  // Moving to another record updates the shown text.
  rec.scroll({{"SBMNAME", "商場"}});
  EXPECT_EQ(e->text(), "商場");
  s.window.show();
  // Typing adds to the existing text, giving the combined value posted below.
  typeText(e, "一");
  EXPECT_TRUE(e->isModified());
  // postEditValue writes the text into the record and clears the modified flag.
  EXPECT_TRUE(e->postEditValue());
  EXPECT_EQ(rec.value("SBMNAME").toString(), "商場一");
  EXPECT_FALSE(e->isModified());
  // Without a data source the editor is made unbound.
  Screen unbound;
  TevDBTextEdit* u = unbound.g()->NewDBTextEdit(avTop, ahLeft, name);
  EXPECT_FALSE(u->isBound());
  EXPECT_EQ(u->width(), 166);
}

// Static text shows the field's display text, cannot be edited or tabbed into, has its own
// underlined and cream look without a border, and keeps the field caption without showing it.
TEST(ScreenBuilderData, StaticTextShowsTheDisplayTextAndTakesNoTab) {
  Screen s;
  TestRecord rec;
  TestField* d = rec.add("ADATE", "受理日期", 10, 0, FieldKind::Date);
  rec.change("ADATE", QDate(2023, 10, 24));
  s.lc->DataSource = &rec;
  // The last argument is false, and the caption is not shown.
  TevDBTextEdit* t = s.g()->NewDBStaticText(avTop, ahLeft, d, false);
  // A date field is displayed in year/month/day form with zero padding.
  EXPECT_EQ(t->text(), "2023/10/24");
  EXPECT_TRUE(t->isReadOnly());
  // Click focus only, so Tab passes over it.
  EXPECT_EQ(t->focusPolicy(), Qt::ClickFocus);
  EXPECT_TRUE(t->font().underline());
  EXPECT_FALSE(widgets::hasLayoutBorder(t));
  EXPECT_EQ(t->palette().color(QPalette::Base), clCream);
  EXPECT_EQ(t->LayoutItem->caption(), "受理日期");
  EXPECT_FALSE(t->LayoutItem->hasCaption());  // hidden, not shown
  // Changing the field refreshes the display text.
  rec.change("ADATE", QDate(2024, 1, 2));
  EXPECT_EQ(t->text(), "2024/01/02");
  TevSpinEdit* sp = s.g()->NewSpinEdit(avTop, ahLeft, "數量", 4);
  // A spin edit aligns its number to the right.
  EXPECT_TRUE(sp->alignment() & Qt::AlignRight);
  sp->setEditValue(12);
  EXPECT_EQ(sp->editValue(), QVariant(12));
  // Setting a null value leaves the edit value null rather than zero.
  sp->setEditValue(QVariant());
  EXPECT_TRUE(sp->editValue().isNull());
}

// A check box on a one-digit BCD field stores 1 and 0, Delete sets null, and a decimal 1.0 reads
// back as checked; on a two-digit field it stores true instead.
TEST(ScreenBuilderData, CheckBoxOnAOneDigitNumberStoresOneAndZero) {
  Screen s;
  TestRecord rec;
  // The sixth argument is the precision; 1 here, 2 for the other field.
  widgets::BoundField* bcd = rec.add("ISMAIL", "郵寄", 1, 0, FieldKind::FMTBCD, 1);
  widgets::BoundField* two = rec.add("CNT", "次數", 2, 0, FieldKind::FMTBCD, 2);
  s.lc->DataSource = &rec;
  s.window.show();
  TevDBCheckBox* c = s.g()->NewDBCheckBox(avTop, ahLeft, bcd);
  EXPECT_EQ(c->text(), "郵寄");
  // The field label is the check box text, so no layout caption is shown.
  EXPECT_FALSE(c->LayoutItem->hasCaption());
  EXPECT_TRUE(c->isNull());
  // A null value shows unchecked while isNull stays true.
  EXPECT_FALSE(c->isChecked());  // null shows unchecked
  c->click();
  EXPECT_EQ(rec.value("ISMAIL"), QVariant(1));
  c->click();
  EXPECT_EQ(rec.value("ISMAIL"), QVariant(0));
  c->setFocus();
  // Delete with focus on the box sets the field to null.
  QTest::keyClick(c, Qt::Key_Delete);
  EXPECT_TRUE(rec.value("ISMAIL").isNull());
  // The stored value comes back from the field as a decimal, and 1.0 still counts as checked.
  rec.change("ISMAIL", 1.0);  // the number comes back as a decimal
  EXPECT_TRUE(c->isChecked());

  TevDBCheckBox* d = s.g()->NewDBCheckBox(avTop, ahLeft, two);
  // With a two-digit field the checked value is true, not 1.
  EXPECT_EQ(d->properties().valueChecked, QVariant(true));
  d->click();
  EXPECT_EQ(rec.value("CNT"), QVariant(true));
  // These check boxes are centered.
  EXPECT_TRUE(d->properties().centered);
}

// Repository properties replace the stored values with "Y" and "N"; a value that matches neither
// shows unchecked without being null.
TEST(ScreenBuilderData, CheckBoxWithYesNoValues) {
  Screen s;
  TestRecord rec;
  rec.add("MISMAIL", "郵寄", 1, 1);
  s.lc->DataSource = &rec;
  TevDBCheckBox* c = s.g()->NewDBCheckBox(avTop, ahLeft, rec.field("MISMAIL"));
  TevEditRepositoryCheckBoxItem yn;
  yn.Properties.valueChecked = "Y";
  yn.Properties.valueUnchecked = "N";
  yn.Properties.displayChecked = "Y";
  yn.Properties.displayUnchecked = "N";
  // The properties are copied into the check box, so the local repository item is not needed
  // afterwards.
  c->setProperties(yn.Properties);
  rec.change("MISMAIL", "Y");
  EXPECT_TRUE(c->isChecked());
  // Clicking a checked box stores the unchecked value "N".
  c->click();
  EXPECT_EQ(rec.value("MISMAIL"), QVariant("N"));
  rec.change("MISMAIL", "X");  // neither value: unchecked
  EXPECT_FALSE(c->isChecked());
  EXPECT_FALSE(c->isNull());
}

// Making a time edit clears the display format of an SQL time stamp field but leaves that of a
// date-time field alone; the last argument false hides the caption.
TEST(ScreenBuilderData, TimeEditClearsTheDisplayFormatOfATimeStamp) {
  Screen s;
  TestRecord rec;
  TestField* ts = rec.add("ATIME", "時間", 8, 0, FieldKind::SQLTimeStamp);
  ts->setDisplayFormat("hh:nn");
  TestField* dt = rec.add("BTIME", "時間", 8, 0, FieldKind::DateTime);
  dt->setDisplayFormat("hh:nn");
  s.lc->DataSource = &rec;
  TevDBTimeEdit* t = s.g()->NewDBTimeEdit(avTop, ahLeft, ts, tfHourMin, false);
  // The format was "hh:nn" before the editor was made.
  EXPECT_EQ(ts->displayFormat(), "");
  EXPECT_FALSE(t->LayoutItem->hasCaption());
  s.g()->NewDBTimeEdit(avTop, ahLeft, dt, tfHourMin, true);
  EXPECT_EQ(dt->displayFormat(), "hh:nn");  // only time stamps
}

// The lookup factories put a second item for the name field beside the code editor in the same
// row: a shown text for NewDBLookupComboBox, a bound label for NewDBLookups.
TEST(ScreenBuilderData, LookupFactoriesPlaceTheNameBesideTheCode) {
  Screen s;
  TestRecord rec;
  TestField* code = rec.add("S103", "分隊", 6, 6);
  TestField* name = rec.add("S103NAME", "分隊名稱", 10, 20);
  QStandardItemModel model(0, 2);
  model.appendRow({new QStandardItem("01"), new QStandardItem("中正分隊")});
  // The lookup model is set on the code field, so the combo can map "01" to its name.
  code->m_lookup = &model;
  rec.change("S103", "01");
  rec.change("S103NAME", "中正分隊");
  s.lc->DataSource = &rec;
  // A horizontal sub-group keeps the code editor and the name item side by side.
  TevLayoutGroup* row = s.g()->NewSubHoriGroup(avTop, ahClient, "", false);
  TevDBLookupComboBox* c = row->NewDBLookupComboBox(avTop, ahLeft, code, name);
  // One call adds two children, the combo and the name item.
  EXPECT_EQ(row->count(), 2);
  auto* shown = qobject_cast<TevLayoutItem*>(row->child(1));
  ASSERT_TRUE(shown);
  // The name item shows no caption of its own.
  EXPECT_FALSE(shown->hasCaption());
  EXPECT_EQ(static_cast<QLineEdit*>(shown->control())->text(), "中正分隊");
  EXPECT_EQ(c->currentText(), "中正分隊");
  EXPECT_EQ(c->editValue(), QVariant("01"));
  // This factory makes a combo that clears with Backspace.
  EXPECT_TRUE(c->clearWithBackspace());

  TevLayoutGroup* row2 = s.g()->NewSubHoriGroup(avTop, ahClient, "", false);
  TevEditRepositoryLookupComboBoxItem er;
  er.Properties.model = &model;
  er.Properties.listColumns = {1};
  // Given a repository, NewDBLookups takes its list settings from it.
  TevDBLookupComboBox* c2 = row2->NewDBLookups(avTop, ahLeft, code, name, &er);
  // The combo is captioned with the name field's label, not the code field's.
  EXPECT_EQ(c2->LayoutItem->caption(), "分隊名稱");
  EXPECT_EQ(row2->count(), 2);
  // The second child holds a bound label for the name field.
  EXPECT_TRUE(qobject_cast<TevDBLabel*>(static_cast<TevLayoutItem*>(row2->child(1))->control()));
}

// The label and memo factories copy the field value once and keep it when the field changes; the
// label text is cut to a byte width and padded with blanks.
TEST(ScreenBuilderData, CopyOnceLabelsAndMemos) {
  Screen s;
  TestRecord rec;
  TestField* name = rec.add("MNAME", "姓名", 6, 4);
  TestField* note = rec.add("NOTE", "備註", 30, 0, FieldKind::Memo);
  rec.change("MNAME", "王小明");  // 6 bytes cut to 6: kept whole
  rec.change("NOTE", "第一行\n第二行");
  // The value is copied into a plain label tinted with the given colour and captioned with the
  // field label.
  TevLabel* l = s.g()->NewDBToLabel(avTop, ahLeft, name, clRed);
  EXPECT_EQ(l->text(), "王小明");
  EXPECT_EQ(l->LayoutItem->caption(), "姓名");
  EXPECT_EQ(l->palette().color(QPalette::WindowText), clRed);
  rec.change("MNAME", "李四");
  // A later change of the field does not reach the label.
  EXPECT_EQ(l->text(), "王小明");  // taken once
  // Cut to the field's width in bytes without splitting a character; padded with blanks.
  TestField* shortName = rec.add("SNAME", "簡稱", 3, 5);
  rec.change("SNAME", "王小明");
  // The third character would not fit whole, so two two-byte characters and one blank make five
  // bytes.
  EXPECT_EQ(s.g()->NewDBToLabel(avTop, ahLeft, shortName, clBlue)->text(), "王小 ");
  rec.change("SNAME", "ab");
  // Two one-byte characters are padded with three blanks to the same five bytes.
  EXPECT_EQ(s.g()->NewDBToLabel(avTop, ahLeft, shortName, clBlue)->text(), "ab   ");
  // The memo copy keeps the line break and is read only with click focus.
  TevMemoEdit* m = s.g()->NewDBToMemo(avTop, ahLeft, note);
  EXPECT_EQ(m->text(), "第一行\n第二行");
  EXPECT_TRUE(m->isReadOnly());
  EXPECT_EQ(m->focusPolicy(), Qt::ClickFocus);
}
