// Placement of items and groups by the layout control.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>

#include "platform/widgets/LayoutControl.h"

using namespace widgets;

namespace {

struct Fixture : ::testing::Test {
  LayoutControl lc;
  const LayoutLook& L = LayoutLook::standard();
  void SetUp() override { lc.resize(400, 300); }

  // An item holding a plain control of the given size.
  LayoutItem* item(LayoutGroup* g, AlignV v, AlignH h, int w = 50, int hgt = 21,
                   const QString& caption = QString()) {
    auto* it = new LayoutItem(g);
    auto* c = new QWidget;
    c->resize(w, hgt);
    it->setControl(c);
    it->setAlignVert(v);
    it->setAlignHorz(h);
    it->setCaption(caption);
    return it;
  }
  QRect ctl(LayoutItem* it) {
    lc.ensureLayout();
    return it->control()->geometry();
  }
};

}  // namespace

TEST_F(Fixture, VerticalGroupStacksTopItemsAndKeepsBottomOnesAtTheBottom) {
  LayoutGroup* root = lc.root();
  // The bottom item is created first, as the button row of a dialog is.
  LayoutItem* bottom = item(root, AlignV::Bottom, AlignH::Left, 60, 25);
  LayoutItem* a = item(root, AlignV::Top, AlignH::Left, 50, 21);
  LayoutItem* client = item(root, AlignV::Client, AlignH::Client, 50, 21);
  LayoutItem* b = item(root, AlignV::Top, AlignH::Right, 40, 21);

  const int x0 = L.rootItemsAreaOffsetHorz + L.controlOffsetHorz;
  const int y0 = L.rootItemsAreaOffsetVert + L.controlOffsetVert;
  // Tops in creation order from the top.
  EXPECT_EQ(ctl(a).topLeft(), QPoint(x0, y0));
  EXPECT_EQ(ctl(b).top(), ctl(a).bottom() + 1 + L.controlOffsetVert * 2 + L.itemOffset);
  EXPECT_EQ(ctl(b).right(), 400 - 1 - L.rootItemsAreaOffsetHorz - L.controlOffsetHorz);
  // The bottom item ends at the bottom edge.
  EXPECT_EQ(ctl(bottom).bottom(), 300 - 1 - L.rootItemsAreaOffsetVert - L.controlOffsetVert);
  EXPECT_EQ(ctl(bottom).size(), QSize(60, 25));
  // The client item fills what remains between, in both directions.
  EXPECT_EQ(ctl(client).top(), ctl(b).bottom() + 1 + L.controlOffsetVert * 2 + L.itemOffset);
  EXPECT_EQ(ctl(client).bottom() + 1 + 2 * L.controlOffsetVert + L.itemOffset, ctl(bottom).top());
  EXPECT_EQ(ctl(client).width(), 400 - 2 * x0);
}

TEST_F(Fixture, HorizontalGroupPutsLeftAndRightItemsInCreationOrder) {
  auto* g = new LayoutGroup(lc.root());
  g->setDirection(LayoutDirection::Horizontal);
  g->setAlignHorz(AlignH::Client);
  LayoutItem* r1 = item(g, AlignV::Top, AlignH::Right, 30);
  LayoutItem* l1 = item(g, AlignV::Top, AlignH::Left, 20);
  LayoutItem* c = item(g, AlignV::Top, AlignH::Client, 10);
  LayoutItem* r2 = item(g, AlignV::Top, AlignH::Right, 40);
  LayoutItem* l2 = item(g, AlignV::Center, AlignH::Left, 25, 11);

  EXPECT_LT(ctl(l1).left(), ctl(l2).left());
  EXPECT_LT(ctl(l2).right(), ctl(c).left());
  EXPECT_LT(ctl(c).right(), ctl(r1).left());
  EXPECT_LT(ctl(r1).right(), ctl(r2).left());
  EXPECT_EQ(ctl(r2).right(), 400 - 1 - L.rootItemsAreaOffsetHorz - L.controlOffsetHorz);
  // The right items keep their widths; the client item takes the room left.
  EXPECT_EQ(ctl(r1).width(), 30);
  EXPECT_EQ(ctl(r2).width(), 40);
  EXPECT_EQ(ctl(c).left() - 1 - L.controlOffsetHorz * 2 - L.itemOffset, ctl(l2).right());
  EXPECT_EQ(ctl(r1).left() - 1 - L.controlOffsetHorz * 2 - L.itemOffset, ctl(c).right());
  // Centred vertically in the row, which is as high as its highest item.
  EXPECT_EQ(ctl(l2).center().y(), ctl(l1).center().y());
}

