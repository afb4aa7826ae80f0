// Opening, states, navigation, locate, bookmarks, order, calculated and lookup fields,
// data sources.
#include "TestData.h"

using namespace data;
using namespace testdata;

namespace {

// Four rows A to D. Only ID carries key, where, update and required flags. NAME mixes a lowercase
// "tainan" with a capitalized "Taichung", so partial and case-insensitive locates pick different
// rows. Row C has a null QTY, which sorts first and is what a null locate finds.
TDataPacket CasePacket() {
  TDataPacket p;
  // pfRequired is given only here. MakesDefaultFieldsFromThePacketAndDropsThemOnClose shows the
  // opened field reporting Required() true and keeping only the other three provider flags.
  p.Fields = {Def(QStringLiteral("ID"), TFieldType::ftString, 38, pfInUpdate | pfInWhere | pfInKey | pfRequired),
              Def(QStringLiteral("NAME"), TFieldType::ftString, 20),
              Def(QStringLiteral("QTY"), TFieldType::ftInteger)};
  p.Rows = {Row({QStringLiteral("A"), QString::fromUtf8("台北"), qlonglong(3)}),
            Row({QStringLiteral("B"), QString::fromUtf8("高雄"), qlonglong(1)}),
            Row({QStringLiteral("C"), QStringLiteral("tainan"), QVariant()}),
            Row({QStringLiteral("D"), QStringLiteral("Taichung"), qlonglong(2)})};
  return p;
}

// A data set over CasePacket with declared fields.
struct Cases {
  TFakeProvider provider;
  TClientDataSet ds;
  TStringField* id;
  TStringField* name;
  TIntegerField* qty;
  Cases() {
    // The packet key must equal the provider name set below, or the fake provider has nothing to
    // return for this data set.
    provider.packets[QStringLiteral("pCase")] = CasePacket();
    ds.SetName(QStringLiteral("cdCase"));
    ds.SetRemoteServer(&provider);
    ds.SetProviderName(QStringLiteral("pCase"));
    id = new TStringField(&ds);
    id->SetFieldName(QStringLiteral("ID"));
    id->SetSize(38);
    id->SetRequired(true);
    id->SetDataSet(&ds);
    name = new TStringField(&ds);
    name->SetFieldName(QStringLiteral("NAME"));
    // The display label replaces the field name in the required-field error, as
    // RequiredFieldsStopThePost expects.
    name->SetDisplayLabel(QString::fromUtf8("名稱"));
    name->SetSize(20);
    name->SetDataSet(&ds);
    qty = new TIntegerField(&ds);
    qty->SetFieldName(QStringLiteral("QTY"));
    qty->SetDataSet(&ds);
  }
};

}  // namespace

TEST(DataSetOpen, FetchesThroughTheProviderWithParams) {
  Cases c;
  // The parameter is only carried to the provider. The fake ignores its text, so RecordCount is
  // still 4.
  c.ds.Params().CreateParam(TParamDataType::ftString, QString())->SetAsString(QStringLiteral("1 = 0"));
  c.ds.Open();
  EXPECT_TRUE(c.ds.Active());
  EXPECT_EQ(c.ds.State(), dsBrowse);
  EXPECT_EQ(c.provider.getCalls, 1);
  EXPECT_EQ(c.provider.params[0].Count(), 1);
  EXPECT_EQ(c.ds.RecordCount(), 4);
  // Right after Open the cursor is on the first record and Bof is already true, without any Prior.
  EXPECT_TRUE(c.ds.Bof());
  EXPECT_FALSE(c.ds.Eof());
  EXPECT_EQ(c.id->AsString(), "A");
  // Open on an active data set returns without fetching, so getCalls stays 1.
  c.ds.Open();  // already open: no second fetch
  EXPECT_EQ(c.provider.getCalls, 1);
  c.ds.Close();
  EXPECT_EQ(c.ds.State(), dsInactive);
  // After Close the declared fields remain but read as null.
  EXPECT_TRUE(c.id->IsNull());
}

