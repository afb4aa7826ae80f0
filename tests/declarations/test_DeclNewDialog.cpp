// The new-case dialogs of the two families offscreen: groups, boxes and notes as the user
// reads them, the exclusive pairs, the kind bit set of the ticked boxes and the confirm rule.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

#include "declarations/uCGMNewDialog.h"
#include "declarations/uCHMNewDialog.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/text/PrintQString.h"

namespace {

// The literals in this file are UTF-8, so every Chinese text goes through fromUtf8.
QString U(const char* s) { return QString::fromUtf8(s); }

// Dialogs are freed with ui::destroy, not delete; DialogPtr calls it when it goes out of scope.
struct Deleter {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};
template <class T>
using DialogPtr = std::unique_ptr<T, Deleter>;

// The group captions and the texts of the check boxes and labels, in layout order.
void Walk(widgets::LayoutGroup* g, QStringList& out) {
  if (!g->caption().isEmpty()) out << U("[") + g->caption() + U("]");
  for (int i = 0; i < g->count(); ++i) {
    widgets::LayoutElement* e = g->child(i);
    if (auto* sub = qobject_cast<widgets::LayoutGroup*>(e)) {
      // The bottom group and everything in it is left out of the listing.
      if (sub->objectName() != U("lgBottom")) Walk(sub, out);
    } else if (auto* item = qobject_cast<widgets::LayoutItem*>(e)) {
      if (auto* c = qobject_cast<TevCheckBox*>(item->control()))
        out << U("□") + c->text();
      else if (auto* l = qobject_cast<TevLabel*>(item->control()); l && l->objectName() != U("xxHint"))
        out << l->text();
    }
  }
}

QStringList Contents(TEvDialog* dialog) {
  QStringList out;
  Walk(dialog->lcDialog->Root(), out);
  return out;
}

}  // namespace

TEST(NewCaseDialogs, GroupsBoxesAndNotesOfTheFirePreventionDialog) {
  DialogPtr<TCGMNewDialog> d(ui::create<TCGMNewDialog>(nullptr));
  // The dialog's size is fixed at 750 by 580.
  EXPECT_EQ(d->Width(), 750);
  EXPECT_EQ(d->Height(), 580);
  // Long notes are split over several labels, so each line is its own entry, and "      要之…" keeps
  // its leading blanks.
  const QStringList expected = {
      U("[防火管理人之遴用（異動）]"), U("□防火管理人"), U("□複訓"),
      U("防火管理人資格之認定，應由管理或監督層次幹部擔任，並具備足以有效推行防火管理必要業務之權限"),
      U("，例如總經理或總務主管等。"),
      U("依消防法施行細則第十四條規定，防火管理人每三年至少應接受講習訓練一次。請確認複訓資料為目前"),
      U("防火管理人所有，複訓之防火管理人身份證號必須與目前場所的防火管理人一致。"),
      U("[消防防護計畫製定（變更）,施工中消防防護計畫]"), U("□防護計畫"), U("□施工中防護計畫"),
      U("（一）位置圖、逃生避難圖及平面圖，均應標示清楚，並註明實際距離或比例尺、方位等必要之項目。"),
      U("（二）位置圖應標示相鄰之建築物、路名、周遭重要建築物與其它有利救災之必要事項。"),
      U("（三）逃生避難圖得與平面圖併用，圖面上應包含辦公室、餐廳、居室、警衛室、廚房等場所，以及主"),
      U("      要之逃生避難路線。"),
      U("（四）消防機關得商洽管理權人將提報之各種圖面，以電腦掃瞄、電子地圖或其它電腦製圖方式製作。"),
      U("[自衛消防編組訓練]"), U("□事前提報"), U("□成果提報"),
      U("管理權人於訓練十日前填具「自衛消防編組訓練計畫提報表」向消防機關提出，消防機關得適時派員前"),
      U("往指導。"),
  };
  EXPECT_EQ(Contents(d.get()), expected);
  // Every note label with text must be pure blue; the hint and empty labels are passed over.
  for (QLabel* l : d->findChildren<TevLabel*>()) {
    if (l->objectName() == U("xxHint") || l->text().isEmpty()) continue;
    EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << l->text().toStdString();
  }
}

