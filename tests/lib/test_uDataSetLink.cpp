// Builder grids over a real client data set: the current record in step both ways, edits,
// inserted records, refreshes, columns from the fields and the export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QCalendarWidget>
#include <QTest>

#include "lib/uDataSetLink.h"
#include "lib/uLayOut.h"
#include "platform/data/Fields.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/platform/widgets/XlsReadBack.h"

using namespace data;

namespace {

template <class F>
F* field(TClientDataSet& ds, const char* name, const QString& label, int width = -1) {
  auto* f = new F(&ds);
  f->SetFieldName(QString::fromLatin1(name));
  f->SetDisplayLabel(label);
  if (width >= 0) f->SetDisplayWidth(width);
  f->SetDataSet(&ds);
  return f;
}

struct CdsGrid : ::testing::Test {
  QWidget host;
  TClientDataSet ds;
  TDataSource source;
  TStringField* id = nullptr;
  TStringField* name = nullptr;
  TFloatField* amount = nullptr;
  TDateField* date = nullptr;
  TevLayOutControl* lc = nullptr;
  TevGrid* grid = nullptr;

  void SetUp() override {
    id = field<TStringField>(ds, "CASEID", "案號", 8);
    id->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    name = field<TStringField>(ds, "NAME", "名稱", 12);
    name->SetSize(40);
    amount = field<TFloatField>(ds, "AMT", "金額", 10);
    amount->SetDisplayFormat("#,##0.0");
    date = field<TDateField>(ds, "DDATE", "申報日期", 10);
    date->SetDisplayFormat("yyyy/mm/dd");
    ds.CreateDataSet();
    for (int i = 0; i < 20; ++i) {
      ds.Append();
      id->SetAsString(QString::asprintf("C%03d", i));
      name->SetAsString(QStringLiteral("大樓%1").arg(i));
      amount->SetAsFloat(0.5 * i);
      date->SetAsDateTime(45000 + i);
      ds.Post();
    }
    ds.First();
    source.SetDataSet(&ds);
    host.resize(700, 400);
    lc = TevLayOutControl::CreateByOwner(&host);
    grid = lc->Group()->NewGrid(avClient, ahClient, 0, 0);
    host.show();
    QApplication::processEvents();
  }
};

}  // namespace

TEST_F(CdsGrid, ColumnsCurrentRecordAndEdits) {
  widgets::GridDataSource* gs = GridSourceOf(&source);
  EXPECT_EQ(GridSourceOf(&source), gs);  // one per data source
  auto* v = grid->NewRecordEdit(gs);
  ASSERT_EQ(v->columnCount(), 4);
  EXPECT_EQ(v->keyFieldNames(), QStringLiteral("CASEID"));
  EXPECT_EQ(v->column(3)->width(), 88);  // max(10, 2 x 4) x 8 + 6, +2 with the data set open
  EXPECT_EQ(v->column(0)->caption(), QStringLiteral("案號"));
  EXPECT_EQ(v->displayText(3, 2), QStringLiteral("1.5"));
  EXPECT_EQ(v->displayText(3, 3), QStringLiteral("2023/03/18"));
  EXPECT_EQ(v->recordCount(), 20);

  // A Locate moves the grid; the grid moves the data set.
  ASSERT_TRUE(ds.Locate("CASEID", "C012"));
  EXPECT_EQ(v->focusedRecord(), 12);
  v->setFocusedRecord(4);
  EXPECT_EQ(ds.RecNo(), 5);
  EXPECT_EQ(id->AsString(), QStringLiteral("C004"));

  // An edit through the grid goes to the data set's current record.
  QAbstractItemModel* m = v->model();
  EXPECT_TRUE(m->setData(m->index(6, 1), QStringLiteral("新名稱")));
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(ds.RecNo(), 7);
  EXPECT_EQ(v->displayText(6, 1), QStringLiteral("新名稱"));  // the edit buffer shows
  v->setFocusedRecord(8);                                      // moving on posts
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.SetRecNo(7);
  EXPECT_EQ(name->AsString(), QStringLiteral("新名稱"));
  // A date typed into the grid.
  EXPECT_TRUE(m->setData(m->index(6, 3), QDate(2024, 1, 2)));
  ds.Post();
  EXPECT_EQ(date->DisplayText(), QStringLiteral("2024/01/02"));
  // A read-only field refuses edits and shows the read-only colour.
  name->SetReadOnly(true);
  v->ReLoadColumn();
  EXPECT_FALSE(m->setData(m->index(6, 1), QStringLiteral("x")));
  EXPECT_EQ(v->column(1)->contentColor(), clInfoBk);
}