TEST(DataSetOpen, MakesDefaultFieldsFromThePacketAndDropsThemOnClose) {
  TFakeProvider provider;
  provider.packets[QStringLiteral("p")] = CasePacket();
  TClientDataSet ds;
  ds.SetRemoteServer(&provider);
  ds.SetProviderName(QStringLiteral("p"));
  ds.Open();
  ASSERT_EQ(ds.FieldCount(), 3);
  // FieldByName ignores case: "name" finds NAME, and the default field for an ftString column is a
  // TStringField.
  EXPECT_NE(dynamic_cast<TStringField*>(ds.FieldByName(QStringLiteral("name"))), nullptr);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->Size(), 38);
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("ID"))->Required());
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("QTY"))->AsInteger(), 3);
  ds.Close();
  // Default fields exist only while open. Close removes all of them, unlike the declared fields in
  // Cases.
  EXPECT_EQ(ds.FieldCount(), 0);
}

// A declared field missing from the packet makes Open throw and leaves the data set inactive. A
// field added while active is refused. A name that differs from an existing one only by case is
// refused even when closed.
TEST(DataSetOpen, RefusesWhatCannotWork) {
  Cases c;
  auto* extra = new TStringField(&c.ds);
  extra->SetFieldName(QStringLiteral("MISSING"));
  extra->SetDataSet(&c.ds);
  try {
    c.ds.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'MISSING' not found");
  }
  EXPECT_FALSE(c.ds.Active());
  // Deleting the stray field is enough for the next Open to succeed.
  delete extra;
  c.ds.Open();
  auto* late = new TStringField(&c.ds);
  late->SetFieldName(QStringLiteral("LATE"));
  EXPECT_THROW(late->SetDataSet(&c.ds), EDatabaseError);
  auto* dup = new TStringField(&c.ds);
  dup->SetFieldName(QStringLiteral("id"));
  c.ds.Close();
  EXPECT_THROW(dup->SetDataSet(&c.ds), EDatabaseError);
  // With neither provider nor packet, the message is prefixed with the data set's name.
  TClientDataSet none;
  try {
    none.SetName(QStringLiteral("cdX"));
    none.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "cdX: Missing data provider or data packet");
  }
  EXPECT_THROW(none.CreateDataSet(), EDatabaseError);
}

// The provider's exception reaches the caller with its own type, and the data set does not become
// active.
TEST(DataSetOpen, ProviderErrorsLeaveTheDataSetClosed) {
  Cases c;
  c.provider.onGet = [](const QString&, const TParams&) -> TDataPacket {
    throw Exception(QString::fromUtf8("伺服器已登出,請重新登入"));
  };
  EXPECT_THROW(c.ds.Open(), Exception);
  EXPECT_FALSE(c.ds.Active());
}

TEST(DataSetNavigation, MovesAndReportsEnds) {
  Cases c;
  c.ds.Open();
  // Column walks the whole data set and leaves the cursor at the end: Eof is set while RecNo stays
  // 4 on D.
  EXPECT_EQ(Column(c.ds, QStringLiteral("ID")), QStringList({"A", "B", "C", "D"}));
  EXPECT_TRUE(c.ds.Eof());
  EXPECT_EQ(c.ds.RecNo(), 4);
  // Prior from the Eof state lands on C, so Eof had been kept on the last record, not past it.
  c.ds.Prior();
  EXPECT_FALSE(c.ds.Eof());
  EXPECT_EQ(c.id->AsString(), "C");
  c.ds.First();
  // Prior on the first record keeps A and only sets Bof.
  c.ds.Prior();
  EXPECT_TRUE(c.ds.Bof());
  EXPECT_EQ(c.id->AsString(), "A");
  // MoveBy returns the distance actually moved. From A (RecNo 1) only 3 of the 10 steps are
  // possible, ending on D with Eof set.
  EXPECT_EQ(c.ds.MoveBy(10), 3);
  EXPECT_TRUE(c.ds.Eof());
  EXPECT_EQ(c.ds.MoveBy(-2), -2);
  EXPECT_EQ(c.id->AsString(), "B");
  // RecNo is 1-based, so 3 is C.
  c.ds.SetRecNo(3);
  EXPECT_EQ(c.id->AsString(), "C");
  c.ds.Last();
  EXPECT_EQ(c.id->AsString(), "D");
  EXPECT_TRUE(c.ds.Eof());
}

