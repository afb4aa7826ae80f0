// The inspection case editor against a real OrlimMSvr: a new case edited through every dialog
// and saved, read-only cases, uploads and the header's enable rules.
#include "inspection/uAddrDialog.h"
#include "inspection/uCCMDialogs.h"
#include "tests/inspection/CCMEditorFixture.h"

#include <QLineEdit>

using namespace ccmtest;

namespace {

// The values of a case's fields as the client holds them, field by field (nested rows apart).
QStringList CaseValues(TCCMFrame* f) {
  // Builds one name=value entry per field in dataset order, so the lists from two frames compare
  // entry by entry.
  QStringList out;
  // Nested dataset fields are skipped because their AsString is no row's value.
  for (data::TField* field : f->cdCCM->ClientDataSet()->Fields())
    if (field->DataType() != data::TFieldType::ftDataSet)
      out << field->FieldName() + QLatin1Char('=') + field->AsString();
  return out;
}

}  // namespace

TEST_F(EditorTest, ANewCaseTakesAKeyOfItsOwnAndTheDefaults) {
  // The tab key is passed to Open; the frame then makes a separate case key of its own.
  const QString tabKey = NewGUIDString();
  TCCMFrame* f = Open(tabKey, U("新案件"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->TabKey(), tabKey);
  EXPECT_NE(f->CaseKey(), tabKey);
  EXPECT_EQ(f->CaseKey().size(), 38);
  EXPECT_EQ(f->cdCCM->IBSTATUS->AsString(), U("編輯中"));
  EXPECT_EQ(f->cdCCM->MCIDKIND->AsString(), U("身分證號"));
  EXPECT_EQ(f->cdCCM->IBUSERID->AsString(), U("6789王大明"));
  EXPECT_EQ(f->cdCCM->MNAME->AsString(), U("王大明"));
  EXPECT_EQ(f->cdCCM->ISSIM3->AsInteger(), 1);
  // A new case may be changed, and its pending change keeps the header upload enabled.
  EXPECT_TRUE(f->CanModify);
  // nothing is applied yet
  EXPECT_GT(f->cdCCM->ChangeCount(), 0);
  EXPECT_TRUE(Enabled(f, QString(), U("上  傳")));
  // On a new case, editing a checklist page and viewing an attachment are disabled, while adding a
  // checklist page is enabled.
  EXPECT_FALSE(Enabled(f, U("消防設備檢查表"), U("編輯")));
  EXPECT_TRUE(Enabled(f, U("消防設備檢查表"), U("新增")));
  EXPECT_FALSE(Enabled(f, U("附件"), U("查看檔案")));
}

TEST_F(EditorTest, ANewCaseEditedThroughEveryDialogAndSaved) {
  // Cleared so the address tool remembers nothing yet; the site dialog later expects the road
  // typed here to come back.
  TAddrDialog::ClearRemembered();
  TCCMFrame* f = Open(NewGUIDString(), U("新案件"));
  ASSERT_TRUE(f);
  auto* tab = qobject_cast<widgets::TabSheet*>(f->parentWidget());
  ASSERT_TRUE(tab);
  {
    ui::ModalScript script;
    // The first answer fills the holder dialog and clicks its address button, which opens the
    // address tool as the next modal; the second answer fills that tool.
    script
        .then(Answer([&](ui::Dialog* d) {
          EXPECT_TRUE(dynamic_cast<TCCMEditManDialog*>(d));
          EXPECT_EQ(d->Width(), 900);
          Type(d->findChild<QWidget*>(QStringLiteral("edMID")), QStringLiteral("A123456789"));
          f->cdCCM->MBIRTHDAY->SetAsString(QStringLiteral("1970/05/12"));
          f->cdCCM->MSEX->SetAsString(U("男"));
          QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("bnMCADDR")), Qt::LeftButton);
        }))
        // the address tool of the correspondence address
        .then(Answer([&](ui::Dialog* d) {
          auto* a = dynamic_cast<TAddrDialog*>(d);
          ASSERT_TRUE(a);
          // The holder's address tool is limited to 60 bytes; the site's tool, further on, allows
          // 100.
          EXPECT_EQ(a->MaxAddrBytes, 60);
          a->eA01->setText(U("澄岳市"));
          a->eA02->showPopup();
          a->eA02->hidePopup();
          a->eA02->setCurrentIndex(a->eA02->findText(U("中正區")));
          // The district is chosen by setting the index and emitting activated, as a user's pick
          // would do.
          emit a->eA02->activated(a->eA02->currentIndex());
          a->eA05->setText(U("博愛路"));
          a->eA09->setText(QStringLiteral("12"));
        }));
    ASSERT_TRUE(Run(f, U("管理權人"), U("編輯")));
    // An empty unexpected list means no modal opened beyond the two that were answered.
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('|').toStdString();
  }
  EXPECT_EQ(f->cdCCM->MID->AsString(), QStringLiteral("A123456789"));
  EXPECT_EQ(f->cdCCM->MCADDR->AsString(), U("澄岳市中正區博愛路12號"));
  // Confirming the dialog leaves the record posted, not still in edit.
  EXPECT_EQ(f->cdCCM->ClientDataSet()->State(), data::dsBrowse);
  {
    ui::ModalScript script;
    script
        .then(Answer([&](ui::Dialog* d) {
          EXPECT_TRUE(dynamic_cast<TCCMEditSBMDialog*>(d));
          EXPECT_EQ(d->Width(), 730);
          EXPECT_EQ(d->Height(), 310);
          auto* name = qobject_cast<QWidget*>(d->activeControl());
          Type(name, U("澄岳大樓"));
          QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("bnSBMADDR")), Qt::LeftButton);
          f->cdCCM->SKIND->SetAsString(U("鋼骨"));
          f->cdCCM->AREA->SetAsString(QStringLiteral("1234.5"));
        }))
        // the remembered parts come back; a side street makes the site's address
        .then(Answer([&](ui::Dialog* d) {
          auto* a = dynamic_cast<TAddrDialog*>(d);
          ASSERT_TRUE(a);
          EXPECT_EQ(a->MaxAddrBytes, 100);
          EXPECT_EQ(a->eA05->text(), U("博愛路"));
          a->eA07->setText(QStringLiteral("3"));
        }));
    ASSERT_TRUE(Run(f, U("場所概要"), U("編輯")));
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('|').toStdString();
  }
  // The tab's caption follows the new site name.
  EXPECT_EQ(tab->caption(), U("案件:澄岳大樓"));
  // The site address joins the remembered city, district and road with the lane typed here and the
  // remembered number.
  EXPECT_EQ(f->cdCCM->SBMADDR->AsString(), U("澄岳市中正區博愛路3巷12號"));
  // the header's own editors
  f->cdCCM->Edit();
  f->cdCCM->USERCCMID->SetAsString(QStringLiteral("B-7"));
  f->cdCCM->USERMAN->SetAsString(U("李聯絡"));
  f->cdCCM->IYEAR->SetAsInteger(2024);
  f->cdCCM->ISEQ->SetAsString(U("上半年"));
  f->cdCCM->S103->SetAsString(QStringLiteral("101"));
  f->cdCCM->STATUS->SetAsString(U("符合"));
  f->cdCCM->FMETHOD->SetAsString(U("第一行\r\n第二行"));
  // The header's upload sends the posted record and the header edits; afterwards nothing is
  // pending and upload is disabled.
  ASSERT_TRUE(Run(f, QString(), U("上  傳")));
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
  EXPECT_FALSE(Enabled(f, QString(), U("上  傳")));

  const QString key = f->CaseKey();
  const QStringList saved = CaseValues(f);
  // Reopen loads the case again from the server into a new frame.
  TCCMFrame* again = Reopen(key);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->CaseKey(), key);
  const QStringList reloaded = CaseValues(again);
  ASSERT_EQ(reloaded.size(), saved.size());
  // every value as it was sent; the server adds only whether the case is archived
  for (int i = 0; i < saved.size(); ++i) {
    // ISHISTORY is skipped here and checked on its own below.
    if (saved[i].startsWith(QStringLiteral("ISHISTORY="))) continue;
    EXPECT_EQ(reloaded[i].toStdString(), saved[i].toStdString());
  }
  EXPECT_EQ(again->cdCCM->ISHISTORY->AsInteger(), 0);
  EXPECT_EQ(again->cdCCM->FMETHOD->AsString(), U("第一行\r\n第二行"));
}

