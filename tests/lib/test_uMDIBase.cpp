// Case windows with their buttons on the open-windows bar, frames and tabs by key.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>

#include <stdexcept>

#include "lib/uMDIBase.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Mdi.h"

namespace {

class CaseWindow : public TMDIBASE {
 public:
  explicit CaseWindow(const QString& caption) { setWindowTitle(caption); }
  void BeforeDestruction() override { ++destroyedCount; }
  static int destroyedCount;
};
int CaseWindow::destroyedCount = 0;

struct MainWindow : ::testing::Test {
  ui::MdiFrame* frame = nullptr;
  ui::Bar* bar = nullptr;
  void SetUp() override {
    frame = new ui::MdiFrame;
    frame->resize(800, 600);
    bar = frame->addBar("使用中視窗", Qt::BottomToolBarArea);
    SetMDIWindowBar(bar);
    frame->show();
  }
  void TearDown() override {
    delete frame;
    SetMDIWindowBar(nullptr);
  }
  QList<ui::BarButton*> down() const {
    QList<ui::BarButton*> out;
    for (ui::BarButton* b : bar->buttons())
      if (b->down()) out << b;
    return out;
  }
  static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

}  // namespace

TEST_F(MainWindow, OneButtonPerWindowExactlyOneDown) {
  EXPECT_TRUE(bar->isVisible());
  auto* a = ui::create<CaseWindow>("檢修申報案件");
  auto* b = ui::create<CaseWindow>("防火管理申請案件");
  ASSERT_EQ(bar->buttons().size(), 2);
  EXPECT_EQ(bar->buttons()[0]->text(), "檢修申報案件");
  EXPECT_EQ(bar->buttons()[1]->text(), "防火管理申請案件");
  EXPECT_EQ(a->WindowButton(), bar->buttons()[0]);
  EXPECT_EQ(bar->buttons()[0]->tag(), a);
  EXPECT_EQ(bar->buttons()[0]->groupIndex(), 88);
  EXPECT_EQ(down(), QList<ui::BarButton*>{b->WindowButton()});
  EXPECT_TRUE(b->isMaximized());

  // Activating a window by any means puts its own button down, the other up.
  frame->mdiArea()->setActiveSubWindow(a->subWindow());
  EXPECT_EQ(down(), QList<ui::BarButton*>{a->WindowButton()});
  b->Show();
  EXPECT_EQ(down(), QList<ui::BarButton*>{b->WindowButton()});
  // Clicking a button shows its window.
  a->WindowButton()->trigger();
  EXPECT_EQ(frame->activeMdiChild(), a);
  EXPECT_EQ(down(), QList<ui::BarButton*>{a->WindowButton()});
  // Clicking the button that is down leaves it down.
  a->WindowButton()->trigger();
  EXPECT_EQ(down(), QList<ui::BarButton*>{a->WindowButton()});

  // A caption changed afterwards does not change the button.
  a->setWindowTitle("另一標題");
  EXPECT_EQ(a->WindowButton()->text(), "檢修申報案件");
}

TEST_F(MainWindow, ClosingAWindowFreesItAndRemovesItsButton) {
  CaseWindow::destroyedCount = 0;
  auto* a = ui::create<CaseWindow>("甲");
  auto* b = ui::create<CaseWindow>("乙");
  QPointer<CaseWindow> pa(a);
  EXPECT_TRUE(a->Close());
  flush();
  EXPECT_TRUE(pa.isNull());
  EXPECT_EQ(CaseWindow::destroyedCount, 1);
  ASSERT_EQ(bar->buttons().size(), 1);
  EXPECT_EQ(bar->buttons()[0]->tag(), b);
  EXPECT_EQ(frame->mdiChildren().size(), 1);
  // The close box of the sub-window does the same.
  b->subWindow()->close();
  flush();
  EXPECT_TRUE(bar->buttons().isEmpty());
  EXPECT_TRUE(frame->mdiChildren().isEmpty());
  EXPECT_EQ(CaseWindow::destroyedCount, 2);
}

TEST_F(MainWindow, ShutdownDestroysChildrenFirst) {
  CaseWindow::destroyedCount = 0;
  ui::create<CaseWindow>("甲");
  ui::create<CaseWindow>("乙");
  delete frame;
  frame = nullptr;
  EXPECT_EQ(CaseWindow::destroyedCount, 2);
  frame = new ui::MdiFrame;  // for TearDown
  bar = nullptr;
}

TEST(Frames, BaseFrameFillsItsParent) {
  QWidget host;
  host.resize(500, 400);
  auto* f = TBaseFrame::CreateByParent<TBaseFrame>(&host);
  EXPECT_EQ(f->parentWidget(), &host);
  EXPECT_EQ(f->geometry(), host.rect());
  EXPECT_EQ(QFontInfo(f->font()).pixelSize(), 16);
  TevLayOutControl* lc = f->NewLayOutControl();
  EXPECT_EQ(lc->parentWidget(), f);
  EXPECT_EQ(lc->geometry(), f->rect());
  // Moved to another parent, it fills that one.
  QWidget other;
  other.resize(300, 200);
  f->setParent(&other);
  EXPECT_EQ(f->geometry(), other.rect());
  TxxFrame plain;
  EXPECT_EQ(plain.size(), QSize(320, 240));
}

namespace {
class CaseFrame : public TBaseFrame {
 public:
  explicit CaseFrame(QWidget* owner) : TBaseFrame(owner) {}
  void AfterConstruction() override {
    TBaseFrame::AfterConstruction();
    ++made;
    if (fail) throw std::runtime_error("無法載入案件");
    NewLayOutControl();
  }
  static int made;
  static bool fail;
};
int CaseFrame::made = 0;
bool CaseFrame::fail = false;
}  // namespace

TEST(TabsByKey, ShowTabSheetByIDReusesTheTabOfAKey) {
  QWidget host;
  host.resize(600, 400);
  TevPageControl* pc = TevPageControl::CreateByOwner(&host);
  TevLayOutControl* list = pc->NewLayOutControl("申報案件");  // the list tab, not keyed
  EXPECT_EQ(pc->pageCount(), 1);
  EXPECT_EQ(GetTabSheetID(pc->page(0)), "");
  CaseFrame::made = 0;
  const QString key = "{0B0C5A48-7C1E-4B7B-9E0E-3F2D6C1A9B11}";
  widgets::TabSheet* t1 = ShowTabSheetByID(pc, "大樓", key, ControlClassOf<CaseFrame>());
  EXPECT_EQ(pc->pageCount(), 2);
  EXPECT_EQ(pc->activePage(), t1);
  EXPECT_EQ(GetTabSheetID(t1), key);
  EXPECT_EQ(pc->tabText(1), "大樓");
  EXPECT_EQ(CaseFrame::made, 1);
  auto* frame = t1->findChild<CaseFrame*>();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->parentWidget(), t1);
  pc->setActivePage(pc->page(0));
  widgets::TabSheet* again = ShowTabSheetByID(pc, "其他標題", key, ControlClassOf<CaseFrame>());
  EXPECT_EQ(again, t1);
  EXPECT_EQ(pc->pageCount(), 2);
  EXPECT_EQ(pc->activePage(), t1);
  EXPECT_EQ(CaseFrame::made, 1);  // nothing made the second time
  EXPECT_EQ(pc->tabText(1), "大樓");