// Open fires AfterScroll for the first record without a BeforeScroll. Each real move fires
// BeforeScroll on the old record and AfterScroll on the new one. First when already on the first
// record fires nothing.
TEST(DataSetNavigation, ScrollEventsRunWhenTheRecordChanges) {
  Cases c;
  QStringList log;
  c.ds.BeforeScroll = [&](TClientDataSet* ds) { log << "before:" + ds->FieldByName("ID")->AsString(); };
  c.ds.AfterScroll = [&](TClientDataSet* ds) { log << "after:" + ds->FieldByName("ID")->AsString(); };
  c.ds.AfterOpen = [&](TClientDataSet*) { log << "open"; };
  c.ds.Open();
  c.ds.Next();
  c.ds.First();
  c.ds.First();  // already there
  EXPECT_EQ(log, QStringList({"open", "after:A", "before:A", "after:B", "before:B", "after:A"}));
}

// Each case starts from First, so a miss is checked by the cursor still being on A. "tai" partial
// and case-sensitive matches only "tainan" (C), and "Tai" only "Taichung" (D). Case-insensitive
// "TAI" takes the first hit in order, C. A null value matches C's null QTY, the text "2" matches
// the integer 2 on D, and "x" simply finds nothing.
TEST(DataSetLocate, FindsByOneOrSeveralFields) {
  Cases c;
  c.ds.Open();
  struct Case {
    const char* fields;
    QVariant values;
    TLocateOptions options;
    const char* found;  // nullptr: not found
  } cases[] = {
      {"ID", QStringLiteral("C"), 0, "C"},
      {"ID", QStringLiteral("c"), 0, nullptr},
      {"ID", QStringLiteral("c"), loCaseInsensitive, "C"},
      {"NAME", QStringLiteral("tai"), loPartialKey, "C"},
      {"NAME", QStringLiteral("Tai"), loPartialKey, "D"},
      {"NAME", QStringLiteral("TAI"), loPartialKey | loCaseInsensitive, "C"},
      {"NAME", QStringLiteral("tai"), 0, nullptr},
      {"NAME", QString::fromUtf8("高雄"), 0, "B"},
      {"ID;QTY", QVariantList{QStringLiteral("D"), 2}, 0, "D"},
      {"ID;QTY", QVariantList{QStringLiteral("D"), 3}, 0, nullptr},
      {"QTY", QVariant(), 0, "C"},
      {"QTY", QStringLiteral("2"), 0, "D"},
      {"QTY", QStringLiteral("x"), 0, nullptr},
  };
  for (const Case& k : cases) {
    c.ds.First();
    const bool found = c.ds.Locate(QString::fromLatin1(k.fields), k.values, k.options);
    EXPECT_EQ(found, k.found != nullptr) << k.fields << " " << k.values.toString().toStdString();
    const QString expected = k.found ? QString::fromLatin1(k.found) : QStringLiteral("A");
    EXPECT_EQ(c.id->AsString(), expected);  // not found: the cursor stays
  }
  // Two field names with a single value is an error, as is an unknown field name.
  EXPECT_THROW(c.ds.Locate(QStringLiteral("ID;QTY"), QStringLiteral("D"), 0), EDatabaseError);
  EXPECT_THROW(c.ds.Locate(QStringLiteral("NOPE"), 1, 0), EDatabaseError);
  // Lookup returns the result field of the first match, or a null QVariant when nothing matches.
  // The cursor stays on A either way.
  EXPECT_EQ(c.ds.Lookup(QStringLiteral("ID"), QStringLiteral("B"), QStringLiteral("NAME")),
            QVariant(QString::fromUtf8("高雄")));
  EXPECT_EQ(c.ds.Lookup(QStringLiteral("ID"), QStringLiteral("Z"), QStringLiteral("NAME")), QVariant());
  EXPECT_EQ(c.id->AsString(), "A");
}

