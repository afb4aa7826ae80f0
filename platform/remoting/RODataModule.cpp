/*
 * Carries data-module calls over the remoting proxy. Parameter lists are encoded into, and decoded
 * from, arrays of Complex DataParam values, using one table (`wireTypeOf`) that pairs each data
 * type with its wire type in both directions. The client's GetRecords and ApplyUpdates calls send
 * the provider name, parameters or delta, check that the Result is Binary, and either return those
 * bytes or decode them as a packet or apply result. `ToDataParams` maps a data set's parameter
 * list onto the same parameter type.
 */
#include "platform/remoting/RODataModule.h"

namespace ro {

using data::TFieldType;

namespace {

[[noreturn]] void bad(const QString& what) {
  throw EROInvalidMessage(QStringLiteral("訊息格式錯誤: ") + what);
}

// The wire type that carries a parameter value of the data type (null aside).
ValueType wireTypeOf(TFieldType t) {
  // BCD and FMTBcd travel as WideString text, not as a Double. Types with no case here map to
  // Null: `paramValue` refuses to send them and `DecodeDataParams` rejects them.
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: return ValueType::AnsiString;
    case TFieldType::ftWideString:
    case TFieldType::ftWideMemo:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return ValueType::WideString;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: return ValueType::Integer;
    case TFieldType::ftLargeint: return ValueType::Int64;
    case TFieldType::ftFloat: return ValueType::Double;
    case TFieldType::ftSQLTimeStamp:
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: return ValueType::DateTime;
    case TFieldType::ftBoolean: return ValueType::Boolean;
    case TFieldType::ftBlob: return ValueType::Binary;
    default: return ValueType::Null;
  }
}

Value paramValue(const TRODataParam& p) {
  // A null value is sent as Null whatever its DataType, so even an unsendable type passes when its
  // value is null.
  if (p.Value.isNull()) return {};
  bool ok = true;
  switch (wireTypeOf(p.DataType)) {
    case ValueType::AnsiString: return Value::ansi(p.Value.toString());
    case ValueType::WideString: return Value::wide(p.Value.toString());
    case ValueType::Integer: {
      const qlonglong v = p.Value.toLongLong(&ok);
      // ftSmallint and ftInteger are both bounded by int32 only. For example, 3000000000 is
      // refused for ftInteger but accepted for ftLargeint, and a text such as "12" converts while
      // "abc" is refused.
      if (!ok || v < INT32_MIN || v > INT32_MAX)
        throw EROException(QStringLiteral("參數 %1 的值不是整數").arg(p.Name));
      return Value::integer(int32_t(v));
    }
    case ValueType::Int64: {
      const qlonglong v = p.Value.toLongLong(&ok);
      if (!ok) throw EROException(QStringLiteral("參數 %1 的值不是整數").arg(p.Name));
      return Value::int64(v);
    }
    case ValueType::Double: return Value::real(p.Value.toDouble());
    // Date and time values travel as the double that the QVariant holds or converts to, not as
    // text.
    case ValueType::DateTime: return Value::dateTime(p.Value.toDouble());
    case ValueType::Boolean: return Value::boolean(p.Value.toBool());
    case ValueType::Binary: return Value::binary(p.Value.toByteArray());
    default: throw EROException(QStringLiteral("參數 %1 的型別無法傳送").arg(p.Name));
  }
}

QVariant variantOf(const Value& v, TFieldType t) {
  if (v.isNull()) return {};
  // The wire type must match the declared type exactly. For example, an Integer value declared
  // ftLargeint is refused, because ftLargeint expects Int64.
  if (v.type() != wireTypeOf(t)) bad(QStringLiteral("參數值的型別與宣告不符"));
  switch (v.type()) {
    case ValueType::AnsiString:
    case ValueType::WideString: return v.toString();
    case ValueType::Integer:
    // Integer and Int64 both come back as qlonglong, the same type that IntegerParam stores.
    case ValueType::Int64: return QVariant(qlonglong(v.toInt64()));
    case ValueType::Double:
    case ValueType::DateTime: return v.toDouble();
    case ValueType::Boolean: return v.toBool();
    case ValueType::Binary: return v.toBytes();
    default: bad(QStringLiteral("參數值的型別與宣告不符"));
  }
}

}  // namespace

Value EncodeDataParams(const TRODataParams& params) {
  // The limit is checked before anything is encoded, and `DecodeDataParams` enforces the same
  // limit.
  if (params.size() > kMaxDataParams) throw EROException(QStringLiteral("參數過多"));
  QList<Value> items;
  items.reserve(params.size());
  for (const TRODataParam& p : params) {
    items.append(Value::complex(QString::fromLatin1(kDataParamType),
                                {{QStringLiteral("Name"), Value::wide(p.Name)},
                                 {QStringLiteral("DataType"), Value::integer(int(p.DataType))},
                                 {QStringLiteral("Value"), paramValue(p)}}));
  }
  return Value::array(std::move(items));
}