TEST_F(EditorTest, CancellingAHeaderDialogDropsTheRecordsEdit) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  const QString before = f->cdCCM->USERMAN->AsString();
  f->cdCCM->Edit();
  f->cdCCM->USERMAN->SetAsString(U("未上傳"));
  ui::ModalScript script;
  // The answer changes the site name inside the dialog and then closes it with the bnCancle
  // button.
  script.then(Answer([&](ui::Dialog*) { f->cdCCM->SBMNAME->SetAsString(U("改名")); }, "bnCancle"));
  ASSERT_TRUE(Run(f, U("場所概要"), U("編輯")));
  EXPECT_EQ(f->cdCCM->ClientDataSet()->State(), data::dsBrowse);
  // Cancelling drops the whole edit, including the USERMAN change made before the dialog opened.
  EXPECT_EQ(f->cdCCM->USERMAN->AsString(), before);
  EXPECT_EQ(f->cdCCM->SBMNAME->AsString(), U("澄岳商業大樓"));
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
}

TEST_F(EditorTest, TheManagersIdCheckRefusesAWrongCheckDigit) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  struct Case {
    const char* id;
    bool accepted;
  };
  // A lowercase first letter passes the check, while a wrong check digit, an empty ID and a short
  // ID are refused.
  const Case cases[] = {
      {"A123456789", true}, {"A123456788", false}, {"", false}, {"A12345678", false}, {"a123456789", true},
  };
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    auto* d = dynamic_cast<TCCMEditManDialog*>(r.dialog);
    EXPECT_TRUE(d);
    if (!d) return ui::ModalAnswer::of(ui::mrCancel);
    auto* confirm = d->findChild<QWidget*>(QStringLiteral("bnFinish"));
    auto* mid = d->findChild<QLineEdit*>(QStringLiteral("edMID"));
    for (const Case& c : cases) {
      mid->selectAll();
      Type(mid, QString::fromLatin1(c.id));
      // Idle processing lets the dialog refresh the confirm button and the hint before they are
      // read.
      ui::Application::instance()->idle();
      EXPECT_EQ(confirm->isEnabled(), c.accepted) << c.id;
      EXPECT_EQ(d->HintMessage(), c.accepted ? QString() : U("證號不正確")) << c.id;
    }
    // another kind of ID is not checked
    f->cdCCM->MCIDKIND->SetAsString(U("護照號碼"));
    f->cdCCM->MID->SetAsString(QStringLiteral("X1"));
    ui::Application::instance()->idle();
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_TRUE(d->HintMessage().isEmpty());
    return ui::ModalAnswer::of(ui::mrCancel);
  });
  ASSERT_TRUE(Run(f, U("管理權人"), U("編輯")));
  // The kind changed inside the dialog is undone by Cancel.
  EXPECT_EQ(f->cdCCM->MCIDKIND->AsString(), U("身分證號"));
}