TEST(DataSetBookmarks, ReturnToTheirRecord) {
  Cases c;
  c.ds.Open();
  c.ds.Next();
  const TBookmark b = c.ds.GetBookmark();
  c.ds.Last();
  const TBookmark d = c.ds.Bookmark();
  // B comes before D, so the comparison gives -1.
  EXPECT_EQ(c.ds.CompareBookmarks(b, d), -1);
  c.ds.GotoBookmark(b);
  EXPECT_EQ(c.id->AsString(), "B");
  EXPECT_TRUE(c.ds.BookmarkValid(d));
  // Changing the order keeps bookmarks usable: D is still found after sorting by NAME.
  c.ds.SetIndexFieldNames(QStringLiteral("NAME"));  // another order keeps the bookmarks
  c.ds.GotoBookmark(d);
  EXPECT_EQ(c.id->AsString(), "D");
  c.ds.GotoBookmark(b);
  // After its record is deleted, a bookmark is invalid and GotoBookmark throws. Arbitrary bytes
  // are refused the same way.
  c.ds.Delete();
  EXPECT_FALSE(c.ds.BookmarkValid(b));
  EXPECT_THROW(c.ds.GotoBookmark(b), EDatabaseError);
  EXPECT_THROW(c.ds.GotoBookmark(QByteArray("xx")), EDatabaseError);
}

TEST(DataSetOrder, IndexFieldNamesSortsAndPlacesNewRows) {
  Cases c;
  c.ds.SetIndexFieldNames(QStringLiteral("QTY;ID"));
  c.ds.Open();
  // Sorted by QTY then ID with null first: C (null), B (1), D (2), A (3).
  EXPECT_EQ(Column(c.ds, QStringLiteral("ID")), QStringList({"C", "B", "D", "A"}));  // null first
  c.ds.Append();
  c.id->SetAsString(QStringLiteral("E"));
  c.qty->SetAsInteger(2);
  c.ds.Post();
  // E has QTY 2 and ties with D, and ID breaks the tie (D before E). The posted row lands fourth,
  // and the cursor follows it.
  EXPECT_EQ(c.id->AsString(), "E");
  EXPECT_EQ(c.ds.RecNo(), 4);
  c.ds.SetIndexFieldNames(QString());
  // Clearing the index returns to arrival order, with E appended last.
  EXPECT_EQ(Column(c.ds, QStringLiteral("ID")), QStringList({"A", "B", "C", "D", "E"}));
}

TEST(DataSetStates, EditInsertPostCancel) {
  Cases c;
  c.ds.Open();
  // Setting a value in browse state throws; Edit or Insert must come first.
  EXPECT_THROW(c.name->SetAsString(QStringLiteral("x")), EDatabaseError);
  c.ds.Edit();
  EXPECT_EQ(c.ds.State(), dsEdit);
  // Edit alone does not set Modified; only a changed value does. Cancel restores the old value and
  // logs no change.
  EXPECT_FALSE(c.ds.Modified());
  c.name->SetAsString(QStringLiteral("x"));
  EXPECT_TRUE(c.ds.Modified());
  c.ds.Cancel();
  EXPECT_EQ(c.name->AsString(), QString::fromUtf8("台北"));
  EXPECT_EQ(c.ds.ChangeCount(), 0);

  c.ds.Next();  // B
  c.ds.Insert();  // before B
  EXPECT_EQ(c.ds.State(), dsInsert);
  // While inserting, the new record has no RecNo (-1). After Post it takes the slot before B,
  // which is 2.
  EXPECT_EQ(c.ds.RecNo(), -1);
  EXPECT_TRUE(c.id->IsNull());
  c.id->SetAsString(QStringLiteral("AB"));
  c.ds.Post();
  EXPECT_EQ(c.ds.State(), dsBrowse);
  EXPECT_EQ(c.ds.RecNo(), 2);
  EXPECT_EQ(Column(c.ds, QStringLiteral("ID")), QStringList({"A", "AB", "B", "C", "D"}));

  // Post in browse state does nothing, so only the insert is logged.
  c.ds.Post();  // in browse: nothing
  EXPECT_EQ(c.ds.ChangeCount(), 1);
}