TEST(NewCaseDialogs, GroupsBoxesAndNotesOfTheHazardousMaterialsDialog) {
  DialogPtr<TCHMNewDialog> d(ui::create<TCHMNewDialog>(nullptr));
  // The same two note lines stand under both the manager group and the plan group, so they appear
  // twice in the expected list.
  const QString s1 = U("保安監督人，擬訂消防防災計畫，並依該計畫執行公共危險物品保安監督相關業務，有效預防公共危險");
  const QString s2 = U("物品各類場所災害之發生。");
  const QStringList expected = {
      U("[保安監督人之遴用（異動）]"), U("□保安監督人"), U("□複訓"),
      U("管理辦法第47條規定，製造、儲存或處理公共危險物品達管制量30倍以上之場所，應由管理權人選任管"),
      U("理或監督層次以上之幹部為保安監督人。"), s1, s2,
      U("[防災計畫]"), U("□防災計畫"), U("□施工中防護計畫"), s1, s2,
      U("[編組訓練]"), U("□事前提報"), U("□成果提報"),
      U("應定期辦理自衛消防編組訓練，針對場所安全管理對策、廠區消防安全設備及其他設施檢查與維修等預"),
      U("防措施防災演練。"),
      U("[自主檢查]"), U("□自主檢查"),
      U("保安監督人應對場所內之防火避難設施、使用火氣設備、公共危險物品保安監督事項、電氣設備等實施"),
      U("自主檢查。"),
  };
  EXPECT_EQ(Contents(d.get()), expected);
}

