// The postal module "IPostRM" of a real OrlimMSvr: the four lists the address dialog fills its
// combos from, in the server's order, for the parameters and the condition the dialog sends.
#include "platform/remoting/RODataModule.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROException.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

namespace {

// Converts UTF-8 literals, so the Chinese names in the source reach QString intact.
QString U(const char* s) { return QString::fromUtf8(s); }

// Each test talks to the server that the suite provides. SetUp logs in through the CG service on
// the same message and channel that the module client then uses, so the login comes before any
// call to the module.
class PostalModule : public ServerSuite {
 protected:
  void SetUp() override {
    channel.TargetURL = server->declarationUrl();
    CGLibrary::CoCGService::Create(&message, &channel)->Login(U("6789王大明"), U("王大明"));
    module = std::make_unique<ro::TRODataModuleClient>(&message, &channel, U("IPostRM"));
  }
  // The single column of a list.
  QStringList list(const char* provider, const ro::TRODataParams& params = {}) {
    // Reads the provider's rows and keeps the first value of each. Every list is expected to have
    // exactly one field; any other count is recorded as a failure.
    const data::TDataPacket p = module->GetRecords(U(provider), params);
    EXPECT_EQ(p.Fields.size(), 1);
    QStringList out;
    for (const data::TPacketRow& r : p.Rows) out << r.Values[0].toString();
    return out;
  }

  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  // Declared after the message and channel whose addresses it holds, so it is destroyed before
  // them.
  std::unique_ptr<ro::TRODataModuleClient> module;
};


}  // namespace

// Checks the field each combo reads for every list: its name, its string type, its size and its
// required flag.
TEST_F(PostalModule, ListsAreDeclaredAsTheDialogReadsThem) {
  struct Case {
    const char* provider;
    const char* field;
    int size;
  } const cases[] = {{"pPost1", "A1", 6}, {"pPost2", "A2", 6}, {"pPost3", "A3", 16}, {"pPostLi", "B3", 8}};
  // GetRecords is called directly rather than through list(), so that a wrong field count stops
  // the case with ASSERT_EQ before any field is indexed.
  for (const Case& c : cases) {
    const data::TDataPacket p = module->GetRecords(U(c.provider), {});
    ASSERT_EQ(p.Fields.size(), 1) << c.provider;
    EXPECT_EQ(p.Fields[0].Name, U(c.field));
    EXPECT_EQ(p.Fields[0].DataType, data::TFieldType::ftString);
    EXPECT_EQ(p.Fields[0].Size, c.size);
    EXPECT_TRUE(p.Fields[0].has(data::pfRequired)) << c.provider;
  }
}

// The lists are compared as ordered QStringLists, so the server's order is checked, not only the
// members. pPost2 takes the county as A1, pPost3 takes A1 and A2, and pPostLi takes a whole
// condition under an empty parameter name.
TEST_F(PostalModule, CountiesDistrictsRoadsAndVillagesInTheServersOrder) {
  EXPECT_EQ(list("pPost1"), (QStringList{U("澄岳市"), U("青川縣")}));
  EXPECT_EQ(list("pPost2", {ro::StringParam(U("A1"), U("澄岳市"))}),
            (QStringList{U("中正區"), U("北辰區"), U("南嶺區"), U("東湖區"), U("西山區")}));
  EXPECT_EQ(list("pPost3", {ro::StringParam(U("A1"), U("澄岳市")), ro::StringParam(U("A2"), U("北辰區"))}),
            (QStringList{U("北辰大道"), U("光明路"), U("文昌街"), U("自強路")}));
  // a district name of two counties: the county tells their villages apart, in the condition
  // the address dialog writes
  EXPECT_EQ(list("pPostLi", {ro::StringParam({}, U("A1 = '澄岳市' AND A2 = '中正區'"))}),
            (QStringList{U("文昌里"), U("光復里"), U("博愛里")}));
  EXPECT_EQ(list("pPostLi", {ro::StringParam({}, U("A1 = '青川縣' AND A2 = '中正區'"))}),
            (QStringList{U("中正里"), U("忠孝里")}));
  // Without the county, the district name matches the villages of both counties: 3 + 2 = 5.
  EXPECT_EQ(list("pPostLi", {ro::StringParam({}, U("A2 = '中正區'"))}).size(), 5);
  EXPECT_EQ(list("pPost3", {ro::StringParam(U("A1"), U("青川縣")), ro::StringParam(U("A2"), U("中正區"))}),
            (QStringList{U("中正路"), U("忠孝街")}));
  // A column in the condition may carry the M. prefix.
  EXPECT_EQ(list("pPostLi", {ro::StringParam({}, U("M.A2 = '溪口鄉'"))}), (QStringList{U("溪口村"), U("大埔村")}));
}

// An empty county, an unknown county, or a district outside its county each give an empty list
// rather than an error. A quote doubled inside a literal is accepted by the condition grammar.
TEST_F(PostalModule, UnknownPlacesGiveEmptyLists) {
  EXPECT_TRUE(list("pPost2", {ro::StringParam(U("A1"), U(""))}).isEmpty());
  EXPECT_TRUE(list("pPost2", {ro::StringParam(U("A1"), U("火星市"))}).isEmpty());
  EXPECT_TRUE(list("pPost3", {ro::StringParam(U("A1"), U("澄岳市")), ro::StringParam(U("A2"), U("溪口鄉"))}).isEmpty());
  EXPECT_TRUE(list("pPostLi", {ro::StringParam({}, U("A2 = 'O''Neil'"))}).isEmpty());
}

// Refused conditions are an OR that widens the match and a column outside the list (SEQ). An
// unknown provider is refused, and so is deleting a county. The final count of 2 shows the delete
// left the county list unchanged.
TEST_F(PostalModule, ListsAreReadOnlyAndConditionsStayInTheGrammar) {
  // Passes only if the call raises a server exception of the named class. A call that returns is a
  // failure.
  const auto refused = [&](auto call, const char* className) {
    try {
      call();
      ADD_FAILURE() << "accepted";
    } catch (const ro::EROServerException& e) {
      EXPECT_EQ(e.ServerClassName(), U(className)) << e.Message().toStdString();
    }
  };
  refused([&] { list("pPostLi", {ro::StringParam({}, U("A2 = '中正區' OR 1 = 1"))}); }, "EWhereError");
  refused([&] { list("pPostLi", {ro::StringParam({}, U("SEQ > 0"))}); }, "EWhereError");
  refused([&] { list("pPost9"); }, "EProviderError");
  const data::TDataPacket counties = module->GetRecords(U("pPost1"), {});
  data::TDeltaRow row;
  row.Kind = data::TUpdateKind::ukDelete;
  row.OldValues = counties.Rows[0].Values;
  refused([&] { module->ApplyUpdates(U("pPost1"), data::TDelta{counties.Fields, {row}}, 0); }, "EProviderError");
  EXPECT_EQ(list("pPost1").size(), 2);
}