TEST_F(CdsGrid, InsertedRecordsShowAtTheirPlace) {
  widgets::GridDataSource* gs = GridSourceOf(&source);
  auto* v = grid->NewRecordInsert(gs);
  v->setFocusedRecord(5);
  v->setFocus();
  QTest::keyClick(v, Qt::Key_Insert);
  ASSERT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(v->recordCount(), 21);
  EXPECT_EQ(v->focusedRecord(), 5);
  EXPECT_EQ(v->displayText(6, 0), QStringLiteral("C005"));  // the old record moved down
  QAbstractItemModel* m = v->model();
  EXPECT_TRUE(m->setData(m->index(5, 0), QStringLiteral("NEW")));
  EXPECT_EQ(v->displayText(5, 0), QStringLiteral("NEW"));
  v->setFocusedRecord(10);  // posts
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 21);
  EXPECT_EQ(v->displayText(5, 0), QStringLiteral("NEW"));
  EXPECT_EQ(id->AsString(), v->displayText(10, 0));
  // Appended elsewhere: shown after the last record; cancelling removes it again.
  ds.Append();
  EXPECT_EQ(v->recordCount(), 22);
  EXPECT_EQ(v->focusedRecord(), 21);
  ds.Cancel();
  EXPECT_EQ(v->recordCount(), 21);
  // Closing and opening again.
  ds.Close();
  EXPECT_EQ(v->recordCount(), 0);
}

TEST_F(CdsGrid, FooterAndExportOfTheDataSetsRows) {
  widgets::GridDataSource* gs = GridSourceOf(&source);
  auto* v = grid->NewRecordView(gs, true);
  v->SetColumnFooter(amount, skSum, QString());
  EXPECT_EQ(v->column(2)->footerText(), QStringLiteral("95.0"));  // the field's own format
  v->SetFirstColumnCount();
  EXPECT_EQ(v->column(0)->footerText(), QStringLiteral("20"));
  ds.Locate("CASEID", "C001");
  ds.Edit();
  amount->SetAsFloat(10);
  ds.Post();
  EXPECT_EQ(v->column(2)->footerText(), QStringLiteral("104.5"));

  QTemporaryDir dir;
  TevAction* save = v->NewSaveXlsAction();
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({dir.filePath("cases")}); });
  ASSERT_TRUE(save->execute());
  const XlsBack b = readXlsBack(dir.filePath("cases.xls"));
  ASSERT_EQ(b.error, QString());
  EXPECT_EQ(b.rows, 21);
  EXPECT_EQ(b.cell(0, 3).text, QStringLiteral("申報日期"));
  EXPECT_EQ(b.cell(2, 2).text, QStringLiteral("10.0"));
  EXPECT_EQ(b.cell(20, 0).text, QStringLiteral("C019"));
  EXPECT_EQ(b.cell(20, 3).text, QStringLiteral("2023/04/03"));
}

// The data-bound editors of the builder over a client data set: values as the editors show
// them, what they write back, edit state, and the record they follow.
struct CdsEditors : ::testing::Test {
  QWidget host;
  TClientDataSet ds;
  TDataSource source;
  TStringField* name = nullptr;
  TFMTBCDField* area = nullptr;
  TSQLTimeStampField* day = nullptr;
  TMemoField* memo = nullptr;
  TevLayOutControl* lc = nullptr;

  void SetUp() override {
    name = field<TStringField>(ds, "NAME", "名稱", 12);
    name->SetSize(6);
    area = field<TFMTBCDField>(ds, "AREA", "面積", 10);
    area->SetPrecision(10);
    area->SetSize(3);
    day = field<TSQLTimeStampField>(ds, "DDAY", "日期", 10);
    day->SetDisplayFormat("yyyy/mm/dd");
    memo = field<TMemoField>(ds, "NOTE", "說明", 20);
    ds.CreateDataSet();
    for (int i = 0; i < 2; ++i) {
      ds.Append();
      name->SetAsString(QStringLiteral("甲%1").arg(i));
      area->SetAsString(QStringLiteral("12.5"));
      day->SetAsDateTime(QDateToDateTime(QDate(2024, 3, 1 + i)));
      ds.Post();
    }
    ds.First();
    source.SetDataSet(&ds);
    lc = TevLayOutControl::CreateByOwner(&host);
    lc->DataSource = EditSourceOf(&source);
  }
  widgets::BoundField* F(TField* f) { return EditFieldOf(&source, f); }
};