  // An empty key matches the first sheet of another class (the list tab).
  EXPECT_EQ(ShowTabSheetByID(pc, "x", "", TControlClass()), pc->page(0));
  // A tab without a control.
  widgets::TabSheet* bare = ShowTabSheetByID(pc, "", "{KEY-2}");
  EXPECT_EQ(pc->pageCount(), 3);
  EXPECT_TRUE(bare->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
  (void)list;
}

TEST(TabsByKey, AFailingControlRemovesItsTab) {
  QWidget host;
  TevPageControl* pc = TevPageControl::CreateByOwner(&host);
  pc->NewTabSheet("申報案件");
  CaseFrame::fail = true;
  EXPECT_THROW(ShowTabSheetByID(pc, "新案件", "{NEW}", ControlClassOf<CaseFrame>()), std::runtime_error);
  CaseFrame::fail = false;
  EXPECT_EQ(pc->pageCount(), 1);
  EXPECT_EQ(pc->activePageIndex(), 0);
}

TEST(TabsByKey, CloseButtonsFromTheFirstClosableIndex) {
  QWidget host;
  host.resize(600, 400);
  TevPageControl* pc = TevPageControl::CreateByOwner(&host);
  for (const char* c : {"清單", "一", "二", "三"}) pc->NewTabSheet(c);
  auto closeButtons = [pc] {
    QList<int> out;
    for (int i = 0; i < pc->pageCount(); ++i)
      if (pc->hasCloseButton(i)) out << i;
    return out;
  };
  // By default activating tabs never changes the close buttons.
  EXPECT_EQ(pc->MaxActiveCloseIndex(), -1);
  pc->setCurrentIndex(2);
  EXPECT_TRUE(closeButtons().isEmpty());
  // Set while tab 3 is active: nothing changes until the next change of tab.
  pc->setCurrentIndex(3);
  pc->SetMaxActiveCloseIndex(1);
  EXPECT_TRUE(closeButtons().isEmpty());
  pc->setCurrentIndex(0);
  EXPECT_TRUE(closeButtons().isEmpty());
  pc->setCurrentIndex(2);
  EXPECT_EQ(closeButtons(), QList<int>{2});
  pc->setCurrentIndex(1);
  EXPECT_EQ(closeButtons(), QList<int>{1});
  // Closing asks the can-close handler and frees the sheet.
  int asked = 0;
  pc->OnCanClose = [&](widgets::PageControl*, int) { return ++asked > 1; };
  QPointer<QWidget> one = pc->page(1);
  EXPECT_FALSE(pc->closePage(1));
  EXPECT_EQ(pc->pageCount(), 4);
  EXPECT_TRUE(pc->closePage(1));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(one.isNull());
  EXPECT_EQ(pc->pageCount(), 3);
}

// A window opened while another one is maximised fills the area too: the area maximises a new
// sub-window on its own in that case, and the window's stored position and size, set
// afterwards, must not leave it maximised in name only.
TEST_F(MainWindow, AWindowOpenedWhileAnotherIsMaximisedFillsTheArea) {
  auto* a = ui::create<CaseWindow>("甲");
  QApplication::processEvents();
  auto* b = ui::create<CaseWindow>("乙");
  QApplication::processEvents();
  const QRect area = frame->mdiArea()->viewport()->rect();
  EXPECT_TRUE(b->isMaximized());
  EXPECT_EQ(b->subWindow()->geometry(), area);
  a->Show();
  QApplication::processEvents();
  EXPECT_EQ(a->subWindow()->geometry(), area);
}
