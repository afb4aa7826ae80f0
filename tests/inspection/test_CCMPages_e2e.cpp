// The pages of an inspection case in the editor against a real OrlimMSvr: the page picker,
// copying, editing and viewing pages, importing a stored common page, and pages whose stored
// values the page does not expect.
#include "inspection/uCCMBook.h"
#include "inspection/uCCMDialogs.h"
#include "inspection/uCCMPageSelect.h"
#include "inspection/uEBookFrame.h"
#include "platform/text/Codec950.h"
#include "tests/inspection/CCMEditorFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>

#include <sqlite3.h>

using namespace ccmtest;

namespace {

// The stored values of a page as the server's file holds them; aValue sets them when given.
QString StoredPage(const ServerProcess& server, const QString& aPageKey, const QString* aValue = nullptr) {
  // Opens the server's orlim.db directly while the server is running. With aValue, it rewrites
  // CCMDATA of the page keyed aPageKey, expects exactly one row changed and returns an empty text.
  // Without it, it returns the stored text, or an empty one when no row matches.
  sqlite3* db = nullptr;
  const QByteArray path = QDir(server.dataDir()).filePath(QStringLiteral("orlim.db")).toUtf8();
  EXPECT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The server has the same file open; waiting up to 10000 ms for its locks keeps a step from
  // failing at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* st = nullptr;
  const QByteArray key = aPageKey.toUtf8();
  QString out;
  if (aValue) {
    const QByteArray v = aValue->toUtf8();
    sqlite3_prepare_v2(db, "UPDATE CCMPAGE SET CCMDATA = ? WHERE CCMPAGEGUID = ?", -1, &st, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes before the call returns.
    sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db), 1);
  } else {
    sqlite3_prepare_v2(db, "SELECT CCMDATA FROM CCMPAGE WHERE CCMPAGEGUID = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    // The length is passed in bytes from sqlite3_column_bytes, matching the UTF-8 text that SQLite
    // returns.
    if (sqlite3_step(st) == SQLITE_ROW)
      out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// The kinds of the pages, in the data set's order.
QList<int> Kinds(TCCMFrame* f) {
  QList<int> kinds;
  data::TClientDataSet* ds = f->cdCCMPage->ClientDataSet();
  // Reads CCMCODEID record by record through RecordValue, so the list follows the data set's
  // order, duplicates included.
  for (int i = 0; i < ds->RecordCount(); ++i) kinds << ds->RecordValue(i, f->cdCCMPage->CCMCODEID).toInt();
  return kinds;
}

bool GoToPage(TCCMFrame* f, int aKind) {
  // Moves to the first page of kind aKind; returns false when the case has no page of that kind.
  return f->cdCCMPage->Locate(QStringLiteral("CCMCODEID"), aKind);
}

// The editor numbered aSeq on the page of a controller.
QWidget* PageEditor(TEBookWidgetControler* c, int aSeq) {
  // Scans every sheet of the controller's frame and returns the first control tagged aSeq, or null
  // when no editor has that number.
  for (int s = 0; s < c->EBookFrame()->SheetCount(); ++s)
    for (QWidget* w : c->EBookFrame()->Sheet(s)->ScrollBox()->Controls())
      if (EBookTag(w) == aSeq) return w;
  return nullptr;
}

// Adds the catalogue's kind aKind to the picker's chosen list.
void Choose(TCCMPageSelectDialog* p, int aKind) {
  ASSERT_TRUE(p->cdCCMCode->Locate(QStringLiteral("CCMCODEID"), aKind)) << aKind;
  // Runs idle between selecting the row and clicking, so work queued by the move runs before bnAdd
  // is pressed.
  ui::Application::instance()->idle();
  QTest::mouseClick(p->findChild<QWidget*>(QStringLiteral("bnAdd")), Qt::LeftButton);
}

QStringList ListTexts(const QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

}  // namespace

TEST_F(EditorTest, PagesAreAddedInThePickersOrder) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  // The editing case starts with pages of kinds 1, 2 and 10; the script then answers the picker
  // that the add command opens.
  ASSERT_EQ(Kinds(f), (QList<int>{1, 2, 10}));
  ui::ModalScript script;
  script.then(Answer([&](ui::Dialog* d) {
    auto* p = dynamic_cast<TCCMPageSelectDialog*>(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 780);
    EXPECT_EQ(p->Height(), 500);
    EXPECT_EQ(p->cdCCMCode->RecordCount(), CCMPageKindCount);
    // only the kind names show
    for (data::TField* field : p->cdCCMCode->ClientDataSet()->Fields())
      EXPECT_EQ(field->Visible(), field == p->cdCCMCode->CCMNAME) << field->FieldName().toStdString();
    ui::Application::instance()->idle();
    // With nothing chosen yet, neither finish nor remove is enabled.
    EXPECT_FALSE(p->findChild<QWidget*>(QStringLiteral("bnFinish"))->isEnabled());
    EXPECT_FALSE(p->findChild<QWidget*>(QStringLiteral("bnRemove"))->isEnabled());
    Choose(p, 10);
    Choose(p, 2);
    // Choosing the same kind twice is allowed; each choice is an entry of its own.
    Choose(p, 2);
    Choose(p, 1);
    // the second 2 taken out again, then 2 once more at the end
    p->SelectListBox->setCurrentRow(2);
    ui::Application::instance()->idle();
    QTest::mouseClick(p->findChild<QWidget*>(QStringLiteral("bnRemove")), Qt::LeftButton);
    Choose(p, 2);
    ASSERT_EQ(p->Count(), 4);
    QList<int> ids;
    for (int i = 0; i < p->Count(); ++i) ids << p->Entry(i).ID;
    EXPECT_EQ(ids, (QList<int>{10, 2, 1, 2}));
    QStringList names;
    for (int id : ids)
      names << p->cdCCMCode->ClientDataSet()->Lookup(QStringLiteral("CCMCODEID"), id, QStringLiteral("CCMNAME")).toString();
    EXPECT_EQ(ListTexts(p->SelectListBox), names);
    // Entries chosen from the catalogue carry no main sequence and no values.
    for (int i = 0; i < p->Count(); ++i) {
      EXPECT_EQ(p->Entry(i).MainSeq, 0);
      EXPECT_TRUE(p->Entry(i).PageData.isEmpty());
    }
  }));
  const int before = s.replies;
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("新增")));
  EXPECT_TRUE(script.unexpected().isEmpty());
  // one new page after the other, each applied on its own
  EXPECT_EQ(Kinds(f).mid(3), (QList<int>{10, 2, 1, 2}));
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
  EXPECT_GE(s.replies - before, 5);  // the catalogue, then four applies
  TCCMFrame* again = Reopen(kEditingCase);
  ASSERT_TRUE(again);
  QList<int> kinds = Kinds(again);
  std::sort(kinds.begin(), kinds.end());
  // Reopened from the server and sorted: the old 1, 2, 10 plus the new 10, 2, 1, 2 give 1, 1, 2,
  // 2, 2, 10, 10.
  EXPECT_EQ(kinds, (QList<int>{1, 1, 2, 2, 2, 10, 10}));
  // the new pages start without values; their display numbers are the server's (the
  // catalogue's order)
  data::TClientDataSet* ds = again->cdCCMPage->ClientDataSet();
  int empty = 0;
  for (int i = 0; i < ds->RecordCount(); ++i) {
    const int kind = ds->RecordValue(i, again->cdCCMPage->CCMCODEID).toInt();
    // Every page's CCMDISP equals its kind, so old and new pages alike are numbered by kind.
    EXPECT_EQ(ds->RecordValue(i, again->cdCCMPage->CCMDISP).toInt(), kind);
    if (ds->RecordValue(i, again->cdCCMPage->CCMDATA).toString().isEmpty()) ++empty;
  }
  // The four empty pages are exactly the new ones, so the three old pages still have values.
  EXPECT_EQ(empty, 4);
}