TRODataParams DecodeDataParams(const Value& value) {
  // A Null Params value reads as an empty list, not as an error.
  if (value.isNull()) return {};
  if (value.type() != ValueType::Array) bad(QStringLiteral("Params 不是陣列"));
  const QList<Value>& items = value.toArray();
  if (items.size() > kMaxDataParams) bad(QStringLiteral("參數過多"));
  TRODataParams out;
  out.reserve(items.size());
  for (const Value& item : items) {
    if (item.type() != ValueType::Complex) bad(QStringLiteral("參數不是 DataParam"));
    const Complex& c = item.toComplex();
    const Value* name = c.field(QStringLiteral("Name"));
    const Value* type = c.field(QStringLiteral("DataType"));
    const Value* v = c.field(QStringLiteral("Value"));
    if (!name || !type || !v || type->type() != ValueType::Integer)
      bad(QStringLiteral("DataParam 欄位不全"));
    // A name may be Wide, Ansi or Null, even though the encoder always sends WideString.
    if (name->type() != ValueType::WideString && name->type() != ValueType::AnsiString &&
        !name->isNull())
      bad(QStringLiteral("參數名稱不是文字"));
    const int t = type->toInt();
    // The range check comes before the cast to TFieldType. Inside the range, types without a wire
    // type (for example ftDataSet itself) are still rejected.
    if (t < 1 || t > int(TFieldType::ftDataSet) || wireTypeOf(TFieldType(t)) == ValueType::Null)
      bad(QStringLiteral("不明的參數型別 %1").arg(t));
    TRODataParam p;
    p.Name = name->toString();
    p.DataType = TFieldType(t);
    p.Value = variantOf(*v, p.DataType);
    out.append(std::move(p));
  }
  return out;
}

TRODataModuleClient::TRODataModuleClient(TROBinMessage* message, TROHTTPChannel* channel,
                                         const QString& moduleName, const QString& libraryName)
    : TROProxy(message, channel, libraryName, moduleName) {}

QByteArray TRODataModuleClient::GetRecordsBytes(const QString& providerName,
                                                const TRODataParams& params) {
  const MessageData reply = Call(QStringLiteral("GetRecords"),
                                 {{QStringLiteral("ProviderName"), Value::ansi(providerName)},
                                  {QStringLiteral("Params"), EncodeDataParams(params)}});
  const Value& r = ResultParam(reply, QStringLiteral("Result"));
  // A missing Result fails inside ResultParam, and a Result of any type other than Binary is
  // rejected here.
  if (r.type() != ValueType::Binary) bad(QStringLiteral("GetRecords 的結果不是二進位資料"));
  return r.toBytes();
}

data::TDataPacket TRODataModuleClient::GetRecords(const QString& providerName,
                                                  const TRODataParams& params) {
  return data::DecodePacket(GetRecordsBytes(providerName, params));
}

// Shared by both ApplyUpdates forms. The delta is moved into the request, so the pieces are not
// copied again here.
QByteArray TRODataModuleClient::ApplyDelta(const QString& providerName, Value delta, int maxErrors) {
  const MessageData reply = Call(QStringLiteral("ApplyUpdates"),
                                 {{QStringLiteral("ProviderName"), Value::ansi(providerName)},
                                  {QStringLiteral("Delta"), std::move(delta)},
                                  {QStringLiteral("MaxErrors"), Value::integer(maxErrors)}});
  const Value& r = ResultParam(reply, QStringLiteral("Result"));
  if (r.type() != ValueType::Binary) bad(QStringLiteral("ApplyUpdates 的結果不是二進位資料"));
  return r.toBytes();
}

QByteArray TRODataModuleClient::ApplyUpdatesBytes(const QString& providerName,
                                                  const QByteArray& delta, int maxErrors) {
  return ApplyDelta(providerName, Value::binary(delta), maxErrors);
}

data::TApplyResult TRODataModuleClient::ApplyUpdates(const QString& providerName,
                                                     const data::TDelta& delta, int maxErrors) {
  // The delta's files travel from the data set's own bytes: deflated into the message, not
  // copied into an encoded delta first.
  return data::DecodeApplyResult(
      ApplyDelta(providerName, Value::binaryPieces(data::EncodeDeltaPieces(delta)), maxErrors));
}

TRODataParams ToDataParams(const data::TParams& aParams) {
  TRODataParams out;
  for (int i = 0; i < aParams.Count(); ++i) {
    const data::TParam* p = aParams[i];
    // ftUnknown, ftString and ftFixedChar keep this default, so each of them travels as ftString.
    data::TFieldType t = data::TFieldType::ftString;
    switch (p->DataType()) {
      case data::TParamDataType::ftWideString: t = data::TFieldType::ftWideString; break;
      case data::TParamDataType::ftSmallint: t = data::TFieldType::ftSmallint; break;
      case data::TParamDataType::ftInteger: t = data::TFieldType::ftInteger; break;
      case data::TParamDataType::ftLargeint: t = data::TFieldType::ftLargeint; break;
      case data::TParamDataType::ftFloat: t = data::TFieldType::ftFloat; break;
      case data::TParamDataType::ftBCD: t = data::TFieldType::ftBCD; break;
      case data::TParamDataType::ftDateTime: t = data::TFieldType::ftDateTime; break;
      case data::TParamDataType::ftBoolean: t = data::TFieldType::ftBoolean; break;
      case data::TParamDataType::ftBlob: t = data::TFieldType::ftBlob; break;
      case data::TParamDataType::ftUnknown:
      case data::TParamDataType::ftString:
      case data::TParamDataType::ftFixedChar: break;
    }
    // The value is copied as the parameter holds it and is converted only when `paramValue`
    // encodes it.
    out.append({p->Name(), t, p->Value()});
  }
  return out;
}

}  // namespace ro