// Each tick runs on a fresh dialog of each family; from re-training on, the hazardous-materials
// bits are the fire-prevention bits doubled (8 against 16, 16 against 32, 32 against 64), because
// its self-check box takes 8.
TEST(NewCaseDialogs, TickedBoxesGiveTheFamilysKindBits) {
  struct Row {
    const char* label;
    std::function<void(TDeclNewDialog*)> tick;
    int fire, hazard;
  };
  // Worked sums: construction and advance report are not partners, so both stay ticked, giving
  // 16+32=48 and 32+64=96; manager, plan and results report give 1+2+4=7 in both families.
  const Row rows[] = {
      {"manager", [](TDeclNewDialog* d) { d->cbMan->click(); }, 1, 1},
      {"plan", [](TDeclNewDialog* d) { d->cbPln->click(); }, 2, 2},
      {"results report", [](TDeclNewDialog* d) { d->cbRes->click(); }, 4, 4},
      {"re-training", [](TDeclNewDialog* d) { d->cbEdu->click(); }, 8, 16},
      {"construction", [](TDeclNewDialog* d) { d->cbWrk->click(); }, 16, 32},
      {"advance report", [](TDeclNewDialog* d) { d->cbPre->click(); }, 32, 64},
      {"re-training after the manager clears the manager", [](TDeclNewDialog* d) { d->cbMan->click(); d->cbEdu->click(); },
       8, 16},
      {"construction and advance report",
       [](TDeclNewDialog* d) {
         d->cbWrk->click();
         d->cbPre->click();
       },
       48, 96},
      {"one of each pair with the others",
       [](TDeclNewDialog* d) {
         d->cbMan->click();
         d->cbPln->click();
         d->cbRes->click();
       },
       7, 7},
      {"a box ticked and cleared again", [](TDeclNewDialog* d) { d->cbPln->click(); d->cbPln->click(); }, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // A new pair of dialogs per row keeps ticks from one row out of the next.
    DialogPtr<TCGMNewDialog> fire(ui::create<TCGMNewDialog>(nullptr));
    r.tick(fire.get());
    EXPECT_EQ(fire->KindBits(), r.fire);
    DialogPtr<TCHMNewDialog> hazard(ui::create<TCHMNewDialog>(nullptr));
    r.tick(hazard.get());
    EXPECT_EQ(hazard->KindBits(), r.hazard);
  }
  // Only the hazardous-materials dialog has cbChk, and it alone gives 8.
  DialogPtr<TCHMNewDialog> check(ui::create<TCHMNewDialog>(nullptr));
  check->cbChk->click();
  EXPECT_EQ(check->KindBits(), 8);
}

// Runs over the six pairs in both directions on one dialog; each pass leaves the box and its
// partner cleared, so the next pass starts from a known state, while cbChk stays ticked.
TEST(NewCaseDialogs, TickingABoxClearsItsPartnerAndClearingChangesNothing) {
  DialogPtr<TCHMNewDialog> d(ui::create<TCHMNewDialog>(nullptr));
  const struct {
    TevCheckBox* box;
    TevCheckBox* partner;
  } pairs[] = {{d->cbMan, d->cbEdu}, {d->cbEdu, d->cbMan}, {d->cbPln, d->cbWrk},
               {d->cbWrk, d->cbPln}, {d->cbPre, d->cbRes}, {d->cbRes, d->cbPre}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.box->text().toStdString());
    p.partner->setChecked(true);
    // A real mouse click, six pixels from the left at half the height, checks that the user's path
    // clears the partner as well as setChecked does.
    QTest::mouseClick(p.box, Qt::LeftButton, {}, QPoint(6, p.box->height() / 2));
    EXPECT_TRUE(p.box->isChecked());
    EXPECT_FALSE(p.partner->isChecked());
    p.partner->setChecked(true);  // the partner ticked clears the box in turn
    EXPECT_FALSE(p.box->isChecked());
    p.partner->setChecked(false);  // clearing leaves the other as it is
    EXPECT_FALSE(p.box->isChecked());
    d->cbChk->setChecked(true);
    p.box->setChecked(true);
    EXPECT_TRUE(d->cbChk->isChecked());  // no partner
    p.box->setChecked(false);
  }
}

// The script's handler runs while Execute shows the dialog modally, so the checks inside see the
// open dialog.
TEST(NewCaseDialogs, ConfirmingNeedsABoxAndOtherwiseShowsTheHint) {
  DialogPtr<TCGMNewDialog> d(ui::create<TCGMNewDialog>(nullptr));
  auto* hint = d->findChild<QLabel*>(U("xxHint"));
  ASSERT_TRUE(hint);
  int shown = 0;
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    ++shown;
    auto* finish = r.dialog->findChild<QWidget*>(U("bnFinish"));
    // No box: the confirm button stays disabled, the red hint says why.
    ui::Action::updateAll(r.dialog);
    EXPECT_FALSE(finish->isEnabled());
    EXPECT_EQ(hint->text(), U("請最少選擇一項申請項目"));
    d->cbPre->click();
    ui::Action::updateAll(r.dialog);
    EXPECT_TRUE(finish->isEnabled());
    EXPECT_EQ(hint->text(), U(""));
    QTest::mouseClick(finish, Qt::LeftButton);
    // keep() leaves the dialog to close by the click on the confirm button, which makes Execute
    // return true.
    return ui::ModalAnswer::keep();
  });
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(shown, 1);
  // The advance report alone gives 32 in the fire-prevention family.
  EXPECT_EQ(d->KindBits(), 32);
  // Cancelling reports no confirmation.
  DialogPtr<TCHMNewDialog> c(ui::create<TCHMNewDialog>(nullptr));
  ui::ModalScript cancel;
  // Answering mrCancel to the modal makes Execute return false.
  cancel.answer(ui::mrCancel);
  EXPECT_FALSE(c->Execute());
}
