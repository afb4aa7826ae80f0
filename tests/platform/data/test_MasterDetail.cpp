// Master and detail over data sources: ranges, fetch on demand with packet size 0, link fill.
#include "TestData.h"

using namespace data;
using namespace testdata;

namespace {

constexpr uint16_t kKey = pfInUpdate | pfInWhere | pfInKey;

// A master of three attachments and a detail of files, both served by one fake provider. The
// constructor's argument is the detail's packet size.
struct MasterDetail {
  TFakeProvider provider;
  TClientDataSet atts;
  TDataSource attsSource;
  TClientDataSet files;
  MasterDetail(int packetRecords) {
    TDataPacket a;
    a.Fields = {Def(QStringLiteral("ATTID"), TFieldType::ftString, 38, kKey),
                Def(QStringLiteral("NAME"), TFieldType::ftString, 40)};
    a.Rows = {Row({QStringLiteral("G1"), QStringLiteral("plan")}),
              Row({QStringLiteral("G2"), QStringLiteral("photo")}),
              Row({QStringLiteral("G3"), QStringLiteral("none")})};
    provider.packets[QStringLiteral("pAtts")] = a;
    QList<TFieldDef> fileDefs = {Def(QStringLiteral("GUID"), TFieldType::ftString, 38, kKey),
                                 Def(QStringLiteral("DATA"), TFieldType::ftBlob)};
    // onGet captures this, so the fixture must stay where it was built. For files it returns only
    // the row whose GUID matches the GUID parameter, or both rows when there is none, and G3 never
    // has a file.
    provider.onGet = [fileDefs, this](const QString& name, const TParams& p) {
      if (name == QLatin1String("pAtts")) return provider.packets[name];
      TDataPacket f;
      f.Fields = fileDefs;
      const TParam* key = p.FindParam(QStringLiteral("GUID"));
      const QList<QString> all = {QStringLiteral("G1"), QStringLiteral("G2")};
      for (const QString& g : all)
        if (!key || key->AsString() == g) f.Rows.push_back(Row({g, QByteArray("bytes of ") + g.toLatin1()}));
      return f;
    };
    atts.SetRemoteServer(&provider);
    atts.SetProviderName(QStringLiteral("pAtts"));
    attsSource.SetDataSet(&atts);
    files.SetRemoteServer(&provider);
    files.SetProviderName(QStringLiteral("pFiles"));
    // The detail links its GUID, also its index field, to the master's ATTID.
    files.SetMasterSource(&attsSource);
    files.SetMasterFields(QStringLiteral("ATTID"));
    files.SetIndexFieldNames(QStringLiteral("GUID"));
    files.SetPacketRecords(packetRecords);
    for (const TFieldDef& d : fileDefs) CreateField(d, &files)->SetDataSet(&files);
  }
  // The blob is read back as Latin-1 text so it compares as a string.
  QString Data() { return QString::fromLatin1(files.FieldByName(QStringLiteral("DATA"))->AsBytes()); }
};

}  // namespace

TEST(MasterDetail, PacketSizeZeroFetchesTheMastersRowsOnDemand) {
  MasterDetail m(0);
  m.atts.Open();
  // Counting restarts after the master opens, so only the detail's requests are counted.
  m.provider.getCalls = 0;
  m.files.Open();
  ASSERT_EQ(m.provider.getCalls, 1);
  // With packet size 0 the request carries one parameter holding the current master's key.
  const TParams& p = m.provider.params.back();
  ASSERT_EQ(p.Count(), 1);
  EXPECT_EQ(p[0]->Name(), "GUID");  // named after the detail field
  EXPECT_EQ(p[0]->DataType(), TParamDataType::ftString);
  EXPECT_EQ(p[0]->AsString(), "G1");
  EXPECT_EQ(m.files.RecordCount(), 1);
  EXPECT_EQ(m.Data(), "bytes of G1");
  // Moving the master to a key not seen before makes one more request.
  m.atts.Next();
  EXPECT_EQ(m.provider.getCalls, 2);
  EXPECT_EQ(m.Data(), "bytes of G2");
  m.atts.Prior();  // fetched before: no request
  EXPECT_EQ(m.provider.getCalls, 2);
  EXPECT_EQ(m.files.RecordCount(), 1);
  EXPECT_EQ(m.Data(), "bytes of G1");
  m.atts.Last();  // G3 has no file
  EXPECT_EQ(m.provider.getCalls, 3);
  EXPECT_TRUE(m.files.IsEmpty());
}

TEST(MasterDetail, AppendFillsTheLinkFieldsAndANewMasterKeyFetchesNothing) {
  MasterDetail m(0);
  m.atts.OnNewRecord = [](TClientDataSet* ds) { ds->FieldByName("ATTID")->SetAsString(QStringLiteral("NEWKEY")); };
  m.atts.Open();
  m.files.Open();
  // A key never fetched leaves the detail empty.
  m.atts.Append();
  EXPECT_TRUE(m.files.IsEmpty());
  m.atts.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("scan"));
  m.atts.Post();
  // Appending to the detail copies the master's ATTID into the linked GUID.
  m.files.Append();
  EXPECT_EQ(m.files.FieldByName(QStringLiteral("GUID"))->AsString(), "NEWKEY");
  m.files.FieldByName(QStringLiteral("DATA"))->SetAsBytes(QByteArray("new"));
  m.files.Post();
  EXPECT_EQ(m.files.ChangeCount(), 1);
  // ApplyUpdates returns 0 errors, and the one delta row carries NEWKEY.
  EXPECT_EQ(m.files.ApplyUpdates(0), 0);
  ASSERT_EQ(m.provider.deltas.size(), 1u);
  EXPECT_EQ(m.provider.deltas[0].Rows[0].NewValues[0], QVariant(QStringLiteral("NEWKEY")));
  m.atts.First();
  EXPECT_EQ(m.Data(), "bytes of G1");
  m.atts.Last();
  EXPECT_EQ(m.Data(), "new");  // kept while open
}

TEST(MasterDetail, AllRowsAtOpenAreShownByRange) {
  MasterDetail m(-1);
  m.atts.Open();
  m.files.Open();
  // With packet size -1 all rows arrive at open with no parameters, and the detail then shows only
  // the rows whose GUID matches the master.
  EXPECT_EQ(m.provider.params.back().Count(), 0);  // no link parameters
  EXPECT_EQ(m.files.RecordCount(), 1);
  m.atts.Next();
  EXPECT_EQ(m.Data(), "bytes of G2");
  const int calls = m.provider.getCalls;
  // G3 matches no row, and moving there makes no new request.
  m.atts.Next();
  EXPECT_TRUE(m.files.IsEmpty());
  EXPECT_EQ(m.provider.getCalls, calls);
  // Closing the master leaves the detail open but empty.
  m.atts.Close();
  EXPECT_TRUE(m.files.IsEmpty());  // no master record: no rows
  EXPECT_TRUE(m.files.Active());
}

TEST(MasterDetail, DetailFollowsWhileTheMastersControlsAreDisabled) {
  MasterDetail m(0);
  m.atts.Open();
  m.files.Open();
  m.atts.DisableControls();
  m.atts.Next();
  EXPECT_EQ(m.Data(), "bytes of G2");
  m.atts.EnableControls();
}
