// The receipts' layout, checked by numbers: every box where the receipt's table puts it, the
// running position y through the blocks of the kinds, the number's leading zeros, and a text
// longer than its box.
#include <gtest/gtest.h>

#include <QObject>

#include "declarations/uDeclReceipt.h"
#include "lib/uCodeRep.h"
#include "tests/declarations/ReceiptSample.h"
#include "tests/platform/text/PrintQString.h"

using namespace report;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Holds one report for a test. rep is created with owner's address, which works only because owner
// is declared before rep and so is constructed before rep's initializer runs.
struct Laid {
  QObject owner;
  TCodeRep* rep = ui::create<TCodeRep>(&owner);
  // Reads only the first prepared page. The first test asserts a page count of one before relying
  // on it, and the long-name test checks the count afterwards.
  const PreparedPage& page() { return rep->prepared()->pages.at(0); }
  // The one text item of that text.
  const PageItem* text(const QString& t) {
    // Counts every text item with exactly this text, so both a missing box and a duplicated one
    // fail with the text in the message. It returns the last match, or nullptr when there is none.
    const PageItem* found = nullptr;
    int n = 0;
    for (const PageItem& it : page().items)
      if (it.kind == PageItem::Kind::Text && it.text == t) {
        found = &it;
        ++n;
      }
    EXPECT_EQ(n, 1) << t.toStdString();
    return found;
  }
};

// One row of the receipt's table as the tests write it. Alignments are compared exactly and sizes
// to 0.01 mm.
struct Expected {
  const char* text;
  double left, top, width, height;  // mm from the usable area's corner
  HAlign h;
  VAlign v;
};

// Looks up each expected text and compares its rectangle after shifting by the margins. For
// example, {20, 18, 80, 10} for the place name must land at left 30 and top 35.
void CheckBoxes(Laid& l, const std::vector<Expected>& boxes) {
  for (const Expected& e : boxes) {
    SCOPED_TRACE(e.text);
    const PageItem* it = l.text(U(e.text));
    // text() has already recorded the failure for a missing box, so skipping here avoids
    // dereferencing null while the other rows are still checked.
    if (!it) continue;
    // The page's margins: 10 left, 17 top.
    EXPECT_NEAR(it->rect.left(), 10 + e.left, 0.01);
    EXPECT_NEAR(it->rect.top(), 17 + e.top, 0.01);
    EXPECT_NEAR(it->rect.width(), e.width, 0.01);
    EXPECT_NEAR(it->rect.height(), e.height, 0.01);
    EXPECT_EQ(it->hAlign, e.h);
    EXPECT_EQ(it->vAlign, e.v);
  }
}

}  // namespace