// ID is required by its field. The message uses the field name when there is no display label, and
// NAME's display label once NAME is also required. A failed Post leaves the record in dsInsert, so
// it can still be corrected.
TEST(DataSetStates, RequiredFieldsStopThePost) {
  Cases c;
  c.ds.Open();
  c.ds.Append();
  c.name->SetAsString(QStringLiteral("n"));
  try {
    c.ds.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'ID' must have a value");
  }
  EXPECT_EQ(c.ds.State(), dsInsert);
  c.name->SetRequired(true);
  c.id->SetAsString(QStringLiteral("Z"));
  c.name->Clear();
  try {
    c.ds.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Field '名稱' must have a value"));
  }
  // Clear makes the field null, but empty text counts as a value and satisfies Required.
  c.name->SetAsString(QString());  // empty text is a value
  c.ds.Post();
  EXPECT_EQ(c.ds.RecordCount(), 5);
}

// Values set in OnNewRecord do not mark the record modified. BeforePost runs before the record is
// stored, so it can turn NAME's empty text into null.
TEST(DataSetStates, BeforePostMayFillValuesAndNewRecordPresets) {
  Cases c;
  c.ds.OnNewRecord = [](TClientDataSet* ds) { ds->FieldByName("ID")->SetAsString(QStringLiteral("NEW")); };
  c.ds.BeforePost = [](TClientDataSet* ds) {
    if (ds->FieldByName("NAME")->AsString().isEmpty()) ds->FieldByName("NAME")->Clear();
  };
  c.ds.Open();
  c.ds.Append();
  EXPECT_EQ(c.id->AsString(), "NEW");
  EXPECT_FALSE(c.ds.Modified());  // presets do not count as changes
  c.name->SetAsString(QString());
  c.ds.Post();
  EXPECT_TRUE(c.name->IsNull());
  // An insert with nothing typed is cancelled by navigation.
  c.ds.Append();
  c.ds.First();
  EXPECT_EQ(c.ds.RecordCount(), 5);
}

TEST(DataSetStates, EditOnAnEmptyDataSetInserts) {
  TFakeProvider provider;
  TDataPacket p = CasePacket();
  p.Rows.clear();
  provider.packets[QStringLiteral("p")] = p;
  TClientDataSet ds;
  ds.SetRemoteServer(&provider);
  ds.SetProviderName(QStringLiteral("p"));
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  // An empty data set has Bof and Eof true together, and Delete has no record to remove.
  EXPECT_TRUE(ds.Bof() && ds.Eof());
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  // On an empty data set Edit starts an insert rather than failing. The posted row reports
  // usInserted.
  ds.Edit();
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("X"));
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.UpdateStatus(), usInserted);
}

TEST(DataSetStates, DeleteKeepsThePositionAndEmptiesToEof) {
  Cases c;
  c.ds.Open();
  c.ds.Next();
  // Deleting B moves the cursor to the following record, C. Deleting the last record (D) moves it
  // back to the new last record, C.
  c.ds.Delete();
  EXPECT_EQ(c.id->AsString(), "C");
  c.ds.Last();
  c.ds.Delete();
  EXPECT_EQ(c.id->AsString(), "C");
  c.ds.First();
  while (!c.ds.Eof()) c.ds.Delete();
  EXPECT_TRUE(c.ds.IsEmpty());
  EXPECT_EQ(c.ds.RecordCount(), 0);
  EXPECT_EQ(c.ds.RecNo(), 0);
}