TEST_F(CdsEditors, OneSourcePerDataSourceAndFieldsDescribed) {
  EXPECT_EQ(EditSourceOf(&source), EditSourceOf(&source));
  widgets::BoundField* f = F(name);
  ASSERT_TRUE(f);
  EXPECT_EQ(f, F(name));
  EXPECT_EQ(f->fieldName(), QStringLiteral("NAME"));
  EXPECT_EQ(f->displayLabel(), QStringLiteral("名稱"));
  EXPECT_EQ(f->displayWidth(), 12);
  EXPECT_EQ(f->size(), 6);
  EXPECT_EQ(F(area)->kind(), widgets::FieldKind::FMTBCD);
  EXPECT_EQ(F(day)->displayText(), QStringLiteral("2024/03/01"));
  TClientDataSet other;
  auto* alien = field<TStringField>(other, "X", "X");
  EXPECT_EQ(F(alien), nullptr);
}

TEST_F(CdsEditors, EditorsShowTheCurrentRecordAndWriteBack) {
  TevLayoutGroup* g = lc->Group();
  TevDBTextEdit* eName = g->NewDBTextEdit(avTop, ahLeft, F(name));
  TevDBTextEdit* eArea = g->NewDBTextEdit(avTop, ahLeft, F(area));
  TevDBDateEdit* eDay = g->NewDBDateEdit(avTop, ahLeft, F(day));
  TevDBMemoEdit* eMemo = g->NewDBMemoEdit(avTop, ahLeft, F(memo), false);
  EXPECT_EQ(eName->text(), QStringLiteral("甲0"));
  EXPECT_EQ(eArea->text(), QStringLiteral("12.5"));
  EXPECT_EQ(eDay->editValue().toDate(), QDate(2024, 3, 1));
  ds.Next();
  EXPECT_EQ(eName->text(), QStringLiteral("甲1"));
  EXPECT_EQ(eDay->editValue().toDate(), QDate(2024, 3, 2));
  // the same value written back leaves the record alone
  eName->setModified(true);
  eName->postEditValue();
  EXPECT_EQ(ds.State(), dsBrowse);
  // a change puts the record into edit state; each value in its field's own kind
  eName->setText(QStringLiteral("乙乙乙乙"));
  eName->setModified(true);
  eName->postEditValue();
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(name->AsString(), QStringLiteral("乙乙乙"));  // 6 bytes of code page 950
  eArea->setText(QStringLiteral("7.125"));
  eArea->setModified(true);
  eArea->postEditValue();
  EXPECT_EQ(area->AsString(), QStringLiteral("7.125"));
  eDay->setEditValue(QDate(2023, 12, 31));
  eDay->setModified(true);
  eDay->postEditValue();
  EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy/mm/dd"), day->AsDateTime()), QStringLiteral("2023/12/31"));
  eMemo->setPlainText(QStringLiteral("一\n二"));
  eMemo->setModified(true);
  eMemo->postEditValue();
  EXPECT_EQ(memo->AsString(), QStringLiteral("一\n二"));
  // an emptied number is null, an emptied text is empty text
  eArea->setText(QString());
  eArea->setModified(true);
  eArea->postEditValue();
  EXPECT_TRUE(area->IsNull());
  eName->setText(QString());
  eName->setModified(true);
  eName->postEditValue();
  EXPECT_FALSE(name->IsNull());
  EXPECT_EQ(name->AsString(), QString());
  // a value that does not fit its field is refused by the field
  eArea->setText(QStringLiteral("十二"));
  eArea->setModified(true);
  EXPECT_ANY_THROW(eArea->postEditValue());
  // cancelling shows the record as it was
  ds.Cancel();
  EXPECT_EQ(eName->text(), QStringLiteral("甲1"));
  EXPECT_EQ(eArea->text(), QStringLiteral("12.5"));
  // a value set elsewhere shows at once
  ds.Edit();
  name->SetAsString(QStringLiteral("丙"));
  EXPECT_EQ(eName->text(), QStringLiteral("丙"));
  ds.Close();
  EXPECT_EQ(eName->text(), QString());
}

TEST_F(CdsEditors, TypingPutsTheRecordIntoEditStateAtOnce) {
  TevDBTextEdit* e = lc->Group()->NewDBTextEdit(avTop, ahLeft, F(area));
  host.show();
  e->setFocus();
  QTest::keyClicks(e, "3");
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(area->AsString(), QStringLiteral("12.5"));  // the value itself waits for the post
  QTest::keyClick(e, Qt::Key_Return);
  e->postEditValue();
  EXPECT_EQ(area->AsString(), QStringLiteral("12.53"));
  ds.Cancel();
  // a value shown by the program is no change
  ds.Next();
  EXPECT_EQ(ds.State(), dsBrowse);
}