TEST_F(EditorTest, APickerCancelledAddsNothing) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  ui::ModalScript script;
  // Kind 3 is chosen and the picker is then closed with bnCancle; neither the page list nor the
  // pending changes may move.
  script.then(Answer([&](ui::Dialog* d) { Choose(dynamic_cast<TCCMPageSelectDialog*>(d), 3); }, "bnCancle"));
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("新增")));
  EXPECT_EQ(Kinds(f), (QList<int>{1, 2, 10}));
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
}

TEST_F(EditorTest, APageIsCopiedWithItsValuesAndNote) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  ASSERT_TRUE(GoToPage(f, 1));
  const QString name = f->cdCCMPage->CCMPAGENAME->AsString();
  const QString values = f->cdCCMPage->CCMDATA->AsString();
  const QString key = f->cdCCMPage->CCMPAGEGUID->AsString();
  ASSERT_EQ(f->cdCCMPage->CCMPAGENOTE->AsString(), U("一樓-辦公室"));
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    auto* ask = dynamic_cast<TAskDialog*>(r.dialog);
    EXPECT_TRUE(ask);
    // Answering cancel when any other dialog shows keeps the test from copying on a wrong prompt.
    if (!ask) return ui::ModalAnswer::of(ui::mrCancel);
    // The question is built around the current page's name, which was read before the copy.
    EXPECT_EQ(ask->MessageMemo()->toPlainText(), U("複製本") + name + U("資料 ?"));
    EXPECT_TRUE(ask->ConfirmButton()->hasFocus() || ask->activeControl() == ask->ConfirmButton());
    return ui::ModalAnswer::of(ui::mrOk);
  });
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("複製")));
  // The copy becomes a fourth page and the current one: it has a new key but the same kind, values
  // and note.
  EXPECT_EQ(f->cdCCMPage->RecordCount(), 4);
  EXPECT_NE(f->cdCCMPage->CCMPAGEGUID->AsString(), key);
  EXPECT_EQ(f->cdCCMPage->CCMCODEID->AsInteger(), 1);
  EXPECT_EQ(f->cdCCMPage->CCMDATA->AsString(), values);
  EXPECT_EQ(f->cdCCMPage->CCMPAGENOTE->AsString(), U("一樓-辦公室"));
  // not applied until the upload
  EXPECT_GT(f->cdCCM->ChangeCount(), 0);
  // Uploading applies the pending copy; reopening then counts the pages of kind 1, the original
  // and the copy.
  ASSERT_TRUE(Run(f, QString(), U("上  傳")));
  TCCMFrame* again = Reopen(kEditingCase);
  int copies = 0;
  data::TClientDataSet* ds = again->cdCCMPage->ClientDataSet();
  for (int i = 0; i < ds->RecordCount(); ++i)
    if (ds->RecordValue(i, again->cdCCMPage->CCMCODEID).toInt() == 1) {
      ++copies;
      EXPECT_EQ(ds->RecordValue(i, again->cdCCMPage->CCMDATA).toString(), values);
      EXPECT_EQ(ds->RecordValue(i, again->cdCCMPage->CCMPAGENOTE).toString(), U("一樓-辦公室"));
    }
  EXPECT_EQ(copies, 2);
}

