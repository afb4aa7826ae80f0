// The inspection data sets on their own (no server): the attachment size shown, where the
// extensions put their fields, the parameter types the requests carry, and the fields that
// are never sent.
#include "inspection/uCCMRM_CDS.h"

#include <gtest/gtest.h>

#include <QString>

using namespace data;

namespace {

// Wraps a UTF-8 literal in a QString, so the Chinese labels and display texts compare as text
// rather than as bytes in the local encoding.
QString U(const char* s) { return QString::fromUtf8(s); }

// A null connection lets each data set be built and filled in memory. No test in this file opens a
// provider or applies to a server.
TCCMRMDataSnapConnection* noConnection() { return nullptr; }

}  // namespace

// Each case appends and posts one attachment row, then reads DSize of that row. For example, XSIZE
// "10" and YSIZE "2048" give 2048, which is shown with a thousands separator as "2,048". When both
// sizes are null the field shows "0", not an empty text.
TEST(InspectionDataSets, TheAttachmentSizeIsTheLargerOfItsTwoSizes) {
  struct Case {
    const char* label;
    QVariant xsize, ysize;
    const char* shown;
  } const cases[] = {
      {"no second size shows the first", QVariant(U("1234567")), QVariant(), "1,234,567"},
      {"a larger second size wins", QVariant(U("10")), QVariant(U("2048")), "2,048"},
      {"a larger first size wins", QVariant(U("4096")), QVariant(U("5")), "4,096"},
      {"equal sizes give that size", QVariant(U("77")), QVariant(U("77")), "77"},
      {"no size at all is 0", QVariant(), QVariant(), "0"},
  };
  // setParent hands the data set to owner, so Qt destroys it when owner leaves scope at the end of
  // the test.
  QObject owner;
  auto* atts = ui::create<TCCMAttsCDSEx>(noConnection());
  atts->setParent(&owner);
  // This runs once, before the first Append. With no connection there is no provider to open.
  atts->CreateDataSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    atts->Append();
    // The key is set before every Post. The same placeholder serves for all five rows, because
    // only the current row's DSize is read.
    atts->CCMATTSID->SetAsString(U("{K}"));
    atts->XSIZE->SetValue(c.xsize);
    atts->YSIZE->SetValue(c.ysize);
    atts->Post();
    EXPECT_EQ(atts->DSize->DisplayText(), U(c.shown));
  }
  EXPECT_EQ(atts->DSize->DisplayLabel(), U("檔案大小"));
  EXPECT_EQ(atts->DSize->DisplayWidth(), 10);
  // DSize sits directly after EXT in field order, so it appears next to the extension.
  EXPECT_EQ(atts->DSize->Index(), atts->EXT->Index() + 1);
}

TEST(InspectionDataSets, ParametersTravelAsTheirKinds) {
  QObject owner;
  auto* cases = ui::create<TCCMCDS>(noConnection());
  auto* history = ui::create<TCCMHistoryCDS>(noConnection());
  auto* common = ui::create<TCCMCodeUserCDS>(noConnection());
  auto* files = ui::create<TCCMFilesCDS>(noConnection());
  auto* archived = ui::create<T_CCMFilesCDS>(noConnection());
  for (QObject* o : std::initializer_list<QObject*>{cases, history, common, files, archived}) o->setParent(&owner);
  // CCMID travels as a string for the case but as a fixed char for its history. Callers must use
  // the matching setter, SetAsFixedChar, for the history set.
  EXPECT_EQ(cases->ParamCCMID->DataType(), TParamDataType::ftString);
  EXPECT_EQ(history->ParamCCMID->DataType(), TParamDataType::ftFixedChar);
  EXPECT_EQ(common->ParamCCMCODEID->DataType(), TParamDataType::ftInteger);
  EXPECT_EQ(files->ParamCCMGUID->DataType(), TParamDataType::ftString);
  // The live files and the archived files differ in provider name but keep the same field name,
  // CCMFILE.
  EXPECT_EQ(files->ClientDataSet()->ProviderName(), U("pCCMFiles"));
  EXPECT_EQ(archived->ClientDataSet()->ProviderName(), U("p_CCMFiles"));
  EXPECT_EQ(archived->CCMFILE->FieldName(), U("CCMFILE"));
}

TEST(InspectionDataSets, ValuesTheServerKeepsAreNeverSent) {
  QObject owner;
  auto* cds = ui::create<TCCMCDS>(noConnection());
  auto* list = ui::create<TCCMListCDS>(noConnection());
  auto* pages = ui::create<TCCMPageCDS>(noConnection());
  auto* atts = ui::create<TCCMATTSCDS>(noConnection());
  for (QObject* o : std::initializer_list<QObject*>{cds, list, pages, atts}) o->setParent(&owner);
  const TField* notSent[] = {cds->USERNAME,      list->S103NAME,   list->IBSUBUSERNAME, list->IBUSERNAME,
                             list->IBCOMPNAME,   list->USERNAME,   pages->CCMDISP,      pages->CCMSUBDISP,
                             atts->XSIZE,        atts->YSIZE};
  // A ProviderFlags value of 0 means no provider flag is set. The field is neither a key nor part
  // of an update, so its client value never reaches the server.
  for (const TField* f : notSent) EXPECT_EQ(f->ProviderFlags(), 0) << f->FieldName().toStdString();
  const TField* keys[] = {cds->CCMID, list->CCMID, pages->CCMPAGEGUID, atts->CCMATTSID};
  for (const TField* f : keys) {
    // Each key field carries pfInKey, must be filled before Post and stays hidden from the grids.
    EXPECT_TRUE(f->ProviderFlags() & pfInKey) << f->FieldName().toStdString();
    EXPECT_TRUE(f->Required());
    EXPECT_FALSE(f->Visible());
  }
  // the widened sizes: a user identifier of four digits and a name of up to eight characters,
  // and the whole extension of a file
  EXPECT_EQ(cds->IBUSERID->Size(), 20);
  EXPECT_EQ(list->IBUSERID->Size(), 20);
  // Size 10 holds a whole extension such as "docx" and does not cut it to three characters.
  EXPECT_EQ(atts->EXT->Size(), 10);
}