TEST_F(EditorTest, StatusDecidesOnceWhetherTheCaseMayChange) {
  struct Case {
    QString key;
    bool changeable;
  };
  const Case cases[] = {
      {kEditingCase, true}, {kReturnedCase, true}, {kFiledCase, false}, {kAwaitingCase, false}, {kAcceptedCase, false},
  };
  for (const Case& c : cases) {
    TCCMFrame* f = Open(c.key);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->CanModify, c.changeable) << c.key.toStdString();
    EXPECT_EQ(f->Command(U("管理權人"), U("編輯")) != nullptr, c.changeable);
    EXPECT_EQ(f->Command(U("管理權人"), U("查詢")) != nullptr, !c.changeable);
    EXPECT_EQ(f->Command(U("消防設備檢查表"), U("新增")) != nullptr, c.changeable);
    EXPECT_EQ(f->Command(U("消防設備檢查表"), U("查詢")) != nullptr, !c.changeable);
    EXPECT_EQ(f->Command(U("附件"), U("新增")) != nullptr, c.changeable);
    EXPECT_TRUE(f->Command(U("附件"), U("查看檔案")));
    // A changeable case offers four kind commands, and a read-only case offers none.
    EXPECT_EQ(f->KindCommands().size(), c.changeable ? 4 : 0);
  }
}

TEST_F(EditorTest, AnAcceptedCasesOwnNumberCanStillBeUploaded) {
  TCCMFrame* f = Open(kAcceptedCase);
  ASSERT_TRUE(f);
  ASSERT_FALSE(f->CanModify);
  // USERCCMID can be edited and uploaded even though CanModify is false.
  f->cdCCM->Edit();
  f->cdCCM->USERCCMID->SetAsString(QStringLiteral("MY-1"));
  ASSERT_TRUE(Run(f, QString(), U("上  傳")));
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
  // the tab with that key is brought forward, not opened twice
  EXPECT_EQ(Open(kAcceptedCase, U("另開")), f);
  EXPECT_EQ(pc->pageCount(), 1);
  // A reopened frame reads the server's values, so the uploaded number shows that it was stored.
  TCCMFrame* again = Reopen(kAcceptedCase);
  ASSERT_TRUE(again);
  EXPECT_NE(again, f);
  EXPECT_EQ(again->cdCCM->USERCCMID->AsString(), QStringLiteral("MY-1"));
}

TEST_F(EditorTest, ViewDialogsOfAReadOnlyCase) {
  TCCMFrame* f = Open(kFiledCase);
  ASSERT_TRUE(f);
  ui::ModalScript script;
  script
      .then(Answer([&](ui::Dialog* d) {
        EXPECT_TRUE(dynamic_cast<TCCMViewManDialog*>(d));
        // The read-only holder dialog is 250 high and does not show its cancel button.
        EXPECT_EQ(d->Height(), 250);
        EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("bnCancle"))->isVisible());
      }))
      .then(Answer([&](ui::Dialog* d) { EXPECT_TRUE(dynamic_cast<TCCMViewSBMDialog*>(d)); }));
  ASSERT_TRUE(Run(f, U("管理權人"), U("查詢")));
  ASSERT_TRUE(Run(f, U("場所概要"), U("查詢")));
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Only viewing, so the case holds no pending change.
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
}