TEST_F(EditorTest, ACommonPageIsImportedIntoThePageAndStored) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  ASSERT_TRUE(GoToPage(f, 1));
  ui::ModalScript script;
  TCCMPageEditDialog* edit = nullptr;
  script
      .then(Answer([&](ui::Dialog* d) {
        // First dialog: the edit dialog, 720 wide and titled with the page name, with editor 2
        // already holding a value.
        edit = dynamic_cast<TCCMPageEditDialog*>(d);
        ASSERT_TRUE(edit);
        EXPECT_EQ(d->windowTitle(), f->cdCCMPage->CCMPAGENAME->AsString());
        EXPECT_EQ(d->Width(), 720);
        EXPECT_EQ(edit->EBookControler->ReadValue(2), U("符合"));
        // bnImport opens the common page picker, which the second script step answers before the
        // checks below run.
        QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("bnImport")), Qt::LeftButton);
        // every value replaced by the common page's, every editor showing it
        EXPECT_EQ(edit->EBookControler->ReadValue(1), QStringLiteral("10"));
        EXPECT_EQ(edit->EBookControler->ReadValue(3), QString());
        auto* e1 = dynamic_cast<widgets::Editor*>(PageEditor(edit->EBookControler, 1));
        ASSERT_TRUE(e1);
        EXPECT_EQ(e1->editValue().toString(), QStringLiteral("10"));
      }))
      .then(Answer([&](ui::Dialog* d) {
        auto* p = dynamic_cast<TCCMPageDialog*>(d);
        ASSERT_TRUE(p);
        // The picker is 600 wide and lists the single common page stored for kind 1.
        EXPECT_EQ(p->Width(), 600);
        ASSERT_EQ(p->cdCCMCodeUser->RecordCount(), 1);
        EXPECT_EQ(p->cdCCMCodeUser->PAGENAME->AsString(), U("一般辦公室滅火器"));
      }));
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("編輯")));
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('|').toStdString();
  // Confirming stores the imported values as lines sorted by number with CRLF ends and applies
  // them at once, so nothing is left pending.
  EXPECT_EQ(f->cdCCMPage->CCMDATA->AsString(), U("1=10\r\n2=符合\r\n"));
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
  const QString key = f->cdCCMPage->CCMPAGEGUID->AsString();
  // This reads the server's file itself, which proves the values reached the database and not only
  // the client's record.
  EXPECT_EQ(StoredPage(s.server, key), U("1=10\r\n2=符合\r\n"));
}