// A date typed key by key into an empty data-bound date editor, as a user types it: the first
// key puts the record into edit state (so "暫存" is offered), and leaving the editor stores
// the whole date; both editor kinds, both ways of writing a date. A date outside the range is
// refused with its message and the field keeps its value.
TEST_F(CdsEditors, ADateTypedIntoAnEmptyEditorMarksTheRecordAndIsStored) {
  const struct {
    const char* typed;
    bool withTime;
    QDateTime stored;
  } rows[] = {
      {"20261213", false, {QDate(2026, 12, 13), QTime(0, 0)}},
      {"2026/12/13", false, {QDate(2026, 12, 13), QTime(0, 0)}},
      {"202612131030", true, {QDate(2026, 12, 13), QTime(10, 30)}},
      {"2026/12/13 10:30", true, {QDate(2026, 12, 13), QTime(10, 30)}},
  };
  host.show();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    ds.Edit();
    day->Clear();
    ds.Post();
    widgets::DateEdit* e = r.withTime ? lc->Group()->NewDBDateTimeEdit(avTop, ahLeft, F(day), tfHourMin)
                                      : lc->Group()->NewDBDateEdit(avTop, ahLeft, F(day));
    ASSERT_TRUE(e->editValue().isNull());
    e->setFocus();
    const QString typed = QString::fromLatin1(r.typed);
    QTest::keyClicks(e, typed.left(1));
    EXPECT_EQ(ds.State(), dsEdit) << "the first key is a change of the record";
    QTest::keyClicks(e, typed.mid(1));
    e->postEditValue();
    ASSERT_FALSE(day->IsNull());
    EXPECT_EQ(DateTimeToQDateTime(day->AsDateTime()), r.stored);
    ds.Post();
    delete e;
  }
  TevDBDateEdit* e = lc->Group()->NewDBDateEdit(avTop, ahLeft, F(day));
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, "21000101");
  EXPECT_THROW(e->postEditValue(), std::exception);
  EXPECT_EQ(DateTimeToQDateTime(day->AsDateTime()), QDateTime(QDate(2026, 12, 13), QTime(10, 30)));
}

// The calendar of an empty date editor opens at today's month, not at the first day the editor
// accepts.
TEST_F(CdsEditors, TheCalendarOfAnEmptyDateOpensAtTodaysMonth) {
  ds.Edit();
  day->Clear();
  ds.Post();
  TevDBDateEdit* e = lc->Group()->NewDBDateEdit(avTop, ahLeft, F(day));
  host.show();
  e->setFocus();
  QTest::keyClick(e, Qt::Key_F4);
  QCalendarWidget* calendar = e->calendarWidget();
  ASSERT_TRUE(calendar);
  EXPECT_TRUE(calendar->isVisible());
  EXPECT_EQ(calendar->yearShown(), QDate::currentDate().year());
  EXPECT_EQ(calendar->monthShown(), QDate::currentDate().month());
  EXPECT_TRUE(day->IsNull()) << "opening it chooses nothing";
}

// A box ticked on an empty data set: the first value inserts the record, which reloads the
// editors of the data source; the box that is posting keeps its tick and the field holds it.
TEST(EditDataLink, TheFirstValueOnAnEmptyDataSetKeepsTheEditorsValue) {
  QWidget host;
  TClientDataSet ds;
  TDataSource source;
  auto* flag = field<TFMTBCDField>(ds, "FLAG", "派員指導");
  flag->SetPrecision(1);
  flag->SetSize(0);
  auto* note = field<TStringField>(ds, "NOTE", "說明", 10);
  ds.CreateDataSet();
  source.SetDataSet(&ds);
  TevLayOutControl* lc = TevLayOutControl::CreateByOwner(&host);
  lc->DataSource = EditSourceOf(&source);
  TevDBCheckBox* box = lc->Group()->NewDBCheckBox(avTop, ahLeft, EditFieldOf(&source, flag));
  TevDBTextEdit* text = lc->Group()->NewDBTextEdit(avTop, ahLeft, EditFieldOf(&source, note));
  host.resize(400, 200);
  host.show();
  QApplication::setActiveWindow(&host);
  ASSERT_TRUE(ds.IsEmpty());
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(flag->AsInteger(), 1);
  EXPECT_TRUE(box->isChecked()) << "the box shows what the field holds";
  EXPECT_TRUE(text->text().isEmpty()) << "the other editors show the new record";

  // Typed into an editor of an empty data set: the first key makes the record, as a first key
  // puts a record into edit state, and the editor keeps what is being typed.
  ds.Cancel();
  ASSERT_TRUE(ds.IsEmpty());
  text->setFocus();
  QTest::keyClicks(text, "ab");
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(text->text(), QStringLiteral("ab"));
  text->postEditValue();
  EXPECT_EQ(note->AsString(), QStringLiteral("ab"));
}