TEST(DataSetStates, ReadOnlyFieldsAndDataSets) {
  Cases c;
  c.ds.Open();
  // A read-only field refuses values even in edit state. A read-only data set refuses Edit and
  // Append themselves.
  c.qty->SetReadOnly(true);
  c.ds.Edit();
  try {
    c.qty->SetAsInteger(1);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'QTY' cannot be modified");
  }
  c.ds.Cancel();
  c.ds.SetReadOnly(true);
  EXPECT_THROW(c.ds.Edit(), EDatabaseError);
  EXPECT_THROW(c.ds.Append(), EDatabaseError);
}

TEST(CalculatedFields, ComputeForEveryRecordAndEveryChange) {
  Cases c;
  auto* twice = new TIntegerField(&c.ds);
  twice->SetFieldName(QStringLiteral("TWICE"));
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(&c.ds);
  // SetIndex moves the calculated field to position 1, between ID and NAME, as the next Fields()
  // check shows.
  twice->SetIndex(1);
  int calls = 0;
  c.ds.OnCalcFields = [&](TClientDataSet* ds) {
    ++calls;
    // OnCalcFields runs in dsCalcFields state. It runs for each record reached and after each
    // field change while editing, and the state returns to dsEdit afterwards.
    EXPECT_EQ(ds->State(), dsCalcFields);
    ds->FieldByName("TWICE")->SetAsInteger(ds->FieldByName("QTY")->AsInteger() * 2);
  };
  c.ds.Open();
  EXPECT_EQ(c.ds.Fields()[1], twice);
  EXPECT_EQ(twice->AsInteger(), 6);
  c.ds.Next();
  EXPECT_EQ(twice->AsInteger(), 2);
  c.ds.Edit();
  c.qty->SetAsInteger(10);
  EXPECT_EQ(twice->AsInteger(), 20);
  EXPECT_EQ(c.ds.State(), dsEdit);
  c.ds.Cancel();
  EXPECT_EQ(twice->AsInteger(), 2);
  // Any record without moving the cursor, for grids.
  EXPECT_EQ(c.ds.RecordValue(3, twice), QVariant(qlonglong(4)));
  EXPECT_EQ(c.ds.RecordDisplayText(0, twice), "6");
  EXPECT_EQ(c.ds.RecordValue(0, c.id), QVariant(QStringLiteral("A")));
  EXPECT_EQ(c.id->AsString(), "B");
  EXPECT_EQ(twice->AsInteger(), 2);
  EXPECT_GT(calls, 0);
  // Locate works on calculated fields too.
  EXPECT_TRUE(c.ds.Locate(QStringLiteral("TWICE"), 4));
  EXPECT_EQ(c.id->AsString(), "D");
}

// The lookup field takes this row's QTY, finds the CODE row with that value in the code data set,
// and shows its LABEL. A has QTY 3, B has QTY 1, and C's null QTY gives null. Row index 3 (D, QTY
// 2) shows the CODE 2 label.
TEST(LookupFields, ShowAndSetThroughTheOtherDataSet) {
  Cases c;
  TFakeProvider codes;
  TDataPacket p;
  p.Fields = {Def(QStringLiteral("CODE"), TFieldType::ftInteger), Def(QStringLiteral("LABEL"), TFieldType::ftString, 10)};
  p.Rows = {Row({qlonglong(1), QString::fromUtf8("一")}), Row({qlonglong(2), QString::fromUtf8("二")}),
            Row({qlonglong(3), QString::fromUtf8("三")})};
  codes.packets[QStringLiteral("pCode")] = p;
  TClientDataSet code;
  code.SetRemoteServer(&codes);
  code.SetProviderName(QStringLiteral("pCode"));
  code.Open();
  auto* label = new TStringField(&c.ds);
  label->SetFieldName(QStringLiteral("LABEL"));
  label->SetFieldKind(fkLookup);
  label->SetLookupDataSet(&code);
  label->SetKeyFields(QStringLiteral("QTY"));
  label->SetLookupKeyFields(QStringLiteral("CODE"));
  label->SetLookupResultField(QStringLiteral("LABEL"));
  label->SetSize(10);
  label->SetDataSet(&c.ds);
  c.ds.Open();
  EXPECT_EQ(label->AsString(), QString::fromUtf8("三"));
  c.ds.Next();
  EXPECT_EQ(label->AsString(), QString::fromUtf8("一"));
  c.ds.Next();
  EXPECT_TRUE(label->IsNull());  // null key
  EXPECT_EQ(c.ds.RecordDisplayText(3, label), QString::fromUtf8("二"));
  c.ds.Edit();
  // Setting the lookup field's text writes the matching CODE back into the key field, so QTY
  // becomes 2.
  label->SetAsString(QString::fromUtf8("二"));
  EXPECT_EQ(c.qty->AsInteger(), 2);
  EXPECT_EQ(label->AsString(), QString::fromUtf8("二"));
  c.ds.Post();
  EXPECT_EQ(code.RecNo(), 1);  // the lookup data set did not move
}