TEST_F(EditorTest, AnEmptyCommonPagePickerCannotBeConfirmed) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  ASSERT_TRUE(GoToPage(f, 2));  // no common page of this kind
  const QString values = f->cdCCMPage->CCMDATA->AsString();
  ui::ModalScript script;
  script
      .then(Answer(
          [&](ui::Dialog* d) {
            QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("bnImport")), Qt::LeftButton);
            auto* edit = dynamic_cast<TCCMPageEditDialog*>(d);
            // With no common page to take, the import leaves the values as they were.
            EXPECT_EQ(edit->EBookControler->SortedData(), values);
          },
          "bnCancle"))
      .then([&](const ui::ModalRequest& r) {
        auto* p = dynamic_cast<TCCMPageDialog*>(r.dialog);
        EXPECT_TRUE(p);
        if (!p) return ui::ModalAnswer::of(ui::mrCancel);
        ui::Application::instance()->idle();
        // No common page of kind 2 exists, so finish stays disabled and a hint is shown.
        EXPECT_FALSE(p->findChild<QWidget*>(QStringLiteral("bnFinish"))->isEnabled());
        EXPECT_EQ(p->HintMessage(), U("沒有可匯入的常用頁面"));
        // Enter or a click cannot confirm it either
        QTest::mouseClick(p->findChild<QWidget*>(QStringLiteral("bnFinish")), Qt::LeftButton);
        // mrNone shows that the click did not close the picker.
        EXPECT_EQ(p->modalResult(), ui::mrNone);
        return ui::ModalAnswer::of(ui::mrCancel);
      });
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("編輯")));
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Both dialogs were cancelled, so the page keeps its values.
  EXPECT_EQ(f->cdCCMPage->CCMDATA->AsString(), values);
}

TEST_F(EditorTest, AnEditedPageIsStoredSortedAndAnEmptyNoteAsNull) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  ASSERT_TRUE(GoToPage(f, 1));
  ui::ModalScript script;
  script.then(Answer([&](ui::Dialog* d) {
    auto* edit = dynamic_cast<TCCMPageEditDialog*>(d);
    auto* seven = qobject_cast<QLineEdit*>(PageEditor(edit->EBookControler, 7));
    ASSERT_TRUE(seven);
    // The leading and trailing spaces are dropped when the value is stored, as the line for editor
    // 7 below shows.
    seven->setText(U("  滅火器 "));
    auto* note = d->findChild<QLineEdit*>(QStringLiteral("edPageNote"));
    note->setFocus();
    // Ctrl+A and Backspace empty the note, and Return in the note confirms the whole dialog.
    QTest::keyClick(note, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(note, Qt::Key_Backspace);
    QTest::keyClick(note, Qt::Key_Return);
  }));
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("編輯")));
  // Lines come out sorted by number, 1, 2, 3, 7, and the emptied note is stored as null rather
  // than as an empty text.
  EXPECT_EQ(f->cdCCMPage->CCMDATA->AsString(), U("1=1\r\n2=符合\r\n3=○\r\n7=滅火器\r\n"));
  EXPECT_TRUE(f->cdCCMPage->CCMPAGENOTE->IsNull());
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
  TCCMFrame* again = Reopen(kEditingCase);
  ASSERT_TRUE(GoToPage(again, 1));
  // After a round trip through the server, the note is still null.
  EXPECT_TRUE(again->cdCCMPage->CCMPAGENOTE->IsNull());
}