TEST(Receipt, FirePreventionBoxesStandWhereTheTableSaysAndYRunsThroughTheKinds) {
  Laid l;
  // This is the only layout call in these tests that is given a watermark; the others pass an
  // empty QImage.
  LayoutCGMReceipt(l.rep, SampleCGMReceipt(), ReceiptWatermark());
  l.rep->prepare();
  // A single page is required, because page() reads only page 0 and the footer's 240 + 17 = 257
  // must fit the usable height of 270.
  ASSERT_EQ(l.rep->prepared()->pageCount(), 1);
  // y is 66 after the manager block, 80 after the plan, 94 after the drill; the reminder box
  // is then 146 high.
  CheckBoxes(l, {
      {"澄岳市政府消防局辦理防火管理制度申報受理單", 0, 5, 190, 10, haCenter, vaTop},
      {"編號：000123", 0, 12, 190, 5, haRight, vaTop},
      {"受    理\n場所名稱", 0, 18, 20, 10, haCenter, vaCenter},
      {"澄岳商業大樓", 20, 18, 80, 10, haLeft, vaCenter},
      {"場   所\n地   址", 100, 18, 17, 10, haCenter, vaCenter},
      {"澄岳市中正區光明路一段88號", 117, 18, 73, 10, haLeft, vaCenter},
      {"管理權人", 0, 28, 20, 10, haCenter, vaCenter},
      {"王大明", 20, 28, 170, 10, haLeft, vaCenter},
      {"防火管理人", 0, 38, 190, 7, haCenter, vaCenter},
      {"任用日期", 0, 45, 23, 7, haCenter, vaCenter},
      {"2024/01/02", 23, 45, 35, 7, haCenter, vaCenter},
      {"姓名", 58, 45, 23, 7, haCenter, vaCenter},
      {"李小華", 81, 45, 35, 7, haLeft, vaCenter},
      {"職稱", 116, 45, 23, 7, haCenter, vaCenter},
      {"總務主任", 139, 45, 51, 7, haLeft, vaCenter},
      {"證書日期", 0, 52, 23, 7, haCenter, vaCenter},
      {"2023/12/01", 23, 52, 35, 7, haCenter, vaCenter},
      {"證書文號", 58, 52, 23, 7, haCenter, vaCenter},
      {"澄消防字第1120001號", 81, 52, 109, 7, haLeft, vaCenter},
      {"講習機構", 0, 59, 23, 7, haCenter, vaCenter},
      {"澄岳市防火管理協會", 23, 59, 167, 7, haLeft, vaCenter},
      {"防護計畫書", 0, 66, 190, 7, haCenter, vaCenter},
      {"核備日期", 0, 73, 23, 7, haCenter, vaCenter},
      {"2024/06/03 14:05", 23, 73, 167, 7, haLeft, vaCenter},
      {"組訓", 0, 80, 190, 7, haCenter, vaCenter},
      {"組訓日期", 0, 87, 23, 7, haCenter, vaCenter},
      {"2024/05/20", 23, 87, 35, 7, haCenter, vaCenter},
      {"年度", 58, 87, 23, 7, haCenter, vaCenter},
      {"2024", 81, 87, 35, 7, haCenter, vaCenter},
      {"期別", 116, 87, 23, 7, haCenter, vaCenter},
      {"上半年", 139, 87, 51, 7, haCenter, vaCenter},
      {"請落實執行每半年一次之自衛消防編組演練。", 0, 94, 190, 146, haLeft, vaTop},
      {"受理日期", 0, 240, 23, 17, haCenter, vaCenter},
      {"2024/06/05 09:30:12", 23, 240, 35, 17, haCenter, vaCenter},
      {"受理單位", 58, 240, 23, 17, haCenter, vaCenter},
      {"光明分隊", 81, 240, 35, 17, haCenter, vaCenter},
      {"受理人員", 116, 240, 23, 17, haCenter, vaCenter},
      {"張承辦", 139, 240, 51, 17, haCenter, vaCenter},
  });
  // Frames: style "2" on every box but the title and the number; the title of 18 points.
  EXPECT_EQ(l.text(U("張承辦"))->frame.sides, ftAll);
  // 0u means no side is framed, in contrast to ftAll on the footer's box.
  EXPECT_EQ(l.text(U("編號：000123"))->frame.sides, 0u);
  // Asserted unconditionally, so a missing title would already have failed inside text() before
  // this dereference.
  EXPECT_EQ(l.text(U("澄岳市政府消防局辦理防火管理制度申報受理單"))->font.size, 18);
  EXPECT_EQ(l.text(U("澄岳市政府消防局辦理防火管理制度申報受理單"))->font.family, U("標楷體"));
  // The watermark first, under every text, over the whole usable area.
  const PageItem& first = l.page().items.front();
  // The watermark image is 499 by 575 pixels and is stretched and centred to the full 270 mm
  // height, so its pixel size does not set its drawn size.
  ASSERT_EQ(first.kind, PageItem::Kind::Picture);
  EXPECT_FALSE(first.image.isNull());
  EXPECT_EQ(first.image.size(), QSize(499, 575));
  EXPECT_NEAR(first.rect.height(), 270, 0.01);
  EXPECT_TRUE(first.stretched);
  EXPECT_TRUE(first.center);
}