TEST_F(Fixture, CaptionsOfOneColumnLineUpAndHiddenItemsTakeNoRoom) {
  LayoutItem* a = item(lc.root(), AlignV::Top, AlignH::Left, 50, 21, QStringLiteral("帳號:"));
  LayoutItem* hidden = item(lc.root(), AlignV::Top, AlignH::Left, 50, 21, QStringLiteral("x"));
  LayoutItem* b = item(lc.root(), AlignV::Top, AlignH::Left, 50, 21, QStringLiteral("使用者名稱:"));
  hidden->setVisible(false);

  const int wide = QFontMetrics(L.itemCaptionFont).horizontalAdvance(QStringLiteral("使用者名稱:"));
  EXPECT_EQ(ctl(a).left(), ctl(b).left());
  EXPECT_GE(ctl(b).left(), L.rootItemsAreaOffsetHorz + wide);
  EXPECT_TRUE(hidden->control()->isHidden());
  EXPECT_FALSE(a->control()->isHidden());
  EXPECT_EQ(ctl(b).top(), ctl(a).bottom() + 1 + 2 * L.controlOffsetVert + L.itemOffset);
  EXPECT_TRUE(a->captionRect().right() < ctl(a).left());

  // A caption on top sits above its control.
  b->setCaptionLayout(CaptionPos::Top);
  EXPECT_LT(b->captionRect().bottom(), ctl(b).top());
  EXPECT_EQ(ctl(b).left(), L.rootItemsAreaOffsetHorz + L.controlOffsetHorz);
}

TEST_F(Fixture, GroupWithCaptionHasBorderAndBandWithoutNone) {
  auto* bare = new LayoutGroup(lc.root());
  LayoutItem* inBare = item(bare, AlignV::Top, AlignH::Left);
  auto* framed = new LayoutGroup(lc.root());
  framed->setShowBorder(true);
  framed->setCaption(QStringLiteral("查詢條件"));
  LayoutItem* inFramed = item(framed, AlignV::Top, AlignH::Left);
  lc.ensureLayout();

  EXPECT_EQ(ctl(inBare).topLeft(), bare->bounds().topLeft() + QPoint(L.controlOffsetHorz, L.controlOffsetVert));
  const QRect band = framed->captionBandRect();
  ASSERT_FALSE(band.isEmpty());
  EXPECT_GE(band.height(), QFontMetrics(L.groupCaptionFont).height());
  EXPECT_GT(ctl(inFramed).top(), band.bottom());
  EXPECT_GT(ctl(inFramed).left(), framed->bounds().left());
  EXPECT_TRUE(bare->captionBandRect().isEmpty());

  // A collapsed group shows its band only.
  framed->setShowExpandButton(true);
  framed->setExpanded(false);
  lc.ensureLayout();
  EXPECT_TRUE(inFramed->control()->isHidden());
  EXPECT_LE(framed->bounds().height(), band.height() + 3);
}

TEST_F(Fixture, ControlKeepsItsSizeUnlessStretchedAndFollowsLaterResizes) {
  LayoutItem* a = item(lc.root(), AlignV::Top, AlignH::Left, 86, 21);
  EXPECT_EQ(ctl(a).size(), QSize(86, 21));
  a->control()->resize(96, 21);  // the owner widens it after placing it
  EXPECT_EQ(ctl(a).size(), QSize(96, 21));
  a->setAlignHorz(AlignH::Client);
  EXPECT_EQ(ctl(a).width(), 400 - 2 * (L.rootItemsAreaOffsetHorz + L.controlOffsetHorz));
  a->setAlignHorz(AlignH::Left);
  EXPECT_EQ(ctl(a).size(), QSize(96, 21));
}

TEST_F(Fixture, ElementsMoveBetweenPositionsAndGroups) {
  auto* g1 = new LayoutGroup(lc.root());
  auto* g2 = new LayoutGroup(lc.root());
  LayoutItem* a = item(g1, AlignV::Top, AlignH::Left);
  LayoutItem* b = item(g1, AlignV::Top, AlignH::Left);
  b->setIndex(0);
  EXPECT_EQ(g1->child(0), b);
  EXPECT_LT(ctl(b).top(), ctl(a).top());
  a->moveTo(g2);
  EXPECT_EQ(g1->count(), 1);
  EXPECT_EQ(a->parentGroup(), g2);
  EXPECT_GT(ctl(a).top(), ctl(b).bottom());
  delete g1;  // takes b and its control
  EXPECT_EQ(lc.root()->count(), 1);
}