TEST_F(EditorTest, APageOpensWhateverItsStoredValuesHold) {
  TCCMFrame* probe = Open(kEditingCase);
  ASSERT_TRUE(GoToPage(probe, 1));
  const QString key = probe->cdCCMPage->CCMPAGEGUID->AsString();
  // numbers past the page's editors, a number twice (the editor reads the first), a line
  // without a number, a character of the code page's user area, bare line feeds, no order
  const QString stored = U("9999=保留 值 \n2=乙\n1=○\n2=甲\nfree text\n5=\uE000\n=x\n");
  // The text is written straight into the server's file, so no client rule shapes it; the reopened
  // page must hold it unchanged.
  StoredPage(s.server, key, &stored);
  TCCMFrame* f = Reopen(kEditingCase);
  ASSERT_TRUE(GoToPage(f, 1));
  ASSERT_EQ(f->cdCCMPage->CCMDATA->AsString(), stored);

  // Opened and confirmed without a change: not rewritten at all.
  {
    ui::ModalScript script;
    script.then(Answer([&](ui::Dialog* d) {
      auto* edit = dynamic_cast<TCCMPageEditDialog*>(d);
      ASSERT_TRUE(edit);
      auto* two = dynamic_cast<widgets::Editor*>(PageEditor(edit->EBookControler, 2));
      ASSERT_TRUE(two);
      EXPECT_EQ(two->editValue().toString(), U("乙"));
    }));
    const int before = s.replies;
    ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("編輯")));
    // The reply count does not move, and the file keeps the text exactly as written.
    EXPECT_EQ(s.replies, before);
    EXPECT_EQ(StoredPage(s.server, key), stored);
  }
  // A value changed: every line no editor owns comes back as it was, byte for byte, and the
  // number held twice still reads what its editor showed.
  {
    ui::ModalScript script;
    script.then(Answer([&](ui::Dialog* d) {
      auto* edit = dynamic_cast<TCCMPageEditDialog*>(d);
      qobject_cast<QLineEdit*>(PageEditor(edit->EBookControler, 7))->setText(U("新值"));
    }));
    ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("編輯")));
  }
  const QString after = StoredPage(s.server, key);
  // The check runs on code page 950 bytes with CRLF ends, so the bare line feeds must have become
  // CRLF and the user-area character must survive encoding.
  const QByteArray bytes = cp950::encode(after);
  for (const char* line : {"9999=保留 值 ", "2=乙", "1=○", "2=甲", "free text", "5=\uE000", "=x", "7=新值"})
    EXPECT_TRUE(bytes.contains(cp950::encode(U(line) + QStringLiteral("\r\n")))) << line << " in " << after.toStdString();
  // Eight lines: the seven stored ones plus the new line for editor 7.
  EXPECT_EQ(ebook::textLines(after).size(), 8);
  // Editor 2 still reads the first of the two lines numbered 2, and 5 keeps the user-area
  // character.
  EXPECT_EQ(TEBookControler(after).ReadValue(2), U("乙"));
  EXPECT_EQ(TEBookControler(after).ReadValue(5), U("\uE000"));
  // and the viewing dialog shows it too
  TCCMFrame* view = Open(kFiledCase);
  ASSERT_TRUE(view);
  ui::ModalScript script;
  script.then(Answer([&](ui::Dialog* d) {
    auto* v = dynamic_cast<TCCMPageViewDialog*>(d);
    ASSERT_TRUE(v);
    EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("bnImport")));
    EXPECT_TRUE(PageEditor(v->EBookControler, 1));
  }));
  ASSERT_TRUE(Run(view, U("消防設備檢查表"), U("查詢")));
}

TEST_F(EditorTest, AValueTheCodePageCannotHoldIsRefused) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(GoToPage(f, 1));
  const QString values = f->cdCCMPage->CCMDATA->AsString();
  ui::ModalScript script;
  script.then(Answer(
      [&](ui::Dialog* d) {
        auto* edit = dynamic_cast<TCCMPageEditDialog*>(d);
        auto* seven = qobject_cast<QLineEdit*>(PageEditor(edit->EBookControler, 7));
        // The second character is one that code page 950 cannot hold; while it is there, finish is
        // disabled and the hint names it.
        seven->setText(QString::fromUtf8("乾粉𠀋滅火器"));
        ui::Application::instance()->idle();
        EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("bnFinish"))->isEnabled());
        EXPECT_EQ(edit->HintMessage(), QString::fromUtf8("頁面含有無法儲存的字:𠀋"));
        // Replacing it with text the code page can hold lets the dialog confirm; the old values
        // then gain one line for editor 7.
        seven->setText(U("乾粉滅火器"));
      }));
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("編輯")));
  EXPECT_EQ(f->cdCCMPage->CCMDATA->AsString(), values + U("7=乾粉滅火器\r\n"));
}

TEST_F(EditorTest, APageOfAnUnknownKindIsRefused) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  // Kinds 0 and CCMPageKindCount + 1 fall outside the catalogue; the loop adds the first kind
  // without a written description, if there is one, so two or three kinds are tried.
  QList<int> kinds = {0, CCMPageKindCount + 1};
  for (int k = 1; k <= CCMPageKindCount; ++k)
    if (!HasCCMPageDescription(k)) {
      kinds << k;  // a kind whose description is not written
      break;
    }
  for (int kind : kinds) {
    // Each bad kind is posted as a page of its own, and editing it must throw before any dialog
    // shows. The page is then deleted, so the next kind starts from the same pages.
    f->cdCCMPage->Append();
    f->cdCCMPage->CCMCODEID->SetAsInteger(kind);
    f->cdCCMPage->Post();
    ui::ModalScript script;
    EXPECT_ANY_THROW(Run(f, U("消防設備檢查表"), U("編輯"))) << kind;
    EXPECT_TRUE(script.requests().isEmpty()) << kind;  // no dialog shown
    f->cdCCMPage->Delete();
  }
}