namespace {

// Records every notification a data link receives, in order. RecordChanged without a field is
// logged as "-".
struct RecordingLink : TDataLink {
  QStringList log;
  void ActiveChanged() override { log << "active"; }
  void DataSetChanged() override { log << "changed"; }
  void DataSetScrolled(int d) override { log << QStringLiteral("scrolled %1").arg(d); }
  void RecordChanged(TField* f) override { log << "record " + (f ? f->FieldName() : QStringLiteral("-")); }
  void EditingChanged() override { log << "editing"; }
  void UpdateData() override { log << "update"; }
};

}  // namespace

TEST(DataSources, TellBoundControlsAndHoldBackWhileDisabled) {
  Cases c;
  TDataSource src;
  src.SetDataSet(&c.ds);
  RecordingLink link;
  link.SetDataSource(&src);
  int dataChanges = 0;
  src.OnDataChange = [&](TDataSource*, TField*) { ++dataChanges; };
  link.log.clear();
  c.ds.Open();
  // Opening sends only "active" to the link, with no separate scroll.
  EXPECT_EQ(link.log, QStringList({"active"}));
  link.log.clear();
  c.ds.Next();
  // Next reports the distance moved, 1.
  EXPECT_EQ(link.log, QStringList({"scrolled 1"}));
  link.log.clear();
  // With AutoEdit on, which is the default here, the link puts the data set into edit state itself
  // and reports success. Turning AutoEdit off at the end makes the same call return false.
  EXPECT_TRUE(link.Edit());
  c.name->SetAsString(QStringLiteral("y"));
  c.ds.Post();
  // The sequence runs: entering edit, the NAME change, an "update" request during Post so bound
  // controls push their values, leaving edit, then a general refresh.
  EXPECT_EQ(link.log, QStringList({"editing", "record NAME", "update", "editing", "changed"}));
  link.log.clear();
  c.ds.DisableControls();
  EXPECT_TRUE(c.ds.ControlsDisabled());
  const int before = dataChanges;
  // While controls are disabled, a full walk sends nothing to the link and fires no OnDataChange.
  // EnableControls then sends a single "changed".
  for (c.ds.First(); !c.ds.Eof(); c.ds.Next()) {
  }
  EXPECT_TRUE(link.log.isEmpty());
  EXPECT_EQ(dataChanges, before);
  c.ds.EnableControls();
  EXPECT_EQ(link.log, QStringList({"changed"}));
  EXPECT_FALSE(c.ds.ControlsDisabled());
  src.SetAutoEdit(false);
  EXPECT_FALSE(link.Edit());
}

// Destroying the data set at the end of the block detaches it from the source, so the source
// outlives it with no data set, an inactive link and dsInactive state.
TEST(DataSources, SurviveTheirDataSet) {
  TDataSource src;
  RecordingLink link;
  link.SetDataSource(&src);
  {
    Cases c;
    src.SetDataSet(&c.ds);
    c.ds.Open();
    EXPECT_TRUE(link.Active());
  }
  EXPECT_EQ(src.DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(src.State(), dsInactive);
}
