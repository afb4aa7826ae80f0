/*
 * Exercises TParams, an ordered list of typed parameters whose names may be empty, and TParam,
 * whose SetValue converts each value to the declared type and refuses what does not fit.
 */
#include "platform/data/Params.h"

#include "TestData.h"

using namespace data;

TEST(Params, NamedAndUnnamedInOrder) {
  TParams p;
  p.CreateParam(TParamDataType::ftString, QStringLiteral("CCMID"))->SetAsString(QStringLiteral("{A}"));
  p.CreateParam(TParamDataType::ftString, QString())->SetAsString(QStringLiteral("M.X = 1"));
  p.CreateParam(TParamDataType::ftFixedChar, QStringLiteral("HID"))->SetAsString(QStringLiteral("K"));
  p.CreateParam(TParamDataType::ftInteger, QStringLiteral("CCMCODEID"))->SetAsInteger(12);
  ASSERT_EQ(p.Count(), 4);
  EXPECT_EQ(p[1]->Name(), "");
  EXPECT_EQ(p[1]->AsString(), "M.X = 1");
  EXPECT_EQ(p[2]->DataType(), TParamDataType::ftFixedChar);  // text keeps its kind
  // Name lookup ignores case, so "ccmcodeid" finds "CCMCODEID", whose integer is held as a
  // qlonglong.
  EXPECT_EQ(p.ParamByName(QStringLiteral("ccmcodeid"))->Value(), QVariant(qlonglong(12)));
  EXPECT_EQ(p.FindParam(QStringLiteral("NOPE")), nullptr);
  // An empty name finds nothing, even though the parameter at index 1 has one.
  EXPECT_EQ(p.FindParam(QString()), nullptr);
  try {
    p.ParamByName(QStringLiteral("NOPE"));
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'NOPE' not found");
  }
  // With four parameters, index 4 is past the end and throws instead of returning null.
  EXPECT_THROW(p[4], EDatabaseError);
  // The copy owns its own parameters: changing copy[0] leaves p[0] at "{A}".
  TParams copy = p;
  EXPECT_TRUE(copy == p);
  copy[0]->SetAsString(QStringLiteral("{B}"));
  EXPECT_EQ(p[0]->AsString(), "{A}");
  p.Clear();
  EXPECT_EQ(p.Count(), 0);
}

TEST(Params, ValuesConvertToTheType) {
  TParam i(QStringLiteral("N"), TParamDataType::ftInteger);
  i.SetValue(QStringLiteral("42"));
  EXPECT_EQ(i.Value(), QVariant(qlonglong(42)));
  EXPECT_THROW(i.SetValue(QStringLiteral("4.5")), EDatabaseError);
  EXPECT_THROW(i.SetValue(qlonglong(1) << 40), EDatabaseError);
  TParam b(QStringLiteral("B"), TParamDataType::ftBCD);
  // The double sum is 0.30000000000000004; a BCD parameter keeps it as the text "0.3".
  b.SetValue(0.1 + 0.2);
  EXPECT_EQ(b.Value(), QVariant(QStringLiteral("0.3")));
  // A parameter made without a type takes its type from the first value set.
  TParam u;
  u.SetValue(QStringLiteral("x"));
  EXPECT_EQ(u.DataType(), TParamDataType::ftString);
  u.Clear();
  EXPECT_TRUE(u.IsNull());
  EXPECT_EQ(u.AsString(), "");
}
