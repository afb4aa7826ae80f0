// The parameter list of the records request on the wire.
#include "platform/remoting/RODataModule.h"
#include "platform/remoting/ROMessageCodec.h"

#include <gtest/gtest.h>

using data::TFieldType;
using namespace ro;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Through a whole message and back, as the server reads it.
TRODataParams roundTrip(const TRODataParams& params) {
  // The list rides inside a whole GetRecords request beside a ProviderName, so EncodeMessage and
  // DecodeMessage are exercised along with the list encoding.
  MessageData m;
  m.library = U("CGLibrary");
  m.interfaceName = U("ITestRM");
  m.operation = U("GetRecords");
  m.params = {{U("ProviderName"), Value::ansi(U("pTest"))}, {U("Params"), EncodeDataParams(params)}};
  const MessageData back = DecodeMessage(EncodeMessage(m));
  return DecodeDataParams(*back.param(U("Params")));
}

// Builds a DataParam complex by hand from a raw DataType number and any Value, so the decoder can
// be fed pairings the encoder would never produce.
Value param(const char* name, int type, Value v) {
  return Value::complex(U("DataParam"), {{U("Name"), Value::wide(U(name))},
                                         {U("DataType"), Value::integer(type)},
                                         {U("Value"), std::move(v)}});
}

}  // namespace

// The list takes in an unnamed string, a character outside the basic plane, a 2^40 large integer,
// a BCD held as text, a date as a day count, binary with a zero byte, a null and an empty string;
// each must compare equal after decoding.
TEST(DataParams, EveryKindComesBackAsSent) {
  const TRODataParams params{
      StringParam({}, U("M.NAME LIKE '%台北%'")),
      StringParam(U("CCMID"), U("{00112233-4455-6677-8899-AABBCCDDEEFF}")),
      {U("W"), TFieldType::ftWideString, QVariant(U("𠮟"))},
      IntegerParam(U("N"), -42),
      {U("L"), TFieldType::ftLargeint, QVariant(qlonglong(1) << 40)},
      {U("F"), TFieldType::ftFloat, QVariant(0.5)},
      {U("B"), TFieldType::ftBCD, QVariant(U("-12.30"))},
      {U("D"), TFieldType::ftDateTime, QVariant(45254.5)},
      {U("T"), TFieldType::ftBoolean, QVariant(true)},
      {U("X"), TFieldType::ftBlob, QVariant(QByteArray("\0\1", 2))},
      {U("NULL"), TFieldType::ftInteger, QVariant()},
      StringParam({}, U("")),
  };
  EXPECT_EQ(roundTrip(params), params);
  // An empty list must come back empty, not as a missing or failed value.
  EXPECT_TRUE(roundTrip({}).isEmpty());
}

TEST(DataParams, AnsiParametersLoseWhatCodePage950Lacks) {
  // StringParam travels as eight-bit text in code page 950: 王 survives, while 𠮟, which that code
  // page lacks, turns into ?.
  const TRODataParams back = roundTrip({StringParam(U("S"), U("王𠮟"))});
  EXPECT_EQ(back[0].AsString(), U("王?"));
}

TEST(DataParams, ClientRefusesValuesItCannotSend) {
  // Each is refused while encoding: an IntegerParam holding 2^40, a data set type, and a list one
  // entry longer than kMaxDataParams.
  EXPECT_THROW(EncodeDataParams({IntegerParam(U("N"), qlonglong(1) << 40)}), EROException);
  EXPECT_THROW(EncodeDataParams({{U("Q"), TFieldType::ftDataSet, QVariant(1)}}), EROException);
  EXPECT_THROW(EncodeDataParams(TRODataParams(kMaxDataParams + 1, StringParam({}, U("x")))), EROException);
}

TEST(DataParams, ServerRefusesMalformedLists) {
  // Each entry breaks one rule of the decoder, and the last is one entry past kMaxDataParams.
  const Value bad[] = {
      Value::integer(3),                                             // not an array
      Value::array({Value::integer(1)}),                             // not a complex
      Value::array({param("A", 4, Value::ansi(U("1")))}),            // integer declared, text sent
      Value::array({param("A", 99, Value())}),                       // unknown type
      Value::array({param("A", 18, Value())}),                       // nested data set
      Value::array({Value::complex(U("DataParam"), {{U("Name"), Value::wide(U("A"))}})}),  // fields missing
      Value::array({Value::complex(U("DataParam"), {{U("Name"), Value::integer(1)},
                                                    {U("DataType"), Value::integer(1)},
                                                    {U("Value"), Value()}})}),  // name not text
      Value::array(QList<Value>(kMaxDataParams + 1, param("A", 1, Value()))),
  };
  // Every malformed list must raise EROInvalidMessage rather than return part of a list.
  for (const Value& v : bad) EXPECT_THROW(DecodeDataParams(v), EROInvalidMessage);
  // a missing list is an empty one
  EXPECT_TRUE(DecodeDataParams(Value()).isEmpty());
}