TEST_F(Fixture, TabbedGroupShowsTheSelectedPageOnly) {
  auto* tabs = new LayoutGroup(lc.root());
  tabs->setDirection(LayoutDirection::Tabbed);
  tabs->setAlignHorz(AlignH::Client);
  tabs->setAlignVert(AlignV::Client);
  auto* p1 = new LayoutGroup(tabs);
  p1->setCaption(QStringLiteral("一"));
  auto* p2 = new LayoutGroup(tabs);
  p2->setCaption(QStringLiteral("二"));
  LayoutItem* i1 = item(p1, AlignV::Top, AlignH::Left);
  LayoutItem* i2 = item(p2, AlignV::Top, AlignH::Left);
  lc.show();
  lc.ensureLayout();
  EXPECT_TRUE(i1->control()->isVisible());
  EXPECT_FALSE(i2->control()->isVisible());
  tabs->setItemIndex(1);
  lc.ensureLayout();
  EXPECT_FALSE(i1->control()->isVisible());
  EXPECT_TRUE(i2->control()->isVisible());
  EXPECT_FALSE(tabs->tabRect(1).isEmpty());
  lc.hide();
}

TEST_F(Fixture, HiddenGroupTakesNoRoomAndHidesItsControls) {
  auto* g = new LayoutGroup(lc.root());
  g->setShowBorder(true);
  g->setCaption(QStringLiteral("隱藏"));
  LayoutItem* inside = item(g, AlignV::Top, AlignH::Left);
  LayoutItem* after = item(lc.root(), AlignV::Top, AlignH::Left);
  const int shownTop = ctl(after).top();
  g->setVisible(false);
  lc.ensureLayout();
  EXPECT_TRUE(inside->control()->isHidden());
  EXPECT_LT(ctl(after).top(), shownTop);
  EXPECT_EQ(ctl(after).top(), L.rootItemsAreaOffsetVert + L.controlOffsetVert);
  g->setVisible(true);
  lc.ensureLayout();
  EXPECT_FALSE(inside->control()->isHidden());
  EXPECT_EQ(ctl(after).top(), shownTop);
  // A control its owner hides takes its item out of the layout too.
  inside->control()->hide();
  lc.ensureLayout();
  EXPECT_TRUE(inside->control()->isHidden());
  inside->control()->show();
  lc.ensureLayout();
  EXPECT_FALSE(inside->control()->isHidden());
}

// Two client items of one row share what the row leaves them: the free length split in two
// halves (the second takes the odd pixel) when there is room, the room in proportion to
// their natural widths when there is not. Either way they end exactly at the row's far edge.
TEST_F(Fixture, ClientItemsShareTheRowToTheLastPixel) {
  struct Row {
    const char* name;
    int widthA, widthB;  // control widths: naturals are these plus the control offsets
    int freeLength;      // the row's length minus what the items need
  };
  const Row rows[] = {
      {"exact fit", 50, 50, 0},
      {"even room to spare", 50, 70, 10},
      {"odd room to spare: the odd pixel goes to the second", 50, 70, 11},
      {"one pixel to spare", 40, 40, 1},
      {"one pixel short", 60, 60, -1},
      {"too little room, equal items get equal halves", 80, 80, -30},
      {"too little room, odd remainder", 80, 80, -31},
      {"too little room, shared in proportion", 60, 120, -60},
  };
  LayoutGroup* root = lc.root();
  root->setDirection(LayoutDirection::Horizontal);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    while (root->count() > 0) delete root->child(0);
    LayoutItem* a = item(root, AlignV::Top, AlignH::Client, r.widthA);
    LayoutItem* b = item(root, AlignV::Top, AlignH::Client, r.widthB);
    const int natA = r.widthA + 2 * L.controlOffsetHorz;
    const int natB = r.widthB + 2 * L.controlOffsetHorz;
    const int rowLength = natA + natB + L.itemOffset + r.freeLength;
    lc.resize(rowLength + 2 * L.rootItemsAreaOffsetHorz, 100);
    lc.ensureLayout();

    int spanA, spanB;
    if (r.freeLength >= 0) {
      spanA = natA + r.freeLength / 2;
      spanB = natB + r.freeLength - r.freeLength / 2;
    } else {
      const int room = natA + natB + r.freeLength;
      spanA = room * natA / (natA + natB);
      spanB = room - spanA;
    }
    EXPECT_EQ(a->bounds().left(), L.rootItemsAreaOffsetHorz);
    EXPECT_EQ(a->bounds().width(), spanA);
    EXPECT_EQ(b->bounds().left(), a->bounds().right() + 1 + L.itemOffset);
    EXPECT_EQ(b->bounds().width(), spanB);
    EXPECT_EQ(b->bounds().right() + 1, lc.width() - L.rootItemsAreaOffsetHorz);
    EXPECT_EQ(ctl(a).width(), spanA - 2 * L.controlOffsetHorz);
    EXPECT_EQ(ctl(b).width(), spanB - 2 * L.controlOffsetHorz);
  }
}