// Only the flags for the kinds change; the sample data is otherwise kept, so any shift of the
// reminder comes from the blocks above it.
TEST(Receipt, BlocksFollowTheKindsAndTheTrainingRowOnlyWithAnInstitution) {
  struct Case {
    const char* name;
    bool manager, toffice, plan, drill;
    double reminderTop;
  };
  // reminderTop adds each block to the 38 where the place rows end. Each header and row is 7 high,
  // so the manager block without institution is 7 + 7 + 7 = 21, giving 59. With the institution
  // row it is 28, giving 66. A plan or drill alone adds 14, giving 52.
  const Case cases[] = {
      {"no block: the reminder right under the place rows", false, false, false, false, 38},
      {"manager without institution: 21", true, false, false, false, 59},
      {"a manager record prints whatever the kind", true, true, false, false, 66},
      {"plan only", false, false, true, false, 52},
      {"drill only", false, false, false, true, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCGMReceiptData d = SampleCGMReceipt();
    d.hasManager = c.manager;
    d.hasTOffice = c.toffice;
    d.hasPlan = c.plan;
    d.hasDrill = c.drill;
    Laid l;
    LayoutCGMReceipt(l.rep, d, QImage());
    l.rep->prepare();
    const PageItem* reminder = l.text(U("請落實執行每半年一次之自衛消防編組演練。"));
    ASSERT_NE(reminder, nullptr);
    EXPECT_NEAR(reminder->rect.top(), 17 + c.reminderTop, 0.01);
    // Whatever its top, the reminder's bottom stays at 240, so the box absorbs the height the
    // blocks leave free.
    EXPECT_NEAR(reminder->rect.bottom(), 17 + 240, 0.01);
    int trainingRows = 0;
    // The bool adds 0 or 1 for each item whose text matches, whatever its kind.
    for (const PageItem& it : l.page().items) trainingRows += it.text == U("講習機構");
    EXPECT_EQ(trainingRows, c.toffice ? 1 : 0);
  }
}

// This receipt has one place row holding three label and value pairs, 18..28. The self-inspection
// block starts at 28: a header 28..35 and a row 35..42.
TEST(Receipt, HazardousMaterialsSelfInspectionRightUnderThePlaceRowAndNoWatermark) {
  TCHMReceiptData d;
  d.number = 1234567;
  d.name = U("澄岳化工廠");
  d.addr = U("澄岳市工業區一路2號");
  d.man = U("陳美玲");
  d.hasSelfCheck = true;
  d.year = U("2024");
  d.checkDate = U("2024/04/30");
  d.checkMonth = U("04");
  d.receiptDate = U("2024/05/02 10:00:00");
  d.squad = U("工業分隊");
  d.officer = U("林承辦");
  Laid l;
  LayoutCHMReceipt(l.rep, d);
  l.rep->prepare();
  CheckBoxes(l, {
      {"澄岳市政府消防局辦理保安監督制度申報受理單", 0, 5, 190, 10, haCenter, vaTop},
      {"編號：1234567", 0, 12, 190, 5, haRight, vaTop},
      {"場所\n名稱", 0, 18, 15, 10, haCenter, vaCenter},
      {"澄岳化工廠", 15, 18, 65, 10, haLeft, vaCenter},
      {"場所\n地址", 80, 18, 15, 10, haCenter, vaCenter},
      {"澄岳市工業區一路2號", 95, 18, 65, 10, haLeft, vaCenter},
      {"管理\n權人", 160, 18, 15, 10, haCenter, vaCenter},
      {"陳美玲", 175, 18, 15, 10, haLeft, vaCenter},
      {"自主檢查", 0, 28, 190, 7, haCenter, vaCenter},
      {"檢查日期", 0, 35, 25, 7, haCenter, vaCenter},
      {"2024/04/30", 25, 35, 25, 7, haLeft, vaCenter},
      {"年度", 50, 35, 15, 7, haCenter, vaCenter},
      {"2024", 65, 35, 15, 7, haCenter, vaCenter},
      {"月份", 80, 35, 15, 7, haCenter, vaCenter},
      {"04", 95, 35, 15, 7, haCenter, vaCenter},
      {"受理日期", 0, 240, 23, 17, haCenter, vaCenter},
      {"工業分隊", 81, 240, 35, 17, haCenter, vaCenter},
  });
  // The empty framed boxes: the one beside the self-inspection row, the remainder to 240.
  std::vector<QRectF> empty;
  for (const PageItem& it : l.page().items) {
    // This layout takes no watermark argument, so no item may be a picture.
    EXPECT_NE(it.kind, PageItem::Kind::Picture);
    if (it.kind == PageItem::Kind::Text && it.text.isEmpty()) {
      EXPECT_EQ(it.frame.sides, ftAll);
      // Shifting by the margins puts the blank boxes in the table's own coordinates, like the rows
      // passed to CheckBoxes.
      empty.push_back(it.rect.translated(-10, -17));
    }
  }
  // Page order is relied on. The row's filler comes first, from x 110, where its six boxes end (25
  // + 25 + 15 * 4), to 190. The remainder box runs from 42 to the footer at 240.
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_EQ(empty[0], QRectF(110, 35, 80, 7));
  EXPECT_NEAR(empty[1].top(), 42, 0.01);
  EXPECT_NEAR(empty[1].bottom(), 240, 0.01);
}

TEST(Receipt, HazardousMaterialsBlocksInOrderWithTheirOwnWidths) {
  TCHMReceiptData d;
  // Only flags and a few fields are set; the other fields keep their defaults and their boxes are
  // not checked.
  d.hasSupervisor = true;
  d.udate = {U("任用日期"), U("2024/01/02")};
  d.hasPlan = true;
  d.planDate = U("2024/03/01");
  d.hasDrill = true;
  d.drillDate = U("2024/05/20");
  d.drillSeq = U("上半年");
  d.hasSelfCheck = true;
  Laid l;
  LayoutCHMReceipt(l.rep, d);
  l.rep->prepare();
  // Supervisor 28..49, plan 49..63, drill 63..77, self-inspection 77..91.
  CheckBoxes(l, {
      {"保安監督人", 0, 28, 190, 7, haCenter, vaCenter},
      {"防災計畫書", 0, 49, 190, 7, haCenter, vaCenter},
      {"2024/03/01", 25, 56, 25, 7, haLeft, vaCenter},
      {"編組訓練", 0, 63, 190, 7, haCenter, vaCenter},
      {"訓練日期", 0, 70, 25, 7, haCenter, vaCenter},
      {"上半年", 95, 70, 15, 7, haCenter, vaCenter},
      {"自主檢查", 0, 77, 190, 7, haCenter, vaCenter},
  });
}

TEST(Receipt, NumbersHaveAtLeastSixDigits) {
  // Numbers are zero-padded to six digits. 1234567 shows that longer numbers keep every digit
  // rather than being cut.
  EXPECT_EQ(ReceiptNumberText(123), U("編號：000123"));
  EXPECT_EQ(ReceiptNumberText(0), U("編號：000000"));
  EXPECT_EQ(ReceiptNumberText(999999), U("編號：999999"));
  EXPECT_EQ(ReceiptNumberText(1234567), U("編號：1234567"));
}

TEST(Receipt, ANameLongerThanItsBoxWrapsAndItsRowGrowsPushingTheRestDown) {
  TCGMReceiptData d = SampleCGMReceipt();
  // Sixty copies of one character; the test requires at least three wrapped lines.
  d.name = QString(60, QChar(0x5927));  // far more than the field holds: three lines at 80 mm
  Laid l;
  LayoutCGMReceipt(l.rep, d, QImage());
  l.rep->prepare();
  const PageItem* name = l.text(d.name);
  ASSERT_NE(name, nullptr);
  ASSERT_GE(name->lines.size(), 3);
  // Ten is the row's normal height, so this is the extra height the wrapped name adds.
  const double grown = name->rect.height() - 10;
  EXPECT_GT(grown, 0);
  // Its row grows with it; the next row starts under it; nothing overlaps.
  EXPECT_NEAR(l.text(U("場   所\n地   址"))->rect.height(), name->rect.height(), 0.01);
  EXPECT_NEAR(l.text(U("管理權人"))->rect.top(), name->rect.bottom(), 0.01);
  // The footer moves down by exactly the growth, 240 + grown. The test still expects everything on
  // one page.
  EXPECT_NEAR(l.text(U("受理日期"))->rect.top(), 17 + 240 + grown, 0.01);
  EXPECT_EQ(l.rep->prepared()->pageCount(), 1);
}
